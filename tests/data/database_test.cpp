#include "data/errors.h"
#include "data/login.h"
#include "data/passwords.h"
#include "data/schema.h"
#include "data/statements.h"

#include "support/test_database.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray{};
}
} // namespace

TEST(Database, DeliveredDatabaseIsEncryptedAndHoldsTheSuperUserWithAHashedPassword) {
    TestDatabase db;
    EXPECT_FALSE(readFile(db.path()).startsWith("SQLite format 3"));
    EXPECT_EQ(db.house.democnn.tables(), (QStringList{"sqlite_sequence", "sw_djb", "sw_djbdy",
                                                      "sw_dwmcb", "sw_jyxmb", "zgxxb"}));
    const auto operators = db.rows(sql::text(sql::kOperatorsByIid));
    ASSERT_EQ(operators.size(), 1u);
    EXPECT_EQ(operators[0]["py"].toString(), QStringLiteral("005"));
    EXPECT_TRUE(operators[0]["mm"].toString().startsWith(QStringLiteral("$argon2id$")));
    for (const char* table : {"zgxxb", "sw_dwmcb", "sw_jyxmb", "sw_djb"}) {
        EXPECT_EQ(db.rows(QStringLiteral("select * from %1").arg(QLatin1String(table))).size(),
                  std::string(table) == "zgxxb" ? 1u : 0u);
    }
    EXPECT_THROW(data::createDeliveredDatabase(db.path(), QStringLiteral("x")), data::OpenError);
}

TEST(Database, OpenFailuresLeaveTheFileUntouched) {
    TestDatabase db;
    const QByteArray before = readFile(db.path());
    Tdbhouse other;
    EXPECT_THROW(other.openConnection(db.path(), QStringLiteral("wrong key")), data::OpenError);
    EXPECT_FALSE(other.connected());
    EXPECT_THROW(
        other.openConnection(db.program.file("missing.mdb"), QString::fromLatin1(kDeliveredKey)),
        data::OpenError);
    EXPECT_FALSE(QFile::exists(db.program.file("missing.mdb")));
    EXPECT_EQ(readFile(db.path()), before);

    const QString plain = db.program.file("plain.mdb");
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3000, 'x'));
    f.close();
    EXPECT_THROW(other.openConnection(plain, QString::fromLatin1(kDeliveredKey)), data::OpenError);
    EXPECT_EQ(readFile(plain), QByteArray(3000, 'x'));
}

TEST(Database, OperatorPasswordIsVerifiedAgainstItsHash) {
    TestDatabase db;
    db.exec(QString::fromUtf8(sql::kInsertOperator[0]), {{":py", QStringLiteral("007")},
                                                         {":zgxm", QStringLiteral("张三")},
                                                         {":bz", QStringLiteral("收款员")},
                                                         {":mm", data::hashPassword(QString())}});
    db.exec(QString::fromUtf8(sql::kInsertOperator[0]), {{":py", QStringLiteral("plain")},
                                                         {":zgxm", QStringLiteral("李四")},
                                                         {":bz", QString()},
                                                         {":mm", QStringLiteral("1")}});
    struct Case {
        const char* number;
        const char* password;
        bool ok;
    };
    const Case cases[] = {
        {"005", "1", true},   {"005", "2", false}, {"005", "", false},    {"006", "1", false},
        {"007", "", true},    {"007", "1", false}, {"plain", "1", false}, // a stored clear text
                                                                          // matches nothing
        {" 005", "1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(data::operatorPasswordMatches(db.house, QString::fromUtf8(c.number),
                                                QString::fromUtf8(c.password)),
                  c.ok)
            << c.number << '/' << c.password;
    }
}
