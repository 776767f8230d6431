// The backup dialog over a server database: it says which store it backs up, and Enter backs
// it up with the server's dump.

#include "maintenance/ui/backup_dialog.h"

#include "platform/global.h"
#include "support/postgres_server.h"
#include "support/scripted_prompt.h"
#include "support/temp_program.h"
#include "support/test_server_database.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(BackupDialog, OnAServerEnterBacksUpTheServerDatabase) {
    TempProgram program;
    TestServerDatabase server;
    const platform::DatabaseSettings s = server.settings();
    {
        QFile ini(program.file(QStringLiteral("piaoju.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Database]\nDriver=postgresql\nHost=%1\nPort=%2\nName=%3\n"
                                 "User=%4\nPassword=%5\nSslMode=disable\n")
                      .arg(s.host)
                      .arg(s.port)
                      .arg(s.name, s.user, s.password)
                      .toUtf8());
    }
    ScriptedPrompt::Scope prompt;
    TGlobal global;
    TFormxtbf dialog{global, server.house};
    EXPECT_TRUE(dialog.Label2->text().contains(s.name)) << dialog.Label2->text().toStdString();

    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Return);
    ASSERT_EQ(prompt->shown().size(), 1u);
    EXPECT_TRUE(prompt->texts().last().startsWith(QStringLiteral("数据库服务器上的数据备份完毕")))
        << prompt->texts().last().toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_GT(QFileInfo(program.file(QStringLiteral("backup/piaoju.dump"))).size(), 0);
}

} // namespace
