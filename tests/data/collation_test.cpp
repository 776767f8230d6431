/*
 * Checks the PINYIN collation: payer, item and operator lists read through Tdbhouse must come in
 * pinyin order, with equal names in insertion order. A raw SQLCipher handle must register the
 * collation through data::registerCollations before it can write a collated table or check it.
 * names() collects one column of a statement's rows in the order returned.
 */
#include "data/collations.h"
#include "data/sqlite_api.h"
#include "data/statements.h"

#include "support/test_database.h"

#include <gtest/gtest.h>
#include <string>

namespace {

QStringList names(TestDatabase& db, sql::Statement statement, const char* column) {
    QStringList values;
    for (Tdbhouse::Rows rows = db.house.read(statement); rows.next();)
        values << rows.value(QLatin1String(column)).toString();
    return values;
}

} // namespace

// Chinese names by their reading, as a Chinese office sorts them; Latin names and figures
// before them in their usual order; equal names in the order they were added.
TEST(Collation, ListsOfNamesComeInPinyinOrder) {
    TestDatabase db;
    // Includes a repeated name and both cases of one Latin name, to pin down the order of ties and
    // of letter case.
    for (const char* name : {"上海华联", "中华书局", "北京新华", "南京电子", "ACME", "acme",
                             "3M中国", "阿里巴巴", "重庆火锅", "长沙宾馆", "北京新华"}) {
        db.exec(QString::fromUtf8(sql::kInsertPayer[0]),
                {{":dwmc", QString::fromUtf8(name)}, {":pyzjh", QString()}});
    }
    EXPECT_EQ(names(db, sql::kPayersByName, "dwmc"),
              (QStringList{"3M中国", "ACME", "acme", "阿里巴巴", "北京新华", "北京新华", "南京电子",
                           "上海华联", "长沙宾馆", "中华书局", "重庆火锅"}));
    QStringList keys;
    for (Tdbhouse::Rows rows = db.house.read(sql::kPayersByName); rows.next();)
        keys << rows.value("iid").toString();
    // Payers start empty, so iid follows insertion. The two equal names, at positions 4 and 5, are
    // the 3rd and 11th inserted, so keeping insertion order gives "3" then "11".
    EXPECT_EQ(keys.mid(4, 2), (QStringList{"3", "11"}));

    for (const char* item : {"交通运输费", "会议室租赁", "办公用品", "餐费"})
        db.exec(QString::fromUtf8(sql::kInsertItem[0]),
                {{":jyxm", QString::fromUtf8(item)}, {":gg", QString()}, {":dw", QString()}});
    EXPECT_EQ(names(db, sql::kItemsByName, "jyxm"),
              (QStringList{"办公用品", "餐费", "会议室租赁", "交通运输费"}));

    // Two operators are added to the delivered one, and its name is expected to fall between
    // theirs.
    for (const auto& [name, number] : {std::pair{"张三", "101"}, {"李四", "102"}})
        db.exec(QString::fromUtf8(sql::kInsertOperator[0]), {{":py", QString::fromUtf8(number)},
                                                             {":zgxm", QString::fromUtf8(name)},
                                                             {":bz", QString()},
                                                             {":mm", QString()}});
    EXPECT_EQ(names(db, sql::kOperatorsByName, "zgxm"),
              (QStringList{"李四", "系统管理员", "张三"}));
}

// A connection of ours on a raw handle, as backups and checks open one: the lists and their
// check need the collation, which one call registers.
TEST(Collation, ARawHandleWritesAndChecksTheListsOnceItHasRegisteredThem) {
    TestDatabase db;
    // The test's own connection is closed so the raw handle opens the file alone.
    db.house.closeConnection();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.path().toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    const std::string key = kDeliveredKey;
    sqlite3_key(raw, key.data(), static_cast<int>(key.size()));
    // Returns SQLite's error text, or an empty string on success, so a failed assertion shows the
    // message.
    const auto run = [&](const char* statement) {
        const int code = sqlite3_exec(raw, statement, nullptr, nullptr, nullptr);
        return code == SQLITE_OK ? std::string() : std::string(sqlite3_errmsg(raw));
    };
    // SQLCipher decrypts only with the page size, key-derivation iterations and algorithms the
    // file was written with.
    ASSERT_EQ(run("PRAGMA cipher_page_size = 4096; PRAGMA kdf_iter = 64000;"
                  "PRAGMA cipher_hmac_algorithm = HMAC_SHA1;"
                  "PRAGMA cipher_kdf_algorithm = PBKDF2_HMAC_SHA1;"),
              "");
    const char* insert = "INSERT INTO sw_dwmcb (dwmc, pyzjh) VALUES ('北京', 'bj')";
    // Before registration, writing a collated column fails with SQLite's no-such-collation error.
    EXPECT_EQ(run(insert), "no such collation sequence: PINYIN");
    ASSERT_EQ(data::registerCollations(raw), SQLITE_OK);
    EXPECT_EQ(run(insert), "");
    EXPECT_EQ(run("PRAGMA integrity_check"), "");
    sqlite3_close(raw);
}
