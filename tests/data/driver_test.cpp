/*
 * Exercises the file database driver through TestDatabase and its Tdbhouse. It covers values read
 * back with their types, autonumbering, prefix LIKE matching, refused statements and bindings,
 * rollback unless committed, grids over many rows, Chinese explanations of engine error codes and
 * the compensated sum(). Each test builds its own TestDatabase and uses db.exec and db.rows for
 * plain SQL, or the house's run, execute, count and show for the statements in data/statements.h.
 * A refusal reaches the test as data::StatementError, whose message is the text meant for the
 * user.
 */
#include "data/errors.h"
#include "data/statements.h"
#include "platform/numbers.h"

#include "support/test_database.h"

#include <QDate>
#include <QSqlError>
#include <QSqlRecord>
#include <gtest/gtest.h>

TEST(Driver, ValuesRoundTripWithTheirTypes) {
    TestDatabase db;
    // A null QString is bound as empty text, while a QVariant holding no value is bound as SQL
    // NULL; the reads below tell the two apart through isNull.
    db.exec(QStringLiteral("insert into sw_djb(jdph,fkdw,je,sl1,kprq,skm) "
                           "values(:jdph,:fkdw,:je,:sl1,:kprq,:skm)"),
            {{":jdph", QString()},                       // empty text
             {":fkdw", QStringLiteral("王记'食品\"店")}, // quotes pass as data
             {":je", 12.346},
             {":sl1", 3},
             {":kprq", QDate(2026, 2, 28)},
             {":skm", QVariant(QMetaType(QMetaType::QString))}}); // no value at all
    const auto rows = db.rows(QStringLiteral("select * from sw_djb"));
    ASSERT_EQ(rows.size(), 1u);
    const QVariantMap& row = rows.front();
    EXPECT_EQ(row["jdph"].toString(), QString());
    EXPECT_FALSE(row["jdph"].isNull());
    EXPECT_EQ(row["fkdw"].toString(), QStringLiteral("王记'食品\"店"));
    EXPECT_EQ(row["je"].toDouble(), 12.346);
    EXPECT_EQ(row["je"].typeId(), QMetaType::Double);
    // The integer 3 bound here comes back as the double 3.0, the column's type rather than the
    // bound one.
    EXPECT_EQ(row["sl1"].toDouble(), 3.0);
    EXPECT_EQ(row["sl1"].typeId(), QMetaType::Double); // REAL column
    // A QDate is stored and read back as ISO text, not as a QDate.
    EXPECT_EQ(row["kprq"].toString(), QStringLiteral("2026-02-28"));
    EXPECT_TRUE(row["skm"].isNull());
    EXPECT_TRUE(row["dj1"].isNull()); // left out of the insert
    // iid is filled in by the table itself, and the first row gets 1.
    EXPECT_EQ(row["iid"].toLongLong(), 1);
}

TEST(Driver, AutonumberNeverReusesAndLastInsertIdIsGiven) {
    TestDatabase db;
    QSqlQuery q(db.house.democnn);
    for (int expected : {1, 2}) {
        // run binds and executes on the caller's query q, so q.lastInsertId reports the id of the
        // row just added.
        db.house.run(q, sql::kInsertPayer,
                     {{":dwmc", QStringLiteral("甲")}, {":pyzjh", QStringLiteral("J")}});
        EXPECT_EQ(q.lastInsertId().toLongLong(), expected);
    }
    // Ids 1 and 2 were given; deleting 2 must not let the next insert take it again, so the next
    // id is 3.
    db.exec(QStringLiteral("delete from sw_dwmcb where iid=2"));
    db.house.run(q, sql::kInsertPayer,
                 {{":dwmc", QStringLiteral("乙")}, {":pyzjh", QStringLiteral("Y")}});
    EXPECT_EQ(q.lastInsertId().toLongLong(), 3);
}

TEST(Driver, LikePrefixIgnoresLatinCaseAndEmptyPatternMatchesAll) {
    TestDatabase db;
    for (const char* name : {"ABC公司", "abd商行", "xyz", "50%折扣"})
        db.exec(QString::fromUtf8(sql::kInsertPayer[0]),
                {{":dwmc", QString::fromUtf8(name)}, {":pyzjh", QString()}});
    struct Case {
        const char* typed;
        long long matches;
    };
    // Each typed prefix gets a trailing % below: "ab%" and "AB%" match both ABC公司 and abd商行,
    // "abc%" only the first, "%" all four rows, "公司%" none because that text is not at the start,
    // and "50%" the one row starting with 50.
    const Case cases[] = {{"ab", 2}, {"AB", 2}, {"abc", 1}, {"", 4}, {"公司", 0}, {"50", 1}};
    for (const Case& c : cases) {
        // show fills the model qdc with the statement's result, whose rowCount each case checks.
        db.house.show(db.house.qdc, sql::kPayersNameLike,
                      {{":dwmc", QString::fromUtf8(c.typed) + '%'}});
        EXPECT_EQ(db.house.qdc.rowCount(), c.matches) << c.typed;
    }
}

