// piaoju-admin copy-database: a shop's rows moved from its database file to a server database
// and back come out the same, keys and all; a key handed out before is not handed out again on
// the copy; a target that holds data is refused.

#include "maintenance/copy_database.h"

#include "data/invoice_record.h"
#include "data/statements.h"
#include "support/files.h"
#include "support/postgres_server.h"
#include "support/temp_program.h"
#include "support/test_database.h"
#include "support/test_server_database.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QStringList kTables = {"zgxxb",  "sw_dwmcb", "sw_jyxmb", "sw_djb",
                             "fp_lyb", "fp_zfb",   "fp_dyrz",  "sw_djb_sc"};

// Every row of a table, in key order, as text: the columns' names and values, pxjz left out
// (the file has none).
QStringList rowsOf(QSqlDatabase& db, const QString& table) {
    QSqlQuery query(db);
    EXPECT_TRUE(query.exec(QStringLiteral("select * from %1 order by iid").arg(table)))
        << table.toStdString();
    QStringList rows;
    while (query.next()) {
        const QSqlRecord record = query.record();
        QStringList cells;
        for (int i = 0; i < record.count(); ++i) {
            if (record.fieldName(i) == QLatin1String("pxjz"))
                continue;
            const QVariant value = record.value(i);
            cells << record.fieldName(i) + QLatin1Char('=') +
                         (value.isNull() ? QStringLiteral("∅")
                          : value.typeId() == QMetaType::Double
                              ? QString::number(value.toDouble(), 'g', 15)
                              : value.toString());
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// A program folder whose settings name the server database `db`.
void pointAtServer(const TempProgram& program, const platform::DatabaseSettings& s) {
    writeFile(program.file(QStringLiteral("piaoju.ini")), serverSettingsText(s));
}

// A shop's database: payers and items with Chinese names and a gap in their keys, invoices with
// figures that binary fractions do not hold, a roll, a void, a print, a deleted invoice.
void fillShop(TestDatabase& shop) {
    const QStringList payers = {"北京朝阳商贸有限公司", "重庆长安物流", "ABC 贸易",
                                "厦门鼓浪屿书店"};
    for (const QString& payer : payers)
        shop.exec("insert into sw_dwmcb(dwmc,pyzjh,bh) values(:dwmc,:pyzjh,:bh)",
                  {{":dwmc", payer}, {":pyzjh", "py"}, {":bh", QVariant()}});
    shop.exec("delete from sw_dwmcb where dwmc = 'ABC 贸易'");
    shop.exec("insert into sw_jyxmb(jyxm,pyzjh,gg,dw) values('维修费','wxf','件','元')");
    shop.exec("insert into zgxxb(py,zgxm,bz,mm) values('006','张三','操作员','x')");
    for (int i = 1; i <= 5; ++i) {
        Bindings bindings;
        for (const data::InvoiceColumn& column : data::kInvoiceRecord) {
            QVariant value = column.spot.line > 0 ? QVariant() : QVariant(QString());
            if (column.name == "kprq")
                value = QStringLiteral("2026-12-0%1").arg(i);
            else if (column.name == "je")
                value = 0.1 * i + 1234567.89;
            else if (column.name == "jdph")
                value = QStringLiteral("A%1").arg(i);
            else if (column.name == "fpdm")
                value = QStringLiteral("144001");
            else if (column.name == "fphm")
                value = QStringLiteral("0000000%1").arg(i);
            else if (column.name == "fkdw")
                value = payers[i % payers.size()];
            bindings.emplace_back(QLatin1Char(':') + QLatin1String(column.name), value);
        }
        shop.house.execute(sql::kInsertInvoice, bindings);
    }
    shop.exec("insert into fp_lyb(fpdm,qshm,zzhm,lyrq,czy) values('144001','00000001','00000050',"
              "'2026-12-01','005')");
    shop.exec("insert into fp_zfb(fpdm,fphm,zflx,yy,czy,zfsj,djiid) values('144001','00000002',1,"
              "'写错了','005','2026-12-02 10:00:00',2)");
    shop.exec("insert into fp_dyrz(djiid,fpdm,fphm,dyj,fs,czy,dysj,zyh,mbjy,zt) values(1,'144001',"
              "'00000001','柜台打印机',1,'005','2026-12-01 09:00:00',17,'abc',1)");
    shop.house.execute(sql::kInsertDeletedInvoice,
                       {{":sczy", "005"}, {":scsj", "2026-12-03 08:00:00"}, {":iid", 3}});
    shop.exec("delete from sw_djb where iid = 3");
}

TEST(CopyDatabase, FileToServerAndBackKeepsEveryRowAndRefusesATargetWithData) {
    TestDatabase shop;
    fillShop(shop);
    TestServerDatabase server;
    TempProgram serverFolder;
    pointAtServer(serverFolder, server.settings());
    TempProgram back; // no database yet: made new and delivered, then filled

    const maintenance::CopyOutcome up =
        maintenance::copyDatabase(shop.program.folder(), serverFolder.folder());
    const maintenance::CopyOutcome down =
        maintenance::copyDatabase(serverFolder.folder(), back.folder());
    ASSERT_EQ(up.tables.size(), static_cast<size_t>(kTables.size()));
    ASSERT_EQ(down.tables.size(), up.tables.size());

    Tdbhouse copy;
    copy.openConnection(back.file(QStringLiteral("kbwDemo.mdb")),
                        QString::fromLatin1(kDeliveredKey));
    for (size_t i = 0; i < up.tables.size(); ++i) {
        const QString& table = up.tables[i].name;
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(table, kTables[static_cast<qsizetype>(i)]);
        const QStringList original = rowsOf(shop.house.democnn, table);
        EXPECT_GT(original.size(), 0);
        EXPECT_EQ(up.tables[i].rows, original.size());
        EXPECT_EQ(rowsOf(server.house.democnn, table), original);
        EXPECT_EQ(rowsOf(copy.democnn, table), original);
        // The checksums of both copies agree with the source's, computed on either store.
        EXPECT_EQ(down.tables[i].checksum, up.tables[i].checksum);
        EXPECT_EQ(maintenance::tableChecksum(shop.program.folder(), table), up.tables[i].checksum);
    }

    // On the server: the names' pinyin keys are there, and a new row takes a key past the copied.
    QSqlQuery query(server.house.democnn);
    ASSERT_TRUE(query.exec("select count(*) from sw_dwmcb where pxjz is null or length(pxjz) = 0"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 0);
    ASSERT_TRUE(query.exec("insert into sw_dwmcb(dwmc) values('新单位') returning iid"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toLongLong(), 5);
    ASSERT_TRUE(query.exec("insert into sw_djb(jdph) values('B1') returning iid"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toLongLong(), 6);

    // A second copy onto either filled target is refused, and nothing of it is stored.
    for (const QString& target : {serverFolder.folder(), back.folder()}) {
        try {
            maintenance::copyDatabase(shop.program.folder(), target);
            ADD_FAILURE() << "copied onto a database with data: " << target.toStdString();
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("已经有数据")))
                << e.what();
        }
    }
    EXPECT_EQ(rowsOf(copy.democnn, QStringLiteral("sw_djb")),
              rowsOf(shop.house.democnn, QStringLiteral("sw_djb")));
}

// A store of either kind in a program folder of its own, with a seat connected.
struct AnyStore {
    explicit AnyStore(bool onServer) {
        if (onServer) {
            server = std::make_unique<TestServerDatabase>();
            pointAtServer(serverFolder, server->settings());
        } else {
            file = std::make_unique<TestDatabase>();
        }
    }
    QString folder() const { return file ? file->program.folder() : serverFolder.folder(); }
    // Runs a statement; the first column of its first row, if any.
    QVariant exec(const QString& text) {
        QSqlQuery query(file ? file->house.democnn : server->house.democnn);
        EXPECT_TRUE(query.exec(text)) << text.toStdString();
        return query.next() ? query.value(0) : QVariant();
    }

    std::unique_ptr<TestDatabase> file;
    std::unique_ptr<TestServerDatabase> server;
    TempProgram serverFolder;
};

// The newest invoice deleted (its void and print rows keep its key) and every item deleted:
// the copy's next invoice and item get keys past those handed out on the source, in every
// direction, and past a server counter set ahead that has handed nothing out yet.
TEST(CopyDatabase, KeysHandedOutOnTheSourceAreNotHandedOutAgain) {
    const struct {
        bool fromServer;
        bool toServer;
        qint64 counterSetTo; // a server source's invoice counter set here, not yet called
        qint64 nextInvoice;
    } cases[] = {{false, false, 0, 4},
                 {false, true, 0, 4},
                 {true, false, 0, 4},
                 {true, true, 0, 4},
                 {true, false, 7, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from server " << c.fromServer << ", to server "
                                        << c.toServer << ", counter " << c.counterSetTo);
        AnyStore source(c.fromServer);
        for (const char* code : {"A1", "A2", "A3"})
            source.exec(QStringLiteral("insert into sw_djb(jdph) values('%1')").arg(code));
        source.exec("insert into sw_jyxmb(jyxm) values('维修费')");
        source.exec("insert into sw_jyxmb(jyxm) values('材料费')");
        source.exec("insert into fp_zfb(fpdm,fphm,zflx,yy,czy,zfsj,djiid) values('144001',"
                    "'00000003',1,'作废','005','2026-12-02 10:00:00',3)");
        source.exec("delete from sw_djb where iid = 3");
        source.exec("delete from sw_jyxmb");
        if (c.counterSetTo > 0)
            source.exec(QStringLiteral("select setval(pg_get_serial_sequence('sw_djb', 'iid'), "
                                       "%1, false)")
                            .arg(c.counterSetTo));
        AnyStore target(c.toServer);

        maintenance::copyDatabase(source.folder(), target.folder());

        target.exec("insert into sw_djb(jdph) values('B1')");
        target.exec("insert into sw_jyxmb(jyxm) values('新项目')");
        EXPECT_EQ(target.exec("select max(iid) from sw_djb").toLongLong(), c.nextInvoice);
        EXPECT_EQ(target.exec("select max(iid) from sw_jyxmb").toLongLong(), 3);
        // The void of the deleted invoice stays its own, attached to no invoice of the copy.
        EXPECT_EQ(target.exec("select count(*) from fp_zfb z join sw_djb d on d.iid = z.djiid")
                      .toLongLong(),
                  0);
    }
}

} // namespace
