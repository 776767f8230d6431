// The backup dialog over a server database: it says which store it backs up, Enter backs it up
// with the server's dump, the progress window takes Esc and Enter as a cancel while the tools
// run, and the main window shows the restored data after a restore.

#include "maintenance/ui/backup_dialog.h"

#include "app/formmain.h"
#include "data/invoice_record.h"
#include "invoice/save_invoice.h"
#include "platform/dates.h"
#include "platform/global.h"
#include "query/ui/query_tab.h"
#include "support/files.h"
#include "support/postgres_server.h"
#include "support/scripted_prompt.h"
#include "support/temp_program.h"
#include "support/test_server_database.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A program folder whose settings name the test's server database.
void writeServerSettings(const TempProgram& program, const platform::DatabaseSettings& s) {
    writeFile(program.file(QStringLiteral("piaoju.ini")), serverSettingsText(s));
}

TEST(BackupDialog, OnAServerEnterBacksUpTheServerDatabase) {
    TempProgram program;
    TestServerDatabase server;
    const platform::DatabaseSettings s = server.settings();
    writeServerSettings(program, s);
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

// A backup long enough for its progress window to show: Esc or Enter there stops it, nothing
// is left in the backup folder, and the dialog stays open.
TEST(BackupDialog, EscOrEnterInTheProgressWindowCancelsAServerBackup) {
    TempProgram program;
    TestServerDatabase server;
    writeServerSettings(program, server.settings());
    PostgresServer::shared().psql(
        server.name, QStringLiteral("insert into sw_dwmcb(dwmc, pyzjh) select 'payer' || i, 'p' "
                                    "from generate_series(1, 400000) i"));
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(key);
        ScriptedPrompt::Scope prompt;
        TGlobal global;
        TFormxtbf dialog{global, server.house};
        dialog.show();
        QString shownLabel;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &dialog, [&] {
            auto* progress = dialog.findChild<QProgressDialog*>();
            if (!progress || !progress->isVisible())
                return;
            shownLabel = progress->labelText();
            // Where the keys go while the progress window is the active one.
            QTest::keyClick(progress->focusWidget() ? progress->focusWidget() : progress, key);
            watch.stop();
        });
        watch.start(20);
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_TRUE(shownLabel.startsWith(QStringLiteral("正在备份数据库服务器上的数据")))
            << shownLabel.toStdString();
        EXPECT_EQ(prompt->texts(),
                  QStringList{QStringLiteral("数据备份已取消，原来的备份没有改变。")});
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(QDir(program.file(QStringLiteral("backup")))
                        .entryList(QDir::Files | QDir::Hidden)
                        .isEmpty());
    }
}

// The main window's restore: the query tab shows the invoices of the backup at once.
TEST(BackupDialog, AfterAServerRestoreTheMainWindowShowsTheRestoredData) {
    TempProgram program;
    TestServerDatabase server;
    writeServerSettings(program, server.settings());
    invoice::InvoiceTexts texts;
    for (const data::InvoiceColumn& column : data::kInvoiceRecord) {
        if (column.kind == data::ColumnKind::Figure)
            texts[std::string(column.name)] = QStringLiteral("0");
    }
    texts["jdph"] = QStringLiteral("FP001");
    texts["kprq"] = platform::dateText(QDate::currentDate());
    texts["fkdw"] = QStringLiteral("甲单位");
    invoice::saveInvoice(server.house, texts, 0);

    ScriptedPrompt::Scope prompt;
    TGlobal global;
    TFormmain window{global, server.house};
    window.runLogin = [] { return true; };
    ASSERT_TRUE(window.FormShow());
    window.runBackupDialog = [](QDialog& dialog) {
        static_cast<TFormxtbf&>(dialog).BitBtn1Click();
    };
    window.SpeedButton36Click();
    texts["jdph"] = QStringLiteral("FP002");
    invoice::saveInvoice(server.house, texts, 0);
    window.pg1->setCurrentWidget(window.TabSheet2);
    EXPECT_EQ(window.TabSheet2->recordCount->text(), QStringLiteral("2"));

    window.runBackupDialog = [&](QDialog& dialog) {
        auto& backup = static_cast<TFormxtbf&>(dialog);
        backup.chooseBackupFile = [&](QWidget*, const QString&) {
            return program.file(QStringLiteral("backup/piaoju.dump"));
        };
        prompt->answerQuestions({true});
        backup.BitBtn2Click();
    };
    window.SpeedButton36Click();
    EXPECT_EQ(prompt->texts().last(), QStringLiteral("数据恢复完毕。"));
    EXPECT_EQ(window.TabSheet2->recordCount->text(), QStringLiteral("1"));
    ASSERT_EQ(server.house.qdjcx.rowCount(), 1);
    EXPECT_EQ(server.house.qdjcx.record(0).value(QStringLiteral("jdph")).toString(),
              QStringLiteral("FP001"));
}

} // namespace
