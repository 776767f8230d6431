// A server database backed up with its own dump and restored from it: the rows come back,
// a restore waits for the other seats to leave and names them, a folder that cannot be written
// is said; a cancel at any step leaves the previous dump, no partial file and no scratch
// database, and a cancelled restore leaves the database as it was; the seat that restored
// works on at once.

#include "maintenance/backup.h"
#include "maintenance/server_backup.h"

#include "data/form_tables.h"
#include "invoice/invoice_report.h"
#include "invoice/print_staging.h"
#include "invoice/save_invoice.h"
#include "query/invoice_query.h"

#include "support/files.h"
#include "support/postgres_server.h"
#include "support/temp_program.h"
#include "support/test_server_database.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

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

QByteArray digest(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// What the server holds beside the test's database: scratch databases, and the tools' sessions.
QString leftOnServer() {
    return PostgresServer::shared().psqlRows(
        QStringLiteral("postgres"),
        QStringLiteral("select datname from pg_database where datname like 'piaoju_check%' union "
                       "all select application_name from pg_stat_activity where "
                       "application_name like 'piaoju-admin%'"));
}

// A progress that cancels at the first call of `step`; the steps it was told, in order.
struct CancelAt {
    maintenance::ServerStep step;
    std::vector<maintenance::ServerStep> seen;
    maintenance::ServerProgress progress() {
        return [this](maintenance::ServerStep at, qint64 done, qint64 total) {
            EXPECT_GE(done, 0);
            EXPECT_LE(done, total);
            if (seen.empty() || seen.back() != at)
                seen.push_back(at);
            return at != step;
        };
    }
};

TEST(ServerBackup, ACancelAtAnyStepLeavesThePreviousDumpAndNothingElse) {
    using maintenance::ServerStep;
    TestServerDatabase server;
    TempProgram program;
    QTemporaryDir backups;
    addPayer(server.house, QStringLiteral("北京朝阳商贸有限公司"));
    const QString folder = backups.filePath(QStringLiteral("备份"));
    const maintenance::ServerBacked first =
        maintenance::backupServer(server.house, server.settings(), folder, program.folder());
    const QByteArray before = digest(first.file);
    addPayer(server.house, QStringLiteral("重庆长安物流"));

    for (const ServerStep step :
         {ServerStep::Dump, ServerStep::Restore, ServerStep::Count, ServerStep::Replace}) {
        SCOPED_TRACE(static_cast<int>(step));
        CancelAt cancel{step, {}};
        const maintenance::ServerBacked backed = maintenance::backupServer(
            server.house, server.settings(), folder, program.folder(), cancel.progress());
        EXPECT_EQ(backed.outcome, maintenance::Outcome::Cancelled);
        EXPECT_EQ(cancel.seen.back(), step);
        EXPECT_EQ(digest(first.file), before);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QString::fromLatin1(maintenance::kServerBackupName)});
        EXPECT_EQ(leftOnServer(), QString());
    }
    // Told every step in order; a cancel once the dump is in place is too late, and said.
    CancelAt late{ServerStep::Replace, {}};
    bool replaced = false;
    const maintenance::ServerBacked backed = maintenance::backupServer(
        server.house, server.settings(), folder, program.folder(),
        [&](ServerStep step, qint64 done, qint64 total) {
            replaced = replaced || (step == ServerStep::Replace && done == total);
            return late.progress()(step, done, total) || !replaced;
        });
    EXPECT_EQ(late.seen, (std::vector{ServerStep::Dump, ServerStep::Restore, ServerStep::Count,
                                      ServerStep::Replace}));
    EXPECT_EQ(backed.outcome, maintenance::Outcome::Done);
    EXPECT_TRUE(backed.cancelTooLate);
    EXPECT_TRUE(maintenance::serverBackedText(backed).startsWith(QStringLiteral("取消得太晚")));
    EXPECT_NE(digest(backed.file), before);
    EXPECT_EQ(digest(backed.previous), before);
    EXPECT_EQ(leftOnServer(), QString());
}

// A big table's rows are told as pg_dump copies them, never more than the snapshot holds; its
// check tells the bytes of the dump read back, never more than the dump's size.
TEST(ServerBackup, TheProgressCountsTheRowsCopiedAndTheBytesReadBack) {
    using maintenance::ServerStep;
    TestServerDatabase server;
    TempProgram program;
    QTemporaryDir backups;
    PostgresServer::shared().psql(
        server.name, QStringLiteral("insert into sw_dwmcb(dwmc, pyzjh) select 'payer' || i, 'p' "
                                    "from generate_series(1, 300000) i"));
    std::map<ServerStep, std::pair<qint64, qint64>> most; // each step's most done, and its whole
    const maintenance::ServerBacked backed =
        maintenance::backupServer(server.house, server.settings(), backups.path(), program.folder(),
                                  [&](ServerStep step, qint64 done, qint64 total) {
                                      most[step] = {std::max(most[step].first, done), total};
                                      return true;
                                  });
    EXPECT_EQ(backed.outcome, maintenance::Outcome::Done);
    EXPECT_GE(most[ServerStep::Dump].second, 300000);
    EXPECT_GT(most[ServerStep::Dump].first, 0);
    EXPECT_LE(most[ServerStep::Dump].first, most[ServerStep::Dump].second);
    EXPECT_EQ(most[ServerStep::Restore].second, QFileInfo(backed.file).size());
    EXPECT_GT(most[ServerStep::Restore].first, 0);
    EXPECT_LE(most[ServerStep::Restore].first, most[ServerStep::Restore].second);
}

