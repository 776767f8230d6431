/*
 * Drives TBrDateForm directly through its public widgets and step slots, building a fresh form for
 * each case so no selection carries over. A new form shows today. The month and year steps keep
 * the day where the target month has it, or else fall back to that month's last day. The calendar
 * ignores a pick outside the month it shows. The static pick returns a date only when the dialog
 * is confirmed by keyboard.
 */
#include "platform/ui/date_picker.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(DatePicker, OpensOnTodayWithItsHeader) {
    TBrDateForm form;
    const QDate today = QDate::currentDate();
    EXPECT_EQ(form.SelectedDate(), today);
    EXPECT_EQ(form.nf->text(), QString::number(today.year()));
    EXPECT_EQ(form.yf->text(), QString::number(today.month()));
    EXPECT_EQ(form.rq->text(), QString::number(today.day()));
    // The calendar's weeks start on Sunday whatever the locale says.
    EXPECT_EQ(form.Calendar->firstDayOfWeek(), Qt::Sunday);
    EXPECT_EQ(form.cancelBtn->text(), QStringLiteral("关闭&C "));
}

TEST(DatePicker, StepsKeepTheDayOrFallBackToTheMonthsLastDay) {
    struct Case {
        QDate from;
        void (TBrDateForm::*step)();
        QDate to;
    };
    // Each case gives a start date, the slot to call and the expected date. For example,
    // 2026-01-31 plus one month finds that February 2026 has 28 days, so the day falls back to 28.
    // From 2024-01-31 it lands on the 29th, and a leap day stepped by a year becomes 28 February.
    const Case cases[] = {
        {QDate(2026, 1, 31), &TBrDateForm::NextMonthBtnClick, QDate(2026, 2, 28)},
        {QDate(2024, 1, 31), &TBrDateForm::NextMonthBtnClick, QDate(2024, 2, 29)},
        {QDate(2026, 3, 31), &TBrDateForm::PrevMonthBtnClick, QDate(2026, 2, 28)},
        {QDate(2026, 12, 15), &TBrDateForm::NextMonthBtnClick, QDate(2027, 1, 15)},
        {QDate(2026, 1, 15), &TBrDateForm::PrevMonthBtnClick, QDate(2025, 12, 15)},
        {QDate(2024, 2, 29), &TBrDateForm::nextyearClick, QDate(2025, 2, 28)},
        {QDate(2024, 2, 29), &TBrDateForm::prioryearClick, QDate(2023, 2, 28)},
        {QDate(2026, 7, 4), &TBrDateForm::nextyearClick, QDate(2027, 7, 4)},
    };
    for (const Case& c : cases) {
        TBrDateForm form;
        form.Calendar->stepTo(c.from);
        (form.*c.step)();
        EXPECT_EQ(form.SelectedDate(), c.to) << c.from.toString(Qt::ISODate).toStdString();
        // Besides SelectedDate, rq's text and the month the calendar shows must both follow the
        // step.
        EXPECT_EQ(form.rq->text(), QString::number(c.to.day()));
        EXPECT_EQ(form.Calendar->monthShown(), c.to.month());
    }
}

TEST(DatePicker, DaysOutsideTheMonthCannotBePicked) {
    TBrDateForm form;
    form.Calendar->stepTo(QDate(2026, 3, 10));
    form.Calendar->setSelectedDate(QDate(2026, 4, 1)); // as a click on a trailing cell does
    // The selection stays on 10 March and the calendar does not flip over to April.
    EXPECT_EQ(form.SelectedDate(), QDate(2026, 3, 10));
    EXPECT_EQ(form.Calendar->monthShown(), 3);
}

TEST(DatePicker, ConfirmAndCancelByKeyboard) {
    struct Case {
        Qt::Key key;
        bool confirmed;
    };
    for (const Case c : {Case{Qt::Key_Return, true}, Case{Qt::Key_Escape, false}}) {
        std::optional<QDate> picked;
        // A zero-delay timer fires only once an event loop turns, here the one pick runs while its
        // dialog is open. The lambda therefore finds the form as the active modal widget, steps it
        // one month ahead and then presses the key on the calendar.
        QTimer::singleShot(0, [c] {
            auto* form = qobject_cast<TBrDateForm*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            form->NextMonthBtnClick();
            QTest::keyClick(form->Calendar, c.key);
        });
        picked = TBrDateForm::pick(nullptr);
        // Return confirms and yields today plus one month; Escape leaves pick with no value.
        EXPECT_EQ(picked.has_value(), c.confirmed);
        if (picked) {
            EXPECT_EQ(*picked, QDate::currentDate().addMonths(1));
        }
    }
}
