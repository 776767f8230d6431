/*
 * Drives the invoice entry tab through its widgets as a user would. The line amounts feed the
 * total Edit45 and the capitals Edit8, and amounts that are no number are reported. Further tests
 * cover the Enter walk over the header and the date button, keyboard-only use, the business-item
 * list after a refill, and an Alt shortcut for every button. Each test builds its own
 * EntryFixture, and prompt collects the texts the tab would have shown in message boxes.
 */
#include "invoice/amount_capitals.h"

#include "entry_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

TEST(EntryTab, TotalAndCapitalsFollowTheLineAmounts) {
    struct Case {
        std::array<const char*, 4> amounts;
        const char* total;
        const char* capitals;
    };
    // 0.1 + 0.2 must show 0.3, with no binary remainder, and 1234.56 + 0.04 is written 1234.6
    // without a trailing zero. A null capitals means the expected capitals are AmountToCapitals of
    // the total.
    const Case cases[] = {
        {{"12.5", "", "", ""}, "12.5", "壹拾贰圆伍角"},
        {{"0.1", "0.2", "0", "0"}, "0.3", "圆叁角"},
        {{"1234.56", "0.04", "", ""}, "1234.6", "壹仟贰佰叁拾肆圆陆角"},
        {{"100", "-30", "", ""}, "70", "柒拾圆整"},
        {{"1e2", "", "", ""}, "100", "壹佰圆整"},
        {{"99999999.99", "0.01", "", ""}, "100000000", "壹亿圆整"},
        {{"12.346", "", "", ""}, "12.346", nullptr},
    };
    for (const Case& c : cases) {
        // A fresh fixture per case, so that one case's lines never add into the next total.
        EntryFixture f;
        for (size_t i = 0; i < 4; ++i)
            f.tab.lines[i].amount->setText(QString::fromUtf8(c.amounts[i]));
        for (const ItemLine& line : f.tab.lines)
            EXPECT_FALSE(line.amount->text().isEmpty()); // emptied amounts come back as "0"
        EXPECT_EQ(f.tab.Edit45->text(), QString::fromUtf8(c.total)) << c.amounts[0];
        const QString capitals = c.capitals ? QString::fromUtf8(c.capitals)
                                            : invoice::AmountToCapitals(QString::fromUtf8(c.total));
        EXPECT_EQ(f.tab.Edit8->text(), capitals) << c.amounts[0];
        EXPECT_TRUE(f.prompt->texts().isEmpty());
    }
}

TEST(EntryTab, AmountThatIsNotANumberIsReportedAndKeepsTheTotal) {
    EntryFixture f;
    f.tab.lines[0].amount->setText(QStringLiteral("8"));
    // Each text that is no number must give exactly one message and leave the total at the last
    // good sum, 8. The prompt is cleared each round, so only that round's message is compared.
    for (const char* typed : {"-", ".", "abc", "1,000", "inf"}) {
        f.prompt->clear();
        f.tab.lines[1].amount->setText(QString::fromUtf8(typed));
        EXPECT_EQ(f.prompt->texts(),
                  QStringList{QStringLiteral("“%1”不是有效的数字").arg(QString::fromUtf8(typed))});
        EXPECT_EQ(f.tab.Edit45->text(), QStringLiteral("8"));
    }
    // A negative amount is still a number: 8 + (-5) gives 3.
    f.tab.lines[1].amount->setText(QStringLiteral("-5"));
    EXPECT_EQ(f.tab.Edit45->text(), QStringLiteral("3"));
}

// Edit45 is the shown total and Edit7 the hidden one; both drive the capitals, but only Edit7
// spells an empty text.
TEST(EntryTab, TypedTotalIsOverwrittenByTheNextLineChangeAndHiddenTotalAlwaysSpells) {
    EntryFixture f;
    f.tab.Edit45->setText(QStringLiteral("50"));
    EXPECT_EQ(f.tab.Edit8->text(), QStringLiteral("伍拾圆整"));
    f.tab.Edit45->clear();
    EXPECT_EQ(f.tab.Edit8->text(),
              QStringLiteral("伍拾圆整")); // an empty total leaves the capitals
    f.tab.Edit7->setText(QStringLiteral("5"));
    EXPECT_EQ(f.tab.Edit8->text(), QStringLiteral("伍圆整"));
    f.tab.Edit7->clear(); // the hidden total spells even the empty text
    EXPECT_EQ(f.tab.Edit8->text(), invoice::AmountToCapitals(QString()));
    // A line change sums the lines again, so the total becomes 2 and nothing typed earlier into
    // the totals remains.
    f.tab.lines[3].amount->setText(QStringLiteral("2"));
    EXPECT_EQ(f.tab.Edit45->text(), QStringLiteral("2"));
}

