/*
 * Checks the login dialog TFormdl: the number list FormShow fills, the messages BitBtn1Click
 * raises for a typed number and password, Return moving through the form, an emptied zgxxb, and
 * databases or servers that cannot be opened. Every test makes a ScriptedPrompt::Scope, a TGlobal
 * and a TFormdl over a Tdbhouse, and reads back the messages raised through texts() and shown().
 * The house comes from a TestDatabase, or from piaoju.ini in a TempProgram. FormShow must succeed
 * before the list is read, and outcome() or run() tells how the dialog ended.
 */
#include "app/formdl.h"
#include "data/passwords.h"
#include "platform/global.h"

#include "support/files.h"
#include "support/scripted_prompt.h"
#include "support/temp_program.h"
#include "support/test_database.h"
#include "support/test_server_database.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Adds a zgxxb row through the first statement of sql::kInsertOperator, storing
// data::hashPassword's result rather than the clear password, so the login check compares against
// a hash. For example, number "101" gets the name "员工101".
void addOperator(TestDatabase& db, const QString& number, const QString& password) {
    db.exec(QString::fromUtf8(sql::kInsertOperator[0]), {{":py", number},
                                                         {":zgxm", QStringLiteral("员工") + number},
                                                         {":bz", QStringLiteral("收款员")},
                                                         {":mm", data::hashPassword(password)}});
}

} // namespace

// The delivered "005" is expected first and the added "101" second, in the order they were
// entered, with no current text, so the user has to type or pick a number.
TEST(Login, ListsNumbersInEntryOrderAndChecksThem) {
    TestDatabase db;
    addOperator(db, QStringLiteral("101"), QString());
    ScriptedPrompt::Scope prompt;
    TGlobal global;
    TFormdl dialog(global, db.house);
    ASSERT_TRUE(dialog.FormShow());
    ASSERT_EQ(dialog.ComboBox1->count(), 2);
    EXPECT_EQ(dialog.ComboBox1->itemText(0), QStringLiteral("005"));
    EXPECT_EQ(dialog.ComboBox1->itemText(1), QStringLiteral("101"));
    EXPECT_TRUE(dialog.ComboBox1->currentText().isEmpty());

    // One login try. message is the only prompt text expected, or nullptr when the try should log
    // in.
    struct Attempt {
        const char* number;
        const char* password;
        const char* message; // nullptr: logged in
    };
    // The rows run in order on one dialog. The refused rows come first because each also expects
    // outcome() not to be LoggedIn, which an earlier success could have set. An unknown number
    // ("999") and a wrong password get the same text, so the message does not tell which one was
    // wrong.
    const Attempt attempts[] = {
        {"", "1", "用户编号不能为空"},
        {"005", "2", "用户编号或密码不对！"},
        {"999", "1", "用户编号或密码不对！"},
        {"005", "", "用户编号或密码不对！"},
        {"101", "", nullptr}, // an empty password is a password too
        {"005", "1", nullptr},
    };
    for (const Attempt& a : attempts) {
        // Cleared so that texts() holds only the messages of this attempt.
        prompt->clear();
        // setEditText sets the editable text without choosing a list item, so a number not in the
        // list, such as "999", can also be tried.
        dialog.ComboBox1->setEditText(QString::fromUtf8(a.number)); // typed by hand
        dialog.Edit1->setText(QString::fromUtf8(a.password));
        dialog.BitBtn1Click();
        if (a.message) {
            // The number is streamed into a failure report to tell the rows apart.
            EXPECT_EQ(prompt->texts(), QStringList{QString::fromUtf8(a.message)}) << a.number;
            EXPECT_NE(dialog.outcome(), TFormdl::Outcome::LoggedIn);
            EXPECT_EQ(dialog.Edit1->text(), QString::fromUtf8(a.password)); // fields stay
        } else {
            EXPECT_TRUE(prompt->texts().isEmpty()) << a.number;
            EXPECT_EQ(dialog.outcome(), TFormdl::Outcome::LoggedIn);
        }
    }
}

// Real key events need the dialog shown and active: Return in the number box should move focus to
// Edit1, and Return there should run the check, log in and hide the dialog.
TEST(Login, EnterWalksFromNumberToPasswordToTheCheck) {
    TestDatabase db;
    ScriptedPrompt::Scope prompt;
    TGlobal global;
    TFormdl dialog(global, db.house);
    ASSERT_TRUE(dialog.FormShow());
    dialog.show();
    // Without an active window, setFocus does not make the combo box the focus widget, and the key
    // events would go nowhere.
    QApplication::setActiveWindow(&dialog);
    dialog.ComboBox1->setFocus();
    QTest::keyClicks(dialog.ComboBox1, QStringLiteral("005"));
    // Return goes to whatever widget holds focus, so the test follows focus instead of assuming
    // which widget has it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialog.Edit1);
    QTest::keyClicks(dialog.Edit1, QStringLiteral("1"));
    QTest::keyClick(dialog.Edit1, Qt::Key_Return);
    EXPECT_TRUE(prompt->texts().isEmpty());
    EXPECT_EQ(dialog.outcome(), TFormdl::Outcome::LoggedIn);
    EXPECT_FALSE(dialog.isVisible());
}