TEST(Driver, RefusedStatementCarriesTheEngineMessage) {
    TestDatabase db;
    try {
        db.exec(QStringLiteral("select nosuch from sw_djb"));
        // Reaching this line means the engine accepted the statement.
        FAIL();
    } catch (const data::StatementError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("no such column: nosuch"));
    }
}

TEST(Driver, TransactionRollsBackUnlessCommitted) {
    TestDatabase db;
    try {
        // The failing insert throws before commit, so leaving the try block destroys t uncommitted
        // and the 餐费 insert is undone, giving a count of 0.
        Tdbhouse::Transaction t(db.house);
        db.exec(QString::fromUtf8(sql::kInsertItem[0]),
                {{":jyxm", QStringLiteral("餐费")}, {":gg", QString()}, {":dw", QString()}});
        db.exec(QStringLiteral("insert into nosuch values(1)"));
        t.commit();
    } catch (const data::StatementError&) {
    }
    EXPECT_EQ(db.house.count(sql::kCountItemsByName, {{":jyxm", QStringLiteral("餐费")}}), 0);
    {
        // The same insert with commit reached stays, giving a count of 1.
        Tdbhouse::Transaction t(db.house);
        db.exec(QString::fromUtf8(sql::kInsertItem[0]),
                {{":jyxm", QStringLiteral("餐费")}, {":gg", QString()}, {":dw", QString()}});
        t.commit();
    }
    EXPECT_EQ(db.house.count(sql::kCountItemsByName, {{":jyxm", QStringLiteral("餐费")}}), 1);
}

TEST(Driver, GridsMoveBackAndForthOverManyRows) {
    TestDatabase db;
    {
        Tdbhouse::Transaction t(db.house);
        // Names run from 单位000 to 单位599, the number padded to three digits, all inside one
        // transaction.
        for (int i = 0; i < 600; ++i)
            db.exec(QString::fromUtf8(sql::kInsertPayer[0]),
                    {{":dwmc", QStringLiteral("单位%1").arg(i, 3, 10, QLatin1Char('0'))},
                     {":pyzjh", QStringLiteral("DW")}});
        t.commit();
    }
    db.house.show(db.house.qdw, sql::kPayersByIid);
    // The model loads rows in batches, so rowCount counts only fetched rows until canFetchMore
    // turns false.
    while (db.house.qdw.canFetchMore())
        db.house.qdw.fetchMore();
    ASSERT_EQ(db.house.qdw.rowCount(), 600);
    const int nameColumn = db.house.qdw.record().indexOf(QStringLiteral("dwmc"));
    // Reading the last row and then the first makes the grid move back over the whole result.
    EXPECT_EQ(db.house.qdw.index(599, nameColumn).data().toString(), QStringLiteral("单位599"));
    EXPECT_EQ(db.house.qdw.index(0, nameColumn).data().toString(), QStringLiteral("单位000"));
}