// From Edit3, Return moves the focus along a fixed order, and BitBtn6 is visible only while Edit5
// has the focus.
TEST(EntryTab, EnterWalksTheHeaderAndTheDateButtonComesWithTheDateField) {
    EntryFixture f;
    // The tab must be shown and active for focus changes and key clicks to reach its widgets.
    f.tab.show();
    QApplication::setActiveWindow(&f.tab);
    f.tab.Edit3->setFocus();
    const std::vector<QWidget*> walk{f.tab.Edit4, f.tab.Edit5, f.tab.ComboBox11, f.tab.Edit6,
                                     f.tab.Edit49};
    for (QWidget* next : walk) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), next);
        if (next == f.tab.Edit5) {
            EXPECT_TRUE(f.tab.BitBtn6->isVisible());
        }
    }
    EXPECT_FALSE(f.tab.BitBtn6->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.tab.Edit49); // the walk ends here

    f.tab.Edit5->setFocus();
    f.tab.Edit5->setText(QStringLiteral("2020-01-01"));
    // pickDate is replaceable, so no picker opens. A returned date is written into Edit5 as
    // year-month-day, and an empty optional leaves the field as it was.
    f.tab.pickDate = [](QWidget*) { return std::optional<QDate>(QDate(2026, 2, 28)); };
    f.tab.BitBtn6->click();
    EXPECT_EQ(f.tab.Edit5->text(), QStringLiteral("2026-02-28"));
    EXPECT_FALSE(f.tab.BitBtn6->isVisible());
    f.tab.pickDate = [](QWidget*) { return std::optional<QDate>(); };
    f.tab.BitBtn6->click();
    EXPECT_EQ(f.tab.Edit5->text(), QStringLiteral("2026-02-28")); // cancelled: unchanged
}

TEST(EntryTab, TheKeyboardAloneDoesTheJob) {
    EntryFixture f;
    f.tab.show();
    QApplication::setActiveWindow(&f.tab);

    // F4 or Alt+Down in the date field opens the date picker.
    int picked = 0;
    // Counts calls, so that the test proves F4 and Alt+Down each open the picker once.
    f.tab.pickDate = [&](QWidget*) {
        ++picked;
        return std::optional<QDate>(QDate(2026, 3, 7));
    };
    f.tab.Edit5->setFocus();
    QTest::keyClick(f.tab.Edit5, Qt::Key_F4);
    QTest::keyClick(f.tab.Edit5, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(picked, 2);
    EXPECT_EQ(f.tab.Edit5->text(), QStringLiteral("2026-03-07"));

    // After a required-field message the focus is on the field at fault.
    f.fill();
    f.tab.Edit4->clear();
    f.tab.BitBtn4->setFocus();
    QTest::keyClick(f.tab.BitBtn4, Qt::Key_Return); // Enter presses the focused button
    // Edit4 was emptied, so the save stops at its required-field message and puts the focus back
    // on that field.
    EXPECT_EQ(f.prompt->texts(), QStringList{QStringLiteral("税务登记号不能为空！")});
    EXPECT_EQ(QApplication::focusWidget(), f.tab.Edit4);

    // Enter on "重填" resets the invoice.
    f.tab.BitBtn1->setFocus();
    // Keypad Enter presses the focused button just as Return does.
    QTest::keyClick(f.tab.BitBtn1, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(f.tab.Edit6->text().isEmpty());
}

// The two items inserted after the fixture's reset appear only after the next reset refills the
// list. The list must then hold both with no current text, so an invoice saved without a choice
// stores an empty fwxm.
TEST(EntryTab, RefilledListsStartWithoutTextSoNewInvoicesHaveNoBusinessItem) {
    EntryFixture f;
    f.db.exec(QStringLiteral("insert into sw_jyxmb(jyxm) values('餐费')"));
    f.db.exec(QStringLiteral("insert into sw_jyxmb(jyxm) values('酒水')"));
    f.tab.BitBtn1Click();
    EXPECT_EQ(f.tab.ComboBox22->count(), 2);
    EXPECT_TRUE(f.tab.ComboBox22->currentText().isEmpty());
    // After the reset, the cashier combo holds the remembered cashier str_skr.
    EXPECT_EQ(f.tab.ComboBox11->currentText(), f.global.str_skr);
    f.fill();
    f.tab.BitBtn4Click();
    ASSERT_TRUE(f.prompt->texts().isEmpty()) << f.prompt->texts().join(' ').toStdString();
    const auto rows = f.db.rows(QStringLiteral("select fwxm from sw_djb"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value(QStringLiteral("fwxm")).toString(), QString());
}

// Alt and the underlined letter press each of the tab's buttons from whatever field is being
// typed in (each press here stops at a message: the new invoice has no code yet).
TEST(EntryTab, EveryButtonHasAnAltShortcut) {
    EntryFixture f;
    f.tab.show();
    f.tab.activateWindow();
    // Shortcuts act only in the active window, so the test waits for activation instead of
    // assuming it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.tab));
    const struct {
        Qt::Key key;
        QPushButton* button;
    } buttons[] = {{Qt::Key_R, f.tab.BitBtn1},
                   {Qt::Key_V, f.tab.BitBtn2},
                   {Qt::Key_S, f.tab.BitBtn4},
                   {Qt::Key_D, f.tab.BitBtn3},
                   {Qt::Key_X, f.tab.BitBtn5}};
    for (const auto& b : buttons) {
        int clicked = 0;
        // Each button's clicks are counted through a connection of its own, which is removed after
        // its round so that counts never add up across buttons.
        const auto counting = QObject::connect(b.button, &QPushButton::clicked, [&] { ++clicked; });
        f.tab.Edit49->setFocus();
        QTest::keyClick(QApplication::focusWidget(), b.key, Qt::AltModifier);
        // qWaitFor keeps events running until the count reaches 1 or the wait times out.
        EXPECT_TRUE(QTest::qWaitFor([&] { return clicked == 1; }))
            << b.button->objectName().toStdString();
        QObject::disconnect(counting);
    }
}
