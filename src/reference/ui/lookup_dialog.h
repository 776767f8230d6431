#pragma once

#include "data/statements.h"
#include "platform/ui/grid.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class Tdbhouse;

// A modal picker over one of the data module's lookup queries: a search field, a grid of the
// query and the buttons "选择" and "取消". The choice is the query's current row.
//
// Keyboard: letters typed in the grid go to the search field; Enter there searches, takes a
// single match at once and otherwise moves to the grid, where Enter takes the highlighted row.
class LookupDialog : public QDialog {
    Q_OBJECT
public:
    void BitBtn1Click(); // "选择"
    void BitBtn3Click(); // "查询"
    void DBGrid1DblClick();

    QGroupBox* GroupBox1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* BitBtn3;
    platform::BoundGrid* DBGrid1;

    // The picking every caller does: opens `query` with `opening`; with no row says so and
    // returns nullopt; with one row returns it; with more shows the dialog made by `make`
    // and returns the row chosen there, or nullopt when the user cancels.
    static std::optional<int> pickRow(QWidget* parent, Tdbhouse& house, QSqlQueryModel& query,
                                      sql::Statement opening,
                                      const std::function<std::unique_ptr<LookupDialog>()>& make);

protected:
    // `widthsKey` names the grid's column widths in the settings file.
    LookupDialog(Tdbhouse& house, QSqlQueryModel& query, std::vector<platform::GridColumn> columns,
                 const QString& label, const QString& widthsKey, QWidget* parent);

    // Opens the dialog's query with its search statement for `pattern` (the text and "%").
    virtual void search(const QString& pattern) = 0;

    void showEvent(QShowEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    Tdbhouse& house_;

private:
    bool filterEvent(QObject* watched, QEvent* event);
    int rows() const;
    void searchFromKeyboard();
    bool shown_ = false;
};
