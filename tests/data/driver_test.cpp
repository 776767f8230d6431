#include "data/errors.h"
#include "data/statements.h"

#include "support/test_database.h"

#include <QDate>
#include <QSqlRecord>
#include <gtest/gtest.h>

TEST(Driver, ValuesRoundTripWithTheirTypes) {
    TestDatabase db;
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
    EXPECT_EQ(row["sl1"].toDouble(), 3.0);
    EXPECT_EQ(row["sl1"].typeId(), QMetaType::Double); // REAL column
    EXPECT_EQ(row["kprq"].toString(), QStringLiteral("2026-02-28"));
    EXPECT_TRUE(row["skm"].isNull());
    EXPECT_TRUE(row["dj1"].isNull()); // left out of the insert
    EXPECT_EQ(row["iid"].toLongLong(), 1);
}

TEST(Driver, AutonumberNeverReusesAndLastInsertIdIsGiven) {
    TestDatabase db;
    QSqlQuery q(db.house.democnn);
    for (int expected : {1, 2}) {
        db.house.run(q, sql::kInsertPayer,
                     {{":dwmc", QStringLiteral("甲")}, {":pyzjh", QStringLiteral("J")}});
        EXPECT_EQ(q.lastInsertId().toLongLong(), expected);
    }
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
    const Case cases[] = {{"ab", 2}, {"AB", 2}, {"abc", 1}, {"", 4}, {"公司", 0}, {"50", 1}};
    for (const Case& c : cases) {
        db.house.show(db.house.qdc, sql::kPayersNameLike,
                      {{":dwmc", QString::fromUtf8(c.typed) + '%'}});
        EXPECT_EQ(db.house.qdc.rowCount(), c.matches) << c.typed;
    }
}

TEST(Driver, RefusedStatementCarriesTheEngineMessage) {
    TestDatabase db;
    try {
        db.exec(QStringLiteral("select nosuch from sw_djb"));
        FAIL();
    } catch (const data::StatementError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("no such column: nosuch"));
    }
}

TEST(Driver, TransactionRollsBackUnlessCommitted) {
    TestDatabase db;
    try {
        Tdbhouse::Transaction t(db.house);
        db.exec(QString::fromUtf8(sql::kInsertItem[0]),
                {{":jyxm", QStringLiteral("餐费")}, {":gg", QString()}, {":dw", QString()}});
        db.exec(QStringLiteral("insert into nosuch values(1)"));
        t.commit();
    } catch (const data::StatementError&) {
    }
    EXPECT_EQ(db.house.count(sql::kCountItemsByName, {{":jyxm", QStringLiteral("餐费")}}), 0);
    {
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
        for (int i = 0; i < 600; ++i)
            db.exec(QString::fromUtf8(sql::kInsertPayer[0]),
                    {{":dwmc", QStringLiteral("单位%1").arg(i, 3, 10, QLatin1Char('0'))},
                     {":pyzjh", QStringLiteral("DW")}});
        t.commit();
    }
    db.house.show(db.house.qdw, sql::kPayersByIid);
    while (db.house.qdw.canFetchMore())
        db.house.qdw.fetchMore();
    ASSERT_EQ(db.house.qdw.rowCount(), 600);
    const int nameColumn = db.house.qdw.record().indexOf(QStringLiteral("dwmc"));
    EXPECT_EQ(db.house.qdw.index(599, nameColumn).data().toString(), QStringLiteral("单位599"));
    EXPECT_EQ(db.house.qdw.index(0, nameColumn).data().toString(), QStringLiteral("单位000"));
}
