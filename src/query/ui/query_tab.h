#pragma once

#include <QDate>
#include <QStyledItemDelegate>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;
class Tdbhouse;
namespace platform {
class BoundGrid;
}

// The grid's look of a voided invoice: struck out and greyed, while its status column says
// 作废 as well, so that neither the colour nor the line alone carries it.
class VoidedRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// The tab "单据查询": saved invoices found by code, date range and payer, with their count
// and total; the selected one can be copied back for re-printing, deleted or, with the rest of
// the result, exported to a spreadsheet.
class QueryTab : public QWidget {
    Q_OBJECT
public:
    explicit QueryTab(Tdbhouse& house, QWidget* parent = nullptr);

    // Picks a date for the ">>>" buttons; nullopt when the user cancels. Set by the application.
    std::function<std::optional<QDate>(QWidget* parent)> pickDate;
    // Asks where to save an export; nullopt when the user cancels. Set by the application.
    std::function<std::optional<QString>(QWidget* parent)> chooseExportFile;
    // Opens a saved export with the desktop's default application; false when there is none.
    std::function<bool(const QString& path)> openExport;

    // The default date range: the last 30 days up to today.
    void setDefaultDates();

    void BitBtn7Click();  // "查询"
    void BitBtn8Click();  // "重打印/修改"
    void BitBtn9Click();  // "导出Excel"
    void BitBtn12Click(); // "删除"
    void voidClicked();   // "作废": the selected invoice voided with a reason
    void BitBtn10Click(); // ">>>" beside the first date
    void BitBtn11Click(); // ">>>" beside the last date
    // Runs the query as the button "查询" does.
    void runQuery();

    QLineEdit* Edit10; // 机打票号
    QLineEdit* Edit11; // 开票日期从
    QLineEdit* Edit12; // 到
    QLineEdit* Edit13; // 付款单位/拼音助记符
    QToolButton* BitBtn10;
    QToolButton* BitBtn11;
    QPushButton* BitBtn7;
    QPushButton* BitBtn8;
    QPushButton* BitBtn12;
    QPushButton* BitBtn9;
    QPushButton* voidButton;
    platform::BoundGrid* DBGrid1;
    QStatusBar* sb1;
    QLabel* recordCount; // status panel 2
    QLabel* amountTotal; // status panel 4
    QLabel* voidCount;   // status panel 6: the voided invoices of the result
    QLabel* printState;  // the selected invoice's last print and its outcome

    // The operator logged in, for the voids and the audit of deletes. Set by the application.
    std::function<QString()> operatorName;
    // Shows the last print of the current row, its outcome read again from CUPS while pending.
    void showPrintState();

signals:
    // "重打印/修改": the selected invoice, every column of the record and its key iid by name.
    void copyRequested(const QVariantMap& invoice);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    bool filterEvent(QObject* watched, QEvent* event);
    void pickInto(QLineEdit* field, QToolButton* button, QWidget* next);
    // Runs the query again with the row at `row` (or the new last row) current.
    void requery(int row, int column);

    Tdbhouse& house_;
};