TEST(ServerBackup, ACancelledRestoreLeavesTheDatabaseAsItWas) {
    using maintenance::ServerStep;
    TestServerDatabase server;
    TempProgram program;
    QTemporaryDir backups;
    addPayer(server.house, QStringLiteral("北京朝阳商贸有限公司"));
    const maintenance::ServerBacked backed = maintenance::backupServer(
        server.house, server.settings(), backups.path(), program.folder());
    addPayer(server.house, QStringLiteral("后来的单位"));
    const QStringList before = payers(server.house);
    const QString tables = PostgresServer::shared().psqlRows(
        server.name, QStringLiteral("select string_agg(oid::text, ',' order by relname) from "
                                    "pg_class where relname like 'sw_%' and relkind = 'r'"));

    // Stopped mid-way: the seat's own open read of the payers holds pg_restore at the payers'
    // table, with what it did before that in its transaction.
    ASSERT_TRUE(server.house.democnn.transaction());
    EXPECT_EQ(payers(server.house), before);
    int calls = 0;
    bool waited = false;
    const maintenance::ServerRestored restored = maintenance::restoreServer(
        server.house, server.settings(), backed.file, [&](ServerStep step, qint64, qint64) {
            if (!waited && step == ServerStep::Restore && ++calls > 5)
                waited = PostgresServer::shared()
                             .psqlRows(server.name,
                                       QStringLiteral("select count(*) from pg_stat_activity "
                                                      "where wait_event_type = 'Lock'"))
                             .toInt() > 0;
            return !waited && calls < 100;
        });
    server.house.democnn.rollback();
    EXPECT_TRUE(waited);
    EXPECT_EQ(restored.outcome, maintenance::Outcome::Cancelled);
    EXPECT_EQ(payers(server.house), before);
    EXPECT_EQ(
        PostgresServer::shared().psqlRows(
            server.name, QStringLiteral("select string_agg(oid::text, ',' order by relname) from "
                                        "pg_class where relname like 'sw_%' and relkind = 'r'")),
        tables);
    EXPECT_EQ(leftOnServer(), QString());

    // Cancelled once committed: done, and said to be too late.
    CancelAt late{ServerStep::Replace, {}};
    const maintenance::ServerRestored done =
        maintenance::restoreServer(server.house, server.settings(), backed.file, late.progress());
    EXPECT_EQ(done.outcome, maintenance::Outcome::Done);
    EXPECT_TRUE(done.cancelTooLate);
    EXPECT_EQ(payers(server.house).size(), 1);
}

invoice::InvoiceTexts invoiceTexts(const QString& code, const QString& payer) {
    invoice::InvoiceTexts texts;
    for (const data::InvoiceColumn& column : data::kInvoiceRecord) {
        if (column.kind == data::ColumnKind::Figure)
            texts[std::string(column.name)] = QStringLiteral("0");
    }
    texts["jdph"] = code;
    texts["kprq"] = QStringLiteral("2026-12-14");
    texts["fkdw"] = payer;
    texts["je"] = QStringLiteral("12.50");
    texts["pm1"] = QStringLiteral("餐费");
    return texts;
}

QStringList invoiceCodes(Tdbhouse& house) {
    const query::InvoiceQuery q = query::buildInvoiceQuery({"", "", "", ""}, house.store());
    query::runInvoiceQuery(house, q, house.qdjcx);
    QStringList codes;
    for (int row = 0; row < house.qdjcx.rowCount(); ++row)
        codes << house.qdjcx.record(row).value(QStringLiteral("jdph")).toString();
    codes.sort();
    return codes;
}

