#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class Tdbhouse;
namespace platform {
class BoundGrid;
}

// The tab "单据查询": saved invoices found by code, date range and payer, with their count
// and total.
class QueryTab : public QWidget {
    Q_OBJECT
public:
    explicit QueryTab(Tdbhouse& house, QWidget* parent = nullptr);

    // The default date range: the last 30 days up to today.
    void setDefaultDates();

    void BitBtn7Click(); // "查询"
    // Runs the query as the button "查询" does.
    void runQuery();

    QLineEdit* Edit10; // 机打票号
    QLineEdit* Edit11; // 开票日期从
    QLineEdit* Edit12; // 到
    QLineEdit* Edit13; // 付款单位/拼音助记符
    QPushButton* BitBtn7;
    platform::BoundGrid* DBGrid1;
    QStatusBar* sb1;
    QLabel* recordCount; // status panel 2
    QLabel* amountTotal; // status panel 4

private:
    Tdbhouse& house_;
};
