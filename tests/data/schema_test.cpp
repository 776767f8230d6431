/*
 * Checks that the invoice record's column list, the SQL statements written from it and the tables
 * of a new database agree. It also checks that catalogue name searches and name lists are planned
 * over indexes, and that databases left by schema versions 1, 4, 5 and 6 reach the current schema
 * when Tdbhouse opens them. Helpers in the anonymous namespace turn record columns and statement
 * text into name lists that compare with QStringList equality. Each upgrade test first creates a
 * delivered database and reshapes it into the older form through a RawConnection closed by its own
 * scope. It then opens the file with Tdbhouse and inspects the result.
 */
#include "data/dbhouse.h"
#include "data/invoice_record.h"
#include "data/schema.h"
#include "data/schema_check.h"
#include "data/statements.h"

#include "support/test_database.h"

#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Record column names in record order. The statement and table tests compare against this order,
// so a reordering there shows up as a failure.
QStringList recordColumns() {
    QStringList names;
    // The name is copied with its explicit size, so it needs no terminating zero.
    for (const data::InvoiceColumn& column : data::kInvoiceRecord)
        names << QString::fromLatin1(column.name.data(), column.name.size());
    return names;
}

// The ":name" placeholders of a statement, in order.
QStringList placeholders(const QString& statement) {
    QStringList names;
    // Static so the pattern is compiled once. A name starts with a letter or underscore, so
    // "values(:jdph, :je)" gives "jdph", "je", and a digit straight after a colon starts no match.
    static const QRegularExpression placeholder(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    for (const auto& match : placeholder.globalMatch(statement))
        names << match.captured(1);
    return names;
}

// The column list of an "insert into table(a,b ,c)".
QStringList insertedColumns(const QString& statement) {
    // Only the first '(' and the next ')' after it count. "insert into t(a,b ,c) values(:a,:b,:c)"
    // gives "a", "b", "c" once each piece is trimmed, and the values list is never read.
    const qsizetype open = statement.indexOf(QLatin1Char('('));
    const qsizetype close = statement.indexOf(QLatin1Char(')'), open);
    QStringList names = statement.mid(open + 1, close - open - 1).split(QLatin1Char(','));
    for (QString& name : names)
        name = name.trimmed();
    return names;
}

} // namespace

TEST(InvoiceRecord, InvoiceStatementsNameExactlyTheRecordsColumns) {
    const QStringList columns = recordColumns();
    // Pinning the count makes a column added to or dropped from the record fail here, even if the
    // statements change with it.
    ASSERT_EQ(columns.size(), 43);
    // Both inserts must name every record column, and bind each one from a placeholder of the same
    // name, in record order. Neither lists iid.
    for (sql::Statement insert :
         {sql::Statement(sql::kInsertInvoice), sql::Statement(sql::kInsertPrintStaging)}) {
        const QString text = sql::text(insert);
        EXPECT_EQ(insertedColumns(text), columns) << text.toStdString();
        EXPECT_EQ(placeholders(text), columns) << text.toStdString();
    }
    // The update binds every record column in order, then iid as its last placeholder.
    EXPECT_EQ(placeholders(sql::text(sql::kUpdateInvoice)), columns + QStringList{"iid"});
    // Each column of the update is set from its own placeholder.
    static const QRegularExpression assignment(QStringLiteral("(\\w+)= :(\\w+)"));
    // The pattern needs exactly "name= :name" spacing. An assignment written otherwise is not
    // matched and so is not checked.
    for (const auto& match : assignment.globalMatch(sql::text(sql::kUpdateInvoice)))
        EXPECT_EQ(match.captured(1), match.captured(2));
}