// The seat that restored goes on with the same data module: its statements, its print
// staging and the tables' key counters all work on the tables the restore made anew.
TEST(ServerBackup, TheSeatThatRestoredSavesListsQueriesAndPrintsAtOnce) {
    TestServerDatabase server;
    TempProgram program;
    QTemporaryDir backups;
    Tdbhouse& house = server.house;
    invoice::saveInvoice(house, invoiceTexts(QStringLiteral("FP001"), QStringLiteral("甲单位")), 0);
    EXPECT_EQ(invoiceCodes(house), QStringList{QStringLiteral("FP001")});
    invoice::stagePrint(house, invoiceTexts(QStringLiteral("FP001"), QStringLiteral("甲单位")));
    const maintenance::ServerBacked backed =
        maintenance::backupServer(house, server.settings(), backups.path(), program.folder());
    invoice::saveInvoice(house, invoiceTexts(QStringLiteral("FP002"), QStringLiteral("乙单位")), 0);
    EXPECT_EQ(house.count(sql::kCountPayersByName, {{":dwmc", QStringLiteral("乙单位")}}), 1);

    maintenance::restoreServer(house, server.settings(), backed.file);

    EXPECT_EQ(invoiceCodes(house), QStringList{QStringLiteral("FP001")});
    EXPECT_EQ(house.count(sql::kCountPayersByName, {{":dwmc", QStringLiteral("乙单位")}}), 0);
    invoice::saveInvoice(house, invoiceTexts(QStringLiteral("FP003"), QStringLiteral("丙单位")), 0);
    EXPECT_EQ(invoiceCodes(house), (QStringList{QStringLiteral("FP001"), QStringLiteral("FP003")}));
    EXPECT_EQ(house.count(sql::kCountPayersByName, {{":dwmc", QStringLiteral("丙单位")}}), 1);
    EXPECT_EQ(PostgresServer::shared().psqlRows(
                  server.name, QStringLiteral("select count(distinct iid) from sw_djb")),
              QStringLiteral("2"));
    invoice::stagePrint(house, invoiceTexts(QStringLiteral("FP003"), QStringLiteral("丙单位")));
    const std::vector<report::DataRow> staged = invoice::qkdstRows(house);
    ASSERT_EQ(staged.size(), 1u);
    EXPECT_EQ(staged[0].value(QStringLiteral("jdph")), QStringLiteral("FP003"));
}

// Roles as the README makes them: the owner restores, the seats log in as the seats' role,
// whose sessions the owner sees without their address (nor their kind). The restore is refused
// all the same, naming each seat's machine.
TEST(ServerBackup, ARestoreAsTheOwnerNamesTheSeatsOfTheSeatsRole) {
    PostgresServer& server = PostgresServer::shared();
    TestServerDatabase db;
    TempProgram program;
    QTemporaryDir backups;
    const QString suffix = QString::number(QDateTime::currentMSecsSinceEpoch() % 100000000);
    const QString owner = QStringLiteral("owner") + suffix;
    const QString seat = QStringLiteral("seat") + suffix;
    server.createRole(owner, QStringLiteral("pw"));
    server.createRole(seat, QStringLiteral("pw"));
    server.psql(db.name,
                QStringLiteral("grant all on all tables in schema public to :\"owner\", :\"seat\";"
                               "grant all on all sequences in schema public to :\"owner\", "
                               ":\"seat\""),
                {{QStringLiteral("owner"), owner}, {QStringLiteral("seat"), seat}});
    const maintenance::ServerBacked backed =
        maintenance::backupServer(db.house, db.settings(), backups.path(), program.folder());
    platform::DatabaseSettings asOwner = db.settings();
    asOwner.user = owner;
    asOwner.password = QStringLiteral("pw");
    Tdbhouse restoring;
    restoring.openServer(asOwner);
    db.house.closeConnection();
    platform::DatabaseSettings asSeat = asOwner;
    asSeat.user = seat;
    asSeat.host = QStringLiteral("127.0.0.1");
    Tdbhouse other;
    other.openServer(asSeat);

    const QStringList seats = maintenance::otherSeats(restoring);
    ASSERT_EQ(seats.size(), 1);
    EXPECT_EQ(
        seats[0],
        QStringLiteral("piaoju %1（用户 %2）").arg(QSysInfo::machineHostName().left(40), seat));
    try {
        maintenance::restoreServer(restoring, asOwner, backed.file);
        ADD_FAILURE() << "restored while a seat was connected";
    } catch (const maintenance::BackupError& e) {
        EXPECT_TRUE(e.cause().contains(seats[0])) << e.text().toStdString();
    }
}

// piaoju-admin backup and restore on a folder whose settings name the server: exit 0 for a
// checked dump and a finished restore, which brings the rows of the dump back.
TEST(ServerBackup, TheAdminCommandsBackUpAndRestoreTheServer) {
    TestServerDatabase server;
    TempProgram program;
    QTemporaryDir backups;
    const platform::DatabaseSettings s = server.settings();
    writeFile(program.file(QStringLiteral("piaoju.ini")), serverSettingsText(s));
    addPayer(server.house, QStringLiteral("北京朝阳商贸有限公司"));
    const QStringList before = payers(server.house);
    const auto admin = [&](const QStringList& args) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(PIAOJU_ADMIN), args);
        EXPECT_TRUE(process.waitForFinished(60000));
        const QString output = QString::fromUtf8(process.readAll());
        EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
        return output;
    };
    EXPECT_TRUE(admin({QStringLiteral("backup"), program.folder(), backups.path()})
                    .contains(QStringLiteral("备份完毕")));
    addPayer(server.house, QStringLiteral("后来的单位"));
    server.house.closeConnection(); // a seat still connected would be named, and refused
    admin({QStringLiteral("restore"), program.folder(),
           QDir(backups.path()).filePath(QLatin1String(maintenance::kServerBackupName))});
    Tdbhouse after;
    after.openServer(s);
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
