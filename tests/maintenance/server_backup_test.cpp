// A server database backed up with its own dump and restored from it: the rows come back,
// a restore waits for the other seats to leave and names them, a folder that cannot be written
// is said.

#include "maintenance/backup.h"
#include "maintenance/server_backup.h"

#include "support/postgres_server.h"
#include "support/temp_program.h"
#include "support/test_server_database.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList payers(Tdbhouse& house) {
    QSqlQuery query(house.democnn);
    EXPECT_TRUE(query.exec("select iid, dwmc, pyzjh from sw_dwmcb order by iid"));
    QStringList rows;
    while (query.next())
        rows << query.value(0).toString() + '|' + query.value(1).toString() + '|' +
                    query.value(2).toString();
    return rows;
}

void addPayer(Tdbhouse& house, const QString& name) {
    QSqlQuery query(house.democnn);
    query.prepare("insert into sw_dwmcb(dwmc, pyzjh) values(:dwmc, 'x')");
    query.bindValue(":dwmc", name);
    ASSERT_TRUE(query.exec());
}

TEST(ServerBackup, DumpRestoresTheRowsAndARestoreWaitsForTheOtherSeats) {
    TestServerDatabase server;
    TempProgram program;
    QTemporaryDir backups;
    addPayer(server.house, QStringLiteral("北京朝阳商贸有限公司"));
    addPayer(server.house, QStringLiteral("重庆长安物流"));
    const QStringList before = payers(server.house);

    const QString folder = backups.filePath(QStringLiteral("备份"));
    maintenance::ServerBacked first =
        maintenance::backupServer(server.house, server.settings(), folder, program.folder());
    EXPECT_TRUE(first.restoredToScratch) << first.scratchRefusal.toStdString();
    EXPECT_TRUE(QFileInfo(first.file).size() > 0);
    EXPECT_TRUE(first.previous.isEmpty());
    ASSERT_EQ(first.counts[1].first, QStringLiteral("sw_dwmcb"));
    EXPECT_EQ(first.counts[1].second, 2);
    // A second backup keeps the first beside it; no temporary file stays.
    const maintenance::ServerBacked second =
        maintenance::backupServer(server.house, server.settings(), folder, program.folder());
    EXPECT_TRUE(QFileInfo::exists(second.previous));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);

    addPayer(server.house, QStringLiteral("后来的单位"));
    {
        // Another seat connected: the restore is refused and names it.
        Tdbhouse other;
        other.openServer(server.settings());
        try {
            maintenance::restoreServer(server.house, server.settings(), second.file);
            ADD_FAILURE() << "restored while another seat was connected";
        } catch (const maintenance::BackupError& e) {
            EXPECT_TRUE(e.cause().contains(QStringLiteral("piaoju"))) << e.text().toStdString();
        }
    }
    EXPECT_EQ(payers(server.house).size(), 3);

    maintenance::restoreServer(server.house, server.settings(), second.file);
    Tdbhouse after;
    after.openServer(server.settings());
    EXPECT_EQ(payers(after), before);
}

TEST(ServerBackup, AFolderThatCannotBeWrittenIsSaid) {
    TestServerDatabase server;
    TempProgram program;
    try {
        maintenance::backupServer(server.house, server.settings(), QStringLiteral("/proc"),
                                  program.folder());
        ADD_FAILURE() << "backed up into /proc";
    } catch (const maintenance::BackupError& e) {
        EXPECT_TRUE(e.cause().contains(QStringLiteral("不能写入"))) << e.text().toStdString();
    }
}

} // namespace
