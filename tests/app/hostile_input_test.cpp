// Every input of every window, fed texts that no clerk means to type, must leave the program
// alive, with every error shown through the prompt and nothing infinite or exponent-shaped in
// the total or the database.

#include "app/formdl.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/guarded_application.h"
#include "program_fixture.h"
#include "query/ui/query_tab.h"
#include "reference/ui/base_data_tab.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QStringList hostileTexts() {
    return {
        QStringLiteral("1e4932"),
        QStringLiteral("-1e4932"),
        QStringLiteral("1e-4950"),
        QStringLiteral("9e14"),
        QStringLiteral("inf"),
        QStringLiteral("nan"),
        QString(10000, QLatin1Char('9')),
        QString(10000, QChar(u'字')),
        QStringLiteral("\x01\t\r\n\x7f"),
        QStringLiteral("😀𠀀€\u00e9\u0301"),
        QString(QChar(0xD800)) + QStringLiteral("x"), // a lone surrogate
        QStringLiteral("'; delete from sw_djb; --%_"),
        QStringLiteral("２０２６－１３－４０"),
    };
}

GuardedApplication* application() {
    return qobject_cast<GuardedApplication*>(QCoreApplication::instance());
}

// Types `text` into every line edit and editable box of `top`, presses Enter in each, then
// presses every enabled button of the program's own (Qt's inner ones, such as the calendar's
// month menu, are not ours) except those that leave.
void feed(QWidget* top, const QString& text, const QStringList& leaving) {
    for (QLineEdit* edit : top->findChildren<QLineEdit*>()) {
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    for (QComboBox* box : top->findChildren<QComboBox*>()) {
        if (box->isEditable())
            box->setEditText(text);
    }
    for (QAbstractButton* button : top->findChildren<QAbstractButton*>()) {
        const QString name = button->objectName();
        if (button->isEnabled() && !name.isEmpty() && !name.startsWith(QLatin1String("qt_")) &&
            !leaving.contains(name))
            button->click();
    }
}

bool plainTotal(const QString& text) {
    static const QRegularExpression plain(QStringLiteral(R"(^-?\d{1,15}(\.\d+)?$)"));
    return text.isEmpty() || plain.match(text).hasMatch();
}

} // namespace

TEST(HostileInput, EveryWindowSurvivesAndSaysWhatWentWrong) {
    ASSERT_NE(application(), nullptr);
    const int escapedBefore = application()->escapedErrors();
    Program p;
    ASSERT_TRUE(p.window->FormShow());
    EntryTab& entry = p.entry();
    entry.pickDate = [](QWidget*) { return std::optional<QDate>(QDate(2026, 12, 1)); };
    // The lookups would wait for a choice; their own tests feed them.
    entry.pickPayer = [](QWidget*) { return std::optional<reference::PayerPick>(); };
    entry.pickItem = [](QWidget*) { return std::optional<reference::ItemPick>(); };
    p.window->runBackupDialog = [](QDialog&) {}; // a modal dialog with tests of its own
    // So are the forms' rolls dialog and roll report window (whose export asks for a file).
    p.window->TabSheet3->openRolls = [](QWidget*) {};
    p.window->TabSheet3->openRollReport = [](QWidget*) {};
    // The query tab's date buttons and export would open modal dialogs.
    p.window->TabSheet2->pickDate = [](QWidget*) {
        return std::optional<QDate>(QDate(2026, 12, 1));
    };
    p.window->TabSheet2->chooseExportFile = [](QWidget*) { return std::optional<QString>(); };
    TFormdl login(*p.global, p.db.house);
    ASSERT_TRUE(login.FormShow());
    TBrDateForm picker;

    for (const QString& text : hostileTexts()) {
        feed(p.window.get(), text, {QStringLiteral("BitBtn5")});
        EXPECT_TRUE(plainTotal(entry.Edit45->text()))
            << entry.Edit45->text().left(40).toStdString();
        EXPECT_FALSE(entry.Edit8->text().isEmpty());
        feed(&login, text, {QStringLiteral("BitBtn2")});
        feed(&picker, text, {});
        // Every line amount hostile at once, the sum of two huge ones included.
        for (const ItemLine& line : entry.lines)
            line.amount->setText(text);
        EXPECT_TRUE(plainTotal(entry.Edit45->text()))
            << entry.Edit45->text().left(40).toStdString();
        entry.BitBtn4Click();
        entry.BitBtn1Click();
    }
    EXPECT_EQ(application()->escapedErrors(), escapedBefore);
    EXPECT_FALSE(p.prompt->texts().isEmpty()); // the refusals were said

    // Whatever was stored holds finite figures only.
    for (const QVariantMap& row :
         p.db.rows(QStringLiteral("select je, je1, je2, je3, je4 from sw_djb"))) {
        for (const QVariant& figure : row)
            EXPECT_TRUE(std::isfinite(figure.toDouble()));
    }
    // And the program goes on: a plain invoice still saves.
    entry.Edit1->setText(QStringLiteral("144031900111"));
    entry.Edit3->setText(QStringLiteral("平安餐饮店"));
    entry.Edit4->setText(QStringLiteral("福田区税务局"));
    entry.Edit5->setText(QStringLiteral("2026-12-01"));
    entry.ComboBox11->setEditText(QStringLiteral("系统管理员"));
    entry.lines[0].amount->setText(QStringLiteral("120.5"));
    p.prompt->clear();
    const auto before = p.db.rows(QStringLiteral("select iid from sw_djb")).size();
    entry.BitBtn4Click();
    EXPECT_TRUE(p.prompt->texts().isEmpty()) << p.prompt->texts().join(' ').toStdString();
    EXPECT_EQ(p.db.rows(QStringLiteral("select iid from sw_djb")).size(), before + 1);
}