// With every zgxxb row deleted, the list is empty and even the delivered number and password are
// refused. BitBtn2Click then ends the dialog with Outcome::Exit.
TEST(Login, EmptyOperatorTableLetsNobodyIn) {
    TestDatabase db;
    db.exec(QStringLiteral("delete from zgxxb"));
    ScriptedPrompt::Scope prompt;
    TGlobal global;
    TFormdl dialog(global, db.house);
    ASSERT_TRUE(dialog.FormShow());
    EXPECT_EQ(dialog.ComboBox1->count(), 0);
    dialog.ComboBox1->setEditText(QStringLiteral("005"));
    dialog.Edit1->setText(QStringLiteral("1"));
    dialog.BitBtn1Click();
    EXPECT_EQ(prompt->texts(), QStringList{QStringLiteral("用户编号或密码不对！")});
    dialog.BitBtn2Click();
    EXPECT_EQ(dialog.outcome(), TFormdl::Outcome::Exit);
}

// Each of three unopenable files must make run() end in DataError, with one "data error" message
// captioned with the application title. The file must be left byte for byte as it was, and a
// missing file must not be created.
TEST(Login, DatabaseThatCannotBeOpenedEndsInDataErrorAndIsLeftAlone) {
    enum class Fault { Missing, WrongKey, NotADatabase };
    for (Fault fault : {Fault::Missing, Fault::WrongKey, Fault::NotADatabase}) {
        TestDatabase db;
        // The connection TestDatabase opened is closed so the file can be removed or rewritten and
        // the dialog has to open it anew.
        db.house.democnn.close();
        if (fault == Fault::Missing) {
            QFile::remove(db.path());
        } else if (fault == Fault::WrongKey) {
            // The settings file gets a Password that differs from the key the database was made
            // with.
            QFile ini(db.program.file("piaoju.ini"));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write("[Database]\nPassword=not the key\n");
        } else {
            QFile::remove(db.path());
            QFile file(db.path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // 4096 copies of one byte, so the file has no database header at all.
            file.write(QByteArray(4096, '\x5a'));
        }
        // The snapshot taken before the dialog runs lets the check after it show that nothing was
        // written.
        const QByteArray before = readFile(db.path());
        ScriptedPrompt::Scope prompt;
        TGlobal global;
        TFormdl dialog(global, db.house);
        EXPECT_EQ(dialog.run(), TFormdl::Outcome::DataError);
        EXPECT_EQ(prompt->texts(), QStringList{QStringLiteral("data error")});
        EXPECT_EQ(prompt->shown().front().caption, platform::applicationTitle());
        EXPECT_EQ(readFile(db.path()), before);
        EXPECT_EQ(QFile::exists(db.path()), fault != Fault::Missing);
    }
}

// On a server the dialog lists the server's operators; a server that cannot be reached is said
// with its reason, and the dialog ends instead of hanging.
TEST(Login, ASeatLogsInOnTheServerOrSaysWhyItCannot) {
    // The server's settings go into a fresh program's piaoju.ini on each round. The unreachable
    // round replaces the server's port with port 1.
    TestServerDatabase server;
    const platform::DatabaseSettings s = server.settings();
    for (const bool reachable : {true, false}) {
        TempProgram program;
        writeFile(program.file("piaoju.ini"),
                  QStringLiteral("[Database]\nDriver=postgresql\nHost=%1\nPort=%2\nName=%3\n"
                                 "User=%4\nPassword=%5\nSslMode=disable\n")
                      .arg(s.host)
                      .arg(reachable ? s.port : 1)
                      .arg(s.name, s.user, s.password)
                      .toUtf8());
        ScriptedPrompt::Scope prompt;
        TGlobal global;
        // A bare Tdbhouse, so the only way to connect is through the settings just written.
        Tdbhouse house;
        TFormdl dialog(global, house);
        if (reachable) {
            ASSERT_TRUE(dialog.FormShow());
            EXPECT_EQ(dialog.ComboBox1->itemText(0), QStringLiteral("005"));
            // store() should report Server once the settings name the postgresql driver.
            EXPECT_EQ(house.store(), sql::Store::Server);
            EXPECT_TRUE(prompt->texts().isEmpty()) << prompt->texts().join('\n').toStdString();
        } else {
            EXPECT_EQ(dialog.run(), TFormdl::Outcome::DataError);
            ASSERT_EQ(prompt->texts().size(), 1);
            const QString message = prompt->texts().front();
            // The reason must mention the server (服务器) and must not echo the password taken from
            // the settings.
            EXPECT_TRUE(message.contains(QStringLiteral("服务器"))) << message.toStdString();
            EXPECT_FALSE(message.contains(s.password)) << message.toStdString();
        }
    }
}
