#include "data/dbhouse.h"
#include "data/statements.h"

#include "support/test_database.h"

#include <gtest/gtest.h>
#include <stdexcept>

// A count run while another statement's rows are being read leaves that read alone.
TEST(DataModule, StatementsNestWithoutDisturbingEachOther) {
    TestDatabase db;
    for (const char* number : {"006", "007", "008"}) {
        db.house.execute(sql::kInsertOperator,
                         {{":py", number}, {":zgxm", "张三"}, {":bz", ""}, {":mm", "x"}});
    }
    QStringList seen;
    for (Tdbhouse::Rows rows = db.house.read(sql::kOperatorsByIid); rows.next();) {
        const QString number = rows.value("py").toString();
        EXPECT_EQ(db.house.count(sql::kCountOperatorsByNumber, {{":py", number}}), 1);
        seen << number;
    }
    EXPECT_EQ(seen, (QStringList{"005", "006", "007", "008"}));

    // The same statement again while it is being read is a mistake of the caller's.
    {
        Tdbhouse::Rows rows = db.house.read(sql::kOperatorsByIid);
        ASSERT_TRUE(rows.next());
        EXPECT_THROW(db.house.read(sql::kOperatorsByIid), std::logic_error);
        EXPECT_EQ(rows.value("py").toString(), QStringLiteral("005"));
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.value("py").toString(), QStringLiteral("006"));
    }
    // Once the reader is gone, the statement runs again from its start.
    Tdbhouse::Rows again = db.house.read(sql::kOperatorsByIid);
    ASSERT_TRUE(again.next());
    EXPECT_EQ(again.value("py").toString(), QStringLiteral("005"));
}