TEST(InvoiceRecord, TablesHaveExactlyTheRecordsColumnsWithTheirTypes) {
    TestDatabase db;
    // Both tables begin with iid. The invoice table types Figure columns REAL and the rest TEXT,
    // while the staging table declares every record column TEXT.
    QStringList invoice{"iid INTEGER"};
    QStringList staging{"iid INTEGER"};
    for (const data::InvoiceColumn& column : data::kInvoiceRecord) {
        const QString name = QString::fromLatin1(column.name.data(), column.name.size());
        invoice << name + (column.kind == data::ColumnKind::Figure ? " REAL" : " TEXT");
        staging << name + " TEXT";
    }
    // table_info returns one row per column in declared order, so the comparison checks order,
    // names and declared types together.
    for (const auto& [table, expected] : {std::pair{"sw_djb", invoice}, {"sw_djbdy", staging}}) {
        QStringList actual;
        for (const QVariantMap& row : db.rows(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
            actual << row["name"].toString() + ' ' + row["type"].toString();
        EXPECT_EQ(actual, expected) << table;
    }
}

// Equality compares exactly through a plain index; the prefix "like", which ignores Latin case,
// is served by an index that ignores it too.
TEST(Schema, NameSearchesOfTheCatalogueUseIndexes) {
    TestDatabase db;
    struct Case {
        sql::Statement statement;
        Bindings bindings;
        QStringList searches; // each must be a step of the plan
    };
    // A prefix "like" must show as a range search (dwmc>? AND dwmc<?) on the nocase index. An
    // equality count must show as a covering index search.
    const Case cases[] = {
        {sql::kPayersNameLike,
         {{":dwmc", "acme%"}},
         {"SEARCH TABLE sw_dwmcb USING INDEX sw_dwmcb_dwmc_nocase (dwmc>? AND dwmc<?)"}},
        {sql::kCountPayersByName,
         {{":dwmc", "acme"}},
         {"SEARCH TABLE sw_dwmcb USING COVERING INDEX sw_dwmcb_dwmc (dwmc=?)"}},
        {sql::kItemsNameOrInitialsLike,
         {{":jyxm", "ca%"}, {":pyzjh", "ca%"}},
         {"SEARCH TABLE sw_jyxmb USING INDEX sw_jyxmb_jyxm_nocase (jyxm>? AND jyxm<?)",
          "SEARCH TABLE sw_jyxmb USING INDEX sw_jyxmb_pyzjh (pyzjh>? AND pyzjh<?)"}},
        {sql::kCountItemsByName,
         {{":jyxm", "餐费"}},
         {"SEARCH TABLE sw_jyxmb USING COVERING INDEX sw_jyxmb_jyxm (jyxm=?)"}},
    };
    // The plan is taken with the same bindings the statement would run with. Each expected step
    // must appear, but other steps are allowed.
    for (const Case& c : cases) {
        QStringList plan;
        for (const QVariantMap& row :
             db.rows(QStringLiteral("EXPLAIN QUERY PLAN ") + sql::text(c.statement), c.bindings))
            plan << row["detail"].toString();
        // For items, both the name and the initials search must appear, each on its own index.
        for (const QString& search : c.searches)
            EXPECT_TRUE(plan.contains(search)) << plan.join(" | ").toStdString();
    }
}

// The lists are read in pinyin order from an index kept in that order: no sort of their own.
TEST(Schema, NameListsAreReadInPinyinOrderFromAnIndex) {
    TestDatabase db;
    struct Case {
        sql::Statement statement;
        QString scan;
    };
    const Case cases[] = {
        {sql::kPayersByName, "SCAN TABLE sw_dwmcb USING INDEX sw_dwmcb_dwmc_pinyin"},
        {sql::kItemsByName, "SCAN TABLE sw_jyxmb USING INDEX sw_jyxmb_jyxm_pinyin"},
    };
    // The plan must be exactly one scan step. An extra step, such as a temporary b-tree for the
    // ordering, fails the equality.
    for (const Case& c : cases) {
        QStringList plan;
        for (const QVariantMap& row :
             db.rows(QStringLiteral("EXPLAIN QUERY PLAN ") + sql::text(c.statement)))
            plan << row["detail"].toString();
        EXPECT_EQ(plan, QStringList{c.scan});
    }
}

// The older database as the previous version left it: no pinyin indexes, the delivered
// operator without a type.
TEST(Schema, VersionFourDatabaseGetsThePinyinIndexesAndTheSuperUsersType) {
    TempProgram program;
    const QString path = program.file(QStringLiteral("kbwDemo.mdb"));
    const QString key = QString::fromLatin1(kDeliveredKey);
    data::createDeliveredDatabase(path, key);
    // Lists the pinyin-named entries with their SQL, ordered by name, so the delivered and
    // upgraded lists compare directly.
    const auto indexes = [&](Tdbhouse& house) {
        QStringList found;
        for (Tdbhouse::Rows rows = house.read(
                 QStringLiteral("select name, sql from sqlite_master where name like '%pinyin' "
                                "order by name"));
             rows.next();)
            found << rows.value("name").toString() + ": " + rows.value("sql").toString();
        return found;
    };
    QStringList delivered;
    {
        // Opened in a block so this connection is gone before the raw connection below changes the
        // file.
        Tdbhouse house;
        house.openConnection(path, key);
        delivered = indexes(house);
    }
    EXPECT_EQ(delivered,
              (QStringList{"sw_dwmcb_dwmc_pinyin: CREATE INDEX sw_dwmcb_dwmc_pinyin ON sw_dwmcb "
                           "(dwmc COLLATE PINYIN)",
                           "sw_jyxmb_jyxm_pinyin: CREATE INDEX sw_jyxmb_jyxm_pinyin ON sw_jyxmb "
                           "(jyxm COLLATE PINYIN)"}));
    {
        // Brings the file to version 4: no pinyin indexes, operator '005' with an empty type, and
        // a second operator '101' also with an empty type.
        RawConnection raw(path);
        for (const char* statement : {
                 "DROP INDEX sw_dwmcb_dwmc_pinyin",
                 "DROP INDEX sw_jyxmb_jyxm_pinyin",
                 "UPDATE zgxxb SET bz = '' WHERE py = '005'",
                 "INSERT INTO zgxxb (py, zgxm, bz, mm) VALUES ('101', '张三', '', 'x')",
                 "PRAGMA user_version = 4",
             })
            raw.exec(QString::fromUtf8(statement));
    }
    // Opening through Tdbhouse runs the upgrade, so the version read next must already be current.
    Tdbhouse house;
    house.openConnection(path, key);
    Tdbhouse::Rows version = house.read(QStringLiteral("PRAGMA user_version"));
    ASSERT_TRUE(version.next());
    EXPECT_EQ(version.value("user_version").toInt(), data::currentSchemaVersion());
    // The same entries as a new database has.
    EXPECT_EQ(indexes(house), delivered);
    // Rows come in operator iid order, so '005' is listed before '101'.
    QStringList types;
    for (Tdbhouse::Rows rows = house.read(sql::kOperatorsByIid); rows.next();)
        types << rows.value("py").toString() + "/" + rows.value("bz").toString();
    // Only the delivered operator's empty type is filled.
    EXPECT_EQ(types, (QStringList{"005/超级用户", "101/"}));
}

TEST(Schema, VersionOneDatabaseIsUpgradedOnOpenWithItsRowsAndAutonumbers) {
    TempProgram program;
    const QString path = program.file(QStringLiteral("kbwDemo.mdb"));
    const QString key = QString::fromLatin1(kDeliveredKey);
    data::createDeliveredDatabase(path, key);
    {
        // The lists as the first version made them: names compared without regard to case.
        RawConnection raw(path);
        // Recreates both lists with NOCASE columns and plain indexes. Payers get iids 1 to 3, and
        // deleting 'gone' removes iid 3, leaving the autoincrement sequence at 3.
        for (const char* statement : {
                 "DROP TABLE sw_dwmcb",
                 "DROP TABLE sw_jyxmb",
                 "CREATE TABLE sw_dwmcb (iid INTEGER PRIMARY KEY AUTOINCREMENT, dwmc TEXT COLLATE "
                 "NOCASE, pyzjh TEXT COLLATE NOCASE, bh TEXT)",
                 "CREATE TABLE sw_jyxmb (iid INTEGER PRIMARY KEY AUTOINCREMENT, jyxm TEXT COLLATE "
                 "NOCASE, pyzjh TEXT COLLATE NOCASE, gg TEXT, dw TEXT)",
                 "CREATE INDEX sw_dwmcb_dwmc ON sw_dwmcb (dwmc)",
                 "CREATE INDEX sw_jyxmb_jyxm ON sw_jyxmb (jyxm)",
                 "INSERT INTO sw_dwmcb (dwmc, pyzjh, bh) VALUES ('ACME Trading', 'AT', '91'), "
                 "('王记', 'wj', ''), ('gone', 'g', '')",
                 "DELETE FROM sw_dwmcb WHERE dwmc = 'gone'",
                 "INSERT INTO sw_jyxmb (jyxm, pyzjh, gg, dw) VALUES ('Wi-Fi', 'WF', '月', '个')",
                 "PRAGMA user_version = 1",
             })
            raw.exec(QString::fromUtf8(statement));
    }
    // The second pass opens an already upgraded file and must see the same version, rows and
    // counts.
    for (int opening = 0; opening < 2; ++opening) { // the second opening finds nothing to do
        Tdbhouse house;
        house.openConnection(path, key);
        Tdbhouse::Rows version = house.read(QStringLiteral("PRAGMA user_version"));
        ASSERT_TRUE(version.next());
        EXPECT_EQ(version.value("user_version").toInt(), data::currentSchemaVersion());
        QStringList payers;
        for (Tdbhouse::Rows rows = house.read(sql::kPayersByIid); rows.next();) {
            payers << QStringList{rows.value("iid").toString(), rows.value("dwmc").toString(),
                                  rows.value("pyzjh").toString(), rows.value("bh").toString()}
                          .join('/');
        }
        // The upgrade keeps each row's iid, so the rows stay 1 and 2.
        EXPECT_EQ(payers, (QStringList{"1/ACME Trading/AT/91", "2/王记/wj/"}));
        // After the upgrade, equality is case-sensitive: "acme trading" matches nothing and "ACME
        // Trading" matches its row. The same holds for "wi-fi" and "Wi-Fi".
        EXPECT_EQ(house.count(sql::kCountPayersByName, {{":dwmc", "acme trading"}}), 0);
        EXPECT_EQ(house.count(sql::kCountPayersByName, {{":dwmc", "ACME Trading"}}), 1);
        EXPECT_EQ(house.count(sql::kCountItemsByName, {{":jyxm", "wi-fi"}}), 0);
        EXPECT_EQ(house.count(sql::kCountItemsByName, {{":jyxm", "Wi-Fi"}}), 1);
    }
    // Payers 1, 2 and 3 were numbered before the upgrade and 3 was deleted. The next insert must
    // get 4, not 3, so the autoincrement sequence survives the upgrade.
    Tdbhouse house;
    house.openConnection(path, key);
    // The number of the row deleted before the upgrade is not given again.
    EXPECT_EQ(house.execute(sql::kInsertPayer, {{":dwmc", "新"}, {":pyzjh", "x"}})
                  .lastInsertId()
                  .toLongLong(),
              4);
}

// Version 5 indexed the payer without the total: such a file passes the restore's check as it
// is, and opening it gives the payer indexes their total, the invoices kept.
TEST(Schema, VersionFiveDatabaseIsAcceptedAndItsPayerIndexesGetTheTotal) {
    TempProgram program;
    const QString path = program.file(QStringLiteral("kbwDemo.mdb"));
    const QString key = QString::fromLatin1(kDeliveredKey);
    data::createDeliveredDatabase(path, key);
    // Matches both payer indexes, sw_djb_fkdw and sw_djb_fkdwpyzjh, in name order.
    const QString payerIndexes = QStringLiteral(
        "SELECT sql FROM sqlite_master WHERE name LIKE 'sw_djb_fkdw%' ORDER BY name");
    QStringList current;
    {
        RawConnection raw(path);
        // The index text of a freshly created database, taken before the file is reshaped.
        for (const QVariant& sql : raw.exec(payerIndexes))
            current << sql.toString();
        // Replaces both payer indexes with the version-5 form without je, adds one invoice so the
        // test can check it is kept, and marks the file as version 5.
        for (const char* statement : {
                 "DROP INDEX sw_djb_fkdw",
                 "DROP INDEX sw_djb_fkdwpyzjh",
                 "CREATE INDEX sw_djb_fkdw ON sw_djb (fkdw, jdph, kprq)",
                 "CREATE INDEX sw_djb_fkdwpyzjh ON sw_djb (fkdwpyzjh, jdph, kprq)",
                 "INSERT INTO sw_djb (jdph, fkdw, fkdwpyzjh, je) VALUES ('1', '王记', 'wj', 12.5)",
                 "PRAGMA user_version = 5",
             })
            raw.exec(QString::fromUtf8(statement));
        // Each version-5 index must equal, text for text, an entry of the known schema.
        const std::vector<data::SchemaEntry> known = data::knownSchemaEntries();
        for (const QVariant& sql : raw.exec(payerIndexes)) {
            EXPECT_TRUE(std::ranges::any_of(known, [&](const data::SchemaEntry& e) {
                return e.sql == sql.toString();
            })) << sql.toString().toStdString();
        }
    }
    // The current indexes end with je, the column the version-5 form lacked.
    EXPECT_EQ(current, (QStringList{"CREATE INDEX sw_djb_fkdw ON sw_djb (fkdw, jdph, kprq, je)",
                                    "CREATE INDEX sw_djb_fkdwpyzjh ON sw_djb (fkdwpyzjh, jdph, "
                                    "kprq, je)"}));
    Tdbhouse house;
    house.openConnection(path, key);
    QStringList upgraded;
    for (Tdbhouse::Rows rows = house.read(payerIndexes); rows.next();)
        upgraded << rows.value("sql").toString();
    // After opening, both indexes carry je, exactly as in a new database.
    EXPECT_EQ(upgraded, current);
    // The invoice inserted before the upgrade is still counted.
    EXPECT_EQ(house.count(sql::kInvoiceSpan), 1);
}

// A database as version 6 left it: no tables of the numbered forms, the invoices not indexed by
// code and number. Opened, it gets them in one upgrade, its rows kept; what it was is ours.
TEST(Schema, VersionSixDatabaseGetsTheFormTablesWithItsRowsKept) {
    TempProgram program;
    const QString path = program.file(QStringLiteral("kbwDemo.mdb"));
    const QString key = QString::fromLatin1(kDeliveredKey);
    data::createDeliveredDatabase(path, key);
    {
        RawConnection raw(path);
        // Brings the file to version 6: four tables and the code-and-number index dropped, plus
        // one invoice with code '011' and number '0007'.
        for (const char* statement : {
                 "DROP TABLE fp_lyb",
                 "DROP TABLE fp_zfb",
                 "DROP TABLE fp_dyrz",
                 "DROP TABLE sw_djb_sc",
                 "DROP INDEX sw_djb_fpdm",
                 "INSERT INTO sw_djb (jdph, fpdm, fphm, je) VALUES ('011', '011', '0007', 12.5)",
                 "PRAGMA user_version = 6",
             })
            raw.exec(QString::fromUtf8(statement));
    }
    Tdbhouse house;
    house.openConnection(path, key);
    // Every sqlite_master entry is read with its type, name, table and SQL, so a leftover or
    // missing entry fails the comparison.
    std::vector<data::SchemaEntry> entries;
    for (Tdbhouse::Rows rows = house.read(QStringLiteral("SELECT * FROM sqlite_master"));
         rows.next();)
        entries.push_back({rows.value("type").toString(), rows.value("name").toString(),
                           rows.value("tbl_name").toString(), rows.value("sql").toString()});
    // Sorts a copy by name, so the order sqlite_master returns entries in does not matter.
    const auto byName = [](std::vector<data::SchemaEntry> list) {
        std::ranges::sort(list, {}, &data::SchemaEntry::name);
        return list;
    };
    EXPECT_EQ(byName(entries), byName(data::currentSchemaEntries()));
    Tdbhouse::Rows version = house.read(QStringLiteral("PRAGMA user_version"));
    ASSERT_TRUE(version.next());
    // Here the expected version is the literal 7, where the other tests use
    // currentSchemaVersion().
    EXPECT_EQ(version.value("user_version").toInt(), 7);
    EXPECT_EQ(house.count(sql::kInvoiceSpan), 1);
    // Looks the invoice up by code '011' and number '0007'. An amount of 12.5 shows the row found
    // is the one inserted before the upgrade.
    Tdbhouse::Rows holder =
        house.read(sql::kInvoiceHoldingNumber, {{":fpdm", "011"}, {":fphm", "0007"}, {":iid", 0}});
    ASSERT_TRUE(holder.next());
    EXPECT_EQ(holder.value("je").toDouble(), 12.5);
}
