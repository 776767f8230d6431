#pragma once

#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <optional>

class QLabel;
class QPushButton;

// A month calendar that shows only the days of its month; the cells around them stay empty
// and cannot be picked.
class MonthCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    explicit MonthCalendar(QWidget* parent = nullptr);

    // Moves to `date`, changing the page as needed.
    void stepTo(QDate date);

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

private:
    void keepInMonth();

    QDate current_;
    bool stepping_ = false;
};

// The date picker "选择日期": opens on today, steps by month and year, returns the date the
// user confirms.
class TBrDateForm : public QDialog {
    Q_OBJECT
public:
    explicit TBrDateForm(QWidget* parent = nullptr);

    QDate SelectedDate() const;

    // Creates the picker, shows it modally and returns the confirmed date, or nullopt.
    static std::optional<QDate> pick(QWidget* parent);

    void prioryearClick();
    void nextyearClick();
    void PrevMonthBtnClick();
    void NextMonthBtnClick();

    QLabel* nf;
    QLabel* yf;
    QLabel* rq;
    MonthCalendar* Calendar;
    QPushButton* prioryear;
    QPushButton* nextyear;
    QPushButton* PrevMonthBtn;
    QPushButton* NextMonthBtn;
    QPushButton* OKBtn;
    QPushButton* cancelBtn;

private:
    void CalendarChange();
};