TEST(Driver, EveryParameterIsBoundByNameAndEveryNameIsAParameter) {
    TestDatabase db;
    const QString insert = QString::fromUtf8(sql::kInsertPayer[0]); // :dwmc, :pyzjh
    struct Case {
        Bindings bindings;
        const char* message;
    };
    // An extra name, a missing name, a misspelled name and no bindings at all; each message names
    // the parameter at fault.
    const Case cases[] = {
        {{{":dwmc", "甲"}, {":pyzjh", "J"}, {":fkdw", "x"}}, "参数 :fkdw 在语句中不存在"},
        {{{":dwmc", "甲"}}, "参数 :pyzjh 没有绑定值"},
        {{{":dwmc", "甲"}, {":pyzj", "J"}}, "参数 :pyzj 在语句中不存在"},
        {{}, "参数 :dwmc 没有绑定值"},
    };
    for (const Case& c : cases) {
        try {
            db.exec(insert, c.bindings);
            ADD_FAILURE() << c.message;
        } catch (const data::StatementError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
    // No refused execution left a row behind.
    EXPECT_TRUE(db.rows(QStringLiteral("select * from sw_dwmcb")).empty());

    // A value serves one execution: running the statement again binds it again.
    QSqlQuery q(db.house.democnn);
    db.house.run(q, insert, {{":dwmc", "甲"}, {":pyzjh", "J"}});
    // q still holds the prepared statement, but its values served the run above, so a bare exec is
    // refused with :dwmc unbound and adds no second row.
    EXPECT_FALSE(q.exec());
    EXPECT_EQ(q.lastError().databaseText(), QStringLiteral("参数 :dwmc 没有绑定值"));
    EXPECT_EQ(db.rows(QStringLiteral("select * from sw_dwmcb")).size(), 1u);
}

TEST(Driver, EngineFailuresAUserCanMeetAreExplainedInChinese) {
    struct Case {
        int code;
        const char* message;
    };
    // Explained codes get the engine's text in parentheses after the explanation; 5 and 6 share
    // one message, as do 11 and 26, and 1 and 19 give the engine text alone. The extended code
    // built from 10 with 13 shifted above its low byte gets the read/write message, not the
    // full-disk one that 13 alone gets.
    const Case cases[] = {
        {8, "数据库文件是只读的，无法保存数据（engine text）"},
        {5, "数据库正被其他程序占用，请稍后再试（engine text）"},
        {6, "数据库正被其他程序占用，请稍后再试（engine text）"},
        {13, "磁盘已满，数据无法写入数据库（engine text）"},
        {10 | (13 << 8), "读写数据库文件时出错（engine text）"}, // an extended I/O code
        {11, "数据库文件已损坏，或不是本程序的数据库（engine text）"},
        {26, "数据库文件已损坏，或不是本程序的数据库（engine text）"},
        {14, "无法打开数据库文件或其所在的文件夹（engine text）"},
        {1, "engine text"},
        {19, "engine text"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(data::describeEngineError(c.code, QStringLiteral("engine text")),
                  QString::fromUtf8(c.message))
            << c.code;
    }
    // Through a statement: a full disk, as the engine reports it.
    TestDatabase db;
    // Capping the database at one page makes inserts of 200-character names fill it within the
    // hundred tries, so the engine reports a full database.
    db.exec(QStringLiteral("PRAGMA max_page_count = 1"));
    try {
        // t is destroyed uncommitted while the error unwinds.
        Tdbhouse::Transaction t(db.house);
        for (int i = 0; i < 100; ++i)
            db.house.execute(sql::kInsertPayer, {{":dwmc", QString(200, u'满')}, {":pyzjh", "M"}});
        ADD_FAILURE() << "a database of one page took every row";
    } catch (const data::StatementError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("磁盘已满，数据无法写入数据库（database or disk is full）"));
    }
}

// sum() adds figures with compensation: ten times 0.1 is 1 and a million amounts of cents total
// to the cent; integers stay exact integers, an empty set or only NULLs give NULL, and integers
// beyond 64 bits are refused as the engine's own sum() refuses them.
TEST(Driver, SumTotalsFiguresToTheCentAndKeepsTheEnginesRules) {
    TestDatabase db;
    // Wraps the given rows as a subquery with column v and returns s from the single result row.
    auto sum = [&](const QString& values) {
        return db.rows(QStringLiteral("select sum(v) as s from (%1)").arg(values))[0]["s"];
    };
    const QString tenths =
        QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<10) "
                       "select 0.1 as v from n");
    EXPECT_EQ(sum(tenths).toDouble(), 1.0);
    // Each of the million values is 1234.56 plus (i % 997) cents, between 1234.56 and 1244.52, so
    // the exact total has whole cents.
    const QString cents = QStringLiteral(
        "with recursive n(i) as (select 1 union all select i+1 from n where i<1000000) "
        "select (i % 997) / 100.0 + 1234.56 as v from n");
    // A plain running sum gives 1239539955.630063.
    EXPECT_EQ(platform::numberText(sum(cents).toDouble()), QStringLiteral("1239539955.63"));
    // Integer inputs keep an integer result: 2 and 3 sum to the LongLong 5.
    EXPECT_EQ(sum(QStringLiteral("select 2 as v union all select 3")).typeId(),
              QMetaType::LongLong);
    EXPECT_EQ(sum(QStringLiteral("select 2 as v union all select 3")).toLongLong(), 5);
    // Only NULLs, or no rows at all as with where 0, give NULL rather than 0.
    EXPECT_TRUE(sum(QStringLiteral("select null as v union all select null")).isNull());
    EXPECT_TRUE(sum(QStringLiteral("select 1 as v where 0")).isNull());
    // '1.5' counts as 1.5 and 'x' as 0, so with 1 the total is 2.5.
    EXPECT_EQ(
        sum(QStringLiteral("select '1.5' as v union all select 'x' union all select 1")).toDouble(),
        2.5);
    // The largest 64-bit integer plus 1 overflows, and the refusal reaches the caller as
    // StatementError.
    EXPECT_THROW(sum(QStringLiteral("select 9223372036854775807 as v union all select 1")),
                 data::StatementError);
}
