#pragma once

#include "forms/forms.h"
#include "report/prepared_report.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class Tdbhouse;

// The roll report's data set "fpsy": one row per roll, the same columns in the grid, the
// template, the preview and the .xls export.
namespace forms::ui {
struct ReportColumn {
    const char* name;  // the template's field
    const char* title; // the grid's and the sheet's title
};
const std::vector<ReportColumn>& rollReportColumns();
QStringList rollReportFields();
QHash<QString, QString> rollReportMeanings();
std::vector<report::DataRow> rollReportRows(const std::vector<RollUsage>& usage, QDate from,
                                            QDate to);
// The template of the roll report in the program folder.
QString rollReportTemplatePath(const QString& folder);
// The .xls file of the rows, titles first.
QByteArray rollReportXls(const std::vector<report::DataRow>& rows);
} // namespace forms::ui

// "发票使用情况": for a period and a code (every code when empty), per roll the numbers received,
// printed, spoiled, voided, unused and the gaps; previewed and printed through the report
// engine with a template of its own (editable in the designer), exported to .xls.
class RollReportWindow : public QWidget {
    Q_OBJECT
public:
    RollReportWindow(Tdbhouse& house, QWidget* parent = nullptr);

    // Asks where to save an export; nullopt when the user cancels. Set by the application.
    std::function<std::optional<QString>(QWidget* parent)> chooseExportFile;

    void queryClicked();   // "查询"
    void previewClicked(); // "预览/打印"
    void designClicked();  // "设计报表"
    void exportClicked();  // "导出Excel"
    // Writes the rows shown as .xls; the clerk is told when it cannot be written.
    void exportTo(const QString& path);
    const std::vector<report::DataRow>& rows() const { return rows_; }

    QLineEdit* fromEdit;
    QLineEdit* toEdit;
    QLineEdit* codeEdit;
    QPushButton* queryButton;
    QPushButton* previewButton;
    QPushButton* designButton;
    QPushButton* exportButton;
    QPushButton* closeButton;
    QTableWidget* grid;
    QLabel* totalsLabel;

private:
    void buildLayout();

    Tdbhouse& house_;
    std::vector<report::DataRow> rows_;
};
