/*
 * A modal date dialog built around a calendar that shows one month at a time. MonthCalendar keeps
 * the last accepted date in current_ and undoes any selection that lands in another month, unless
 * stepTo is the one moving it. Cells of neighbouring months are painted blank. TBrDateForm mirrors
 * the selection into three large labels and steps the date with its year and month buttons, and
 * pick() runs the dialog and returns the date on OK.
 */
#include "platform/ui/date_picker.h"

#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

using platform::named;

MonthCalendar::MonthCalendar(QWidget* parent)
    : QCalendarWidget(parent), current_(QDate::currentDate()) {
    setFirstDayOfWeek(Qt::Sunday);
    setLocale(QLocale(QLocale::Chinese, QLocale::China));
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // With the navigation bar hidden, the form's buttons change the month through stepTo, and
    // keepInMonth undoes any other month change.
    setNavigationBarVisible(false);
    setGridVisible(true);
    setSelectedDate(current_);
    // Weekend days look like the others: the calendar only picks a date.
    QTextCharFormat plain;
    plain.setForeground(palette().color(QPalette::Text));
    setWeekdayTextFormat(Qt::Saturday, plain);
    setWeekdayTextFormat(Qt::Sunday, plain);
    // Connected in the constructor, so this slot runs before any selectionChanged handler a dialog
    // connects later. It can therefore undo a stray pick before those handlers read the date.
    connect(this, &QCalendarWidget::selectionChanged, this, &MonthCalendar::keepInMonth);
}

void MonthCalendar::stepTo(QDate date) {
    // stepping_ tells keepInMonth, which runs inside setSelectedDate, to accept the new month
    // instead of undoing it.
    stepping_ = true;
    setSelectedDate(date);
    setCurrentPage(date.year(), date.month());
    stepping_ = false;
    // Read back instead of taken from date, because setSelectedDate need not select exactly the
    // date given, for example one outside the calendar's range.
    current_ = selectedDate();
}

void MonthCalendar::keepInMonth() {
    const QDate picked = selectedDate();
    if (stepping_ || (picked.year() == current_.year() && picked.month() == current_.month())) {
        current_ = picked;
        return;
    }
    // A cell outside the month was picked: stay where we were.
    const QSignalBlocker quiet(this);
    setSelectedDate(current_);
    setCurrentPage(current_.year(), current_.month());
}

void MonthCalendar::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
    // Days of the neighbouring months are filled with the base colour so they look empty, matching
    // keepInMonth's refusal to select them.
    if (date.month() != monthShown() || date.year() != yearShown()) {
        painter->fillRect(rect, palette().color(QPalette::Base));
        return;
    }
    QCalendarWidget::paintCell(painter, rect, date);
}

TBrDateForm::TBrDateForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BrDateForm"));
    setWindowTitle(QStringLiteral("选择日期"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    setFont(platform::formFont(12));

    nf = named(new QLabel(this), "nf");
    yf = named(new QLabel(this), "yf");
    rq = named(new QLabel(this), "rq");
    Calendar = named(new MonthCalendar(this), "Calendar");
    Calendar->setAccessibleName(QStringLiteral("日历"));
    prioryear = named(new QPushButton(QStringLiteral("上年&P"), this), "prioryear");
    nextyear = named(new QPushButton(QStringLiteral("下年&N"), this), "nextyear");
    PrevMonthBtn = named(new QPushButton(QStringLiteral("上月&S"), this), "PrevMonthBtn");
    NextMonthBtn = named(new QPushButton(QStringLiteral("下月&X"), this), "NextMonthBtn");
    OKBtn = named(new QPushButton(QStringLiteral("确定&Y"), this), "OKBtn");
    cancelBtn = named(new QPushButton(QStringLiteral("关闭&C "), this), "cancelBtn");
    // Without auto-default, Enter presses OK even while a step button has the focus.
    for (QPushButton* b : {prioryear, nextyear, PrevMonthBtn, NextMonthBtn, cancelBtn})
        b->setAutoDefault(false);
    OKBtn->setDefault(true);

    using platform::ui::connectGuarded;
    connectGuarded(prioryear, &QPushButton::clicked, this, [this] { prioryearClick(); });
    connectGuarded(nextyear, &QPushButton::clicked, this, [this] { nextyearClick(); });
    connectGuarded(PrevMonthBtn, &QPushButton::clicked, this, [this] { PrevMonthBtnClick(); });
    connectGuarded(NextMonthBtn, &QPushButton::clicked, this, [this] { NextMonthBtnClick(); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connectGuarded(Calendar, &QCalendarWidget::selectionChanged, this,
                   [this] { CalendarChange(); });
    // A double click, or Enter in the calendar, confirms the date.
    connect(Calendar, &QCalendarWidget::activated, this, [this] { OKBtn->click(); });

    QFont big = platform::formFont(16);
    big.setBold(true);
    auto* header = new QHBoxLayout;
    header->addStretch(1);
    // Each number label is followed by its unit label and a gap, giving a centred line of year 年,
    // month 月 and day 日.
    for (auto [number, unit] : {std::pair{nf, "年"}, std::pair{yf, "月"}, std::pair{rq, "日"}}) {
        number->setFont(big);
        header->addWidget(number);
        header->addWidget(new QLabel(QString::fromUtf8(unit), this));
        header->addSpacing(8);
    }
    header->addStretch(1);
    auto* steps = new QGridLayout;
    steps->addWidget(prioryear, 0, 0);
    steps->addWidget(nextyear, 0, 1);
    steps->addWidget(PrevMonthBtn, 1, 0);
    steps->addWidget(NextMonthBtn, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addLayout(steps);
    buttons->addStretch(1);
    auto* close = new QVBoxLayout;
    close->addWidget(OKBtn);
    close->addWidget(cancelBtn);
    buttons->addLayout(close);
    auto* page = new QVBoxLayout(this);
    page->addLayout(header);
    page->addWidget(Calendar, 1);
    page->addLayout(buttons);
    resize(330, 300);
    // Fills the labels for the initial date, which no selectionChanged has reported yet.
    CalendarChange();
    Calendar->setFocus();
}

QDate TBrDateForm::SelectedDate() const {
    return Calendar->selectedDate();
}

void TBrDateForm::CalendarChange() {
    const QDate d = Calendar->selectedDate();
    nf->setText(QString::number(d.year()));
    yf->setText(QString::number(d.month()));
    rq->setText(QString::number(d.day()));
}

// QDate keeps the day and falls back to the month's last day where needed: 31 March steps
// back to the end of February, 29 February a year on becomes 28 February.
void TBrDateForm::prioryearClick() {
    Calendar->stepTo(SelectedDate().addYears(-1));
}
void TBrDateForm::nextyearClick() {
    Calendar->stepTo(SelectedDate().addYears(1));
}
void TBrDateForm::PrevMonthBtnClick() {
    Calendar->stepTo(SelectedDate().addMonths(-1));
}
void TBrDateForm::NextMonthBtnClick() {
    Calendar->stepTo(SelectedDate().addMonths(1));
}

// Returns nullopt when the dialog is left through 关闭, Escape or any other reject. Returns the
// chosen date after OK, a double click or Enter in the calendar.
std::optional<QDate> TBrDateForm::pick(QWidget* parent) {
    TBrDateForm form(parent);
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.SelectedDate();
}
