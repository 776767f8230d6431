/*
 * Checks BitBtn4Click, the save of the entry tab, against the rows it writes to sw_djb, sw_dwmcb
 * and sw_jyxmb. The tests cover a new invoice with every column, the required fields, and an edit
 * that updates its row or inserts a new row once the old one is gone. They also cover payers and
 * items joining their lists once, a failing write that leaves nothing, figures and dates that
 * cannot be read, and names that differ only in Latin case.
 */
#include "reference/pinyin.h"

#include "entry_fixture.h"

#include <gtest/gtest.h>

namespace {
// All invoice rows in iid order, so a test can take the first saved invoice by index.
std::vector<QVariantMap> invoices(EntryFixture& f) {
    return f.db.rows(QStringLiteral("select * from sw_djb order by iid"));
}
} // namespace

TEST(SaveInvoice, NewInvoiceIsStoredWithEveryColumnAndTheTabIsReset) {
    EntryFixture f;
    f.fill();
    // lines[2] gets only a quantity and lines[0] only a model, which shows that each line's
    // columns are stored on their own.
    f.tab.lines[2].qty->setText(QStringLiteral("3"));
    f.tab.lines[0].model->setText(QStringLiteral("份"));
    // The typed total is stored as je, and its capitals round to the fen: 叁角伍分.
    f.tab.Edit45->setText(QStringLiteral("12.346")); // typed over the sum
    f.tab.BitBtn4Click();
    EXPECT_TRUE(f.prompt->texts().isEmpty()) << f.prompt->texts().join('|').toStdString();
    const auto rows = invoices(f);
    ASSERT_EQ(rows.size(), 1u);
    const QVariantMap& r = rows[0];
    // fpdm and jdph both come from Edit1, and fphm and fphmr both from Edit48. fkdwpyzjh holds the
    // initials of the payer, lines left empty store 0 in their figures, and fkfs holds 现金 though
    // fill never types it.
    const std::pair<const char*, QVariant> expected[] = {
        {"jdph", QStringLiteral("144031900111")},
        {"fpdm", QStringLiteral("144031900111")},
        {"jqbm", QStringLiteral("1")},
        {"skdw", QStringLiteral("平安餐饮店")},
        {"swdjh", QStringLiteral("福田区税务局")},
        {"kprq", QStringLiteral("2026-12-01")},
        {"sky", QStringLiteral("系统管理员")},
        {"fwxm", QString()},
        {"je", 12.346},
        {"jedx", QStringLiteral("壹拾贰圆叁角伍分")},
        {"skm", QString()},
        {"fkdw", QStringLiteral("深圳市华强电子有限公司")},
        {"fkdwpyzjh", QStringLiteral("szshqdzyxgs")},
        {"pm1", QStringLiteral("餐费")},
        {"gg1", QStringLiteral("份")},
        {"dw1", QString()},
        {"sl1", 0.0},
        {"dj1", 0.0},
        {"je1", 120.5},
        {"pm2", QStringLiteral("酒水")},
        {"je2", 36.0},
        {"sl3", 3.0},
        {"je4", 0.0},
        {"fphm", QStringLiteral("00012345")},
        {"fphmr", QStringLiteral("00012345")},
        {"fkfbh", QStringLiteral("91440300MA5F")},
        {"skfbh", QStringLiteral("92440300L123")},
        {"fkfs", QStringLiteral("现金")},
        {"hylb", QStringLiteral("餐饮业")},
    };
    for (const auto& [column, value] : expected)
        EXPECT_EQ(r[column], value) << column;
    // 44 columns in all, so a column added to or lost from the row shows here.
    EXPECT_EQ(r.size(), 44);

    // The tab holds a new invoice with the defaults of the saved one.
    EXPECT_EQ(f.tab.editiid->text(), QStringLiteral("0"));
    EXPECT_EQ(f.tab.Edit1->text(), QStringLiteral("144031900111"));
    EXPECT_EQ(f.tab.Edit3->text(), QStringLiteral("平安餐饮店"));
    EXPECT_EQ(f.tab.ComboBox11->currentText(), QStringLiteral("系统管理员"));
    EXPECT_EQ(f.tab.Edit50->text(), QStringLiteral("92440300L123"));
    EXPECT_TRUE(f.tab.Edit6->text().isEmpty());
    EXPECT_TRUE(f.tab.Edit57->text().isEmpty());
    EXPECT_TRUE(f.tab.Edit45->text().isEmpty());
    // The trade and the machine code are remembered in the globals once the save has gone through.
    EXPECT_EQ(f.global.str_hylb, QStringLiteral("餐饮业"));
    EXPECT_EQ(f.global.str_jqbm, QStringLiteral("1"));

    // A second click stops at the emptied total.
    f.tab.BitBtn4Click();
    EXPECT_EQ(f.prompt->texts(), QStringList{QStringLiteral("金额不能为空！")});
    EXPECT_EQ(invoices(f).size(), 1u);
}

TEST(SaveInvoice, RequiredFieldsAreCheckedInOrderAndStopBeforeAnyChange) {
    struct Case {
        const char* emptied;
        const char* message;
    };
    // Each case empties one field of a filled invoice. Only that field's message may appear, with
    // no row stored, no invoice code remembered and Edit2 still 1.
    const Case cases[] = {
        {"Edit1", "机打票号不能为空！"},    {"Edit3", "收款单位不能为空！"},
        {"Edit4", "税务登记号不能为空！"},  {"Edit5", "开票日期 不能为空！"},
        {"ComboBox11", "收款员不能为空！"}, {"Edit45", "金额不能为空！"},
    };
    for (const Case& c : cases) {
        EntryFixture f;
        f.fill();
        if (QString::fromLatin1(c.emptied) == QLatin1String("ComboBox11"))
            f.tab.ComboBox11->setEditText(QString());
        else
            f.tab.findChild<QLineEdit*>(QString::fromLatin1(c.emptied))->clear();
        f.tab.BitBtn4Click();
        EXPECT_EQ(f.prompt->texts(), QStringList{QString::fromUtf8(c.message)}) << c.emptied;
        EXPECT_TRUE(invoices(f).empty());
        EXPECT_TRUE(f.global.strfpdm.isEmpty());
        EXPECT_EQ(f.tab.Edit2->text(), QStringLiteral("1"));
    }
    EntryFixture blanks; // a text of blanks is filled in
    blanks.fill();
    // A blank is not an empty text for this check, so the save goes through.
    blanks.tab.Edit4->setText(QStringLiteral(" "));
    blanks.tab.BitBtn4Click();
    EXPECT_EQ(invoices(blanks).size(), 1u);
}

TEST(SaveInvoice, EditedInvoiceUpdatesItsRowOrComesBackWhenDeleted) {
    EntryFixture f;
    f.fill();
    f.tab.BitBtn4Click();
    // The new row's iid; placed in editiid, it makes the next save an edit of that row.
    const long long iid = invoices(f)[0]["iid"].toLongLong();

    f.fill();
    f.tab.editiid->setText(QString::number(iid));
    f.tab.Edit6->setText(QStringLiteral("改过的付款方"));
    f.tab.BitBtn4Click();
    auto rows = invoices(f);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["iid"].toLongLong(), iid);
    EXPECT_EQ(rows[0]["fkdw"].toString(), QStringLiteral("改过的付款方"));

    // With the row deleted, saving under the old iid inserts a fresh row, which gets a new iid.
    f.db.exec(QStringLiteral("delete from sw_djb"));
    f.fill();
    f.tab.editiid->setText(QString::number(iid));
    f.tab.BitBtn4Click();
    rows = invoices(f);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0]["iid"].toLongLong(), iid);
}

TEST(SaveInvoice, PayersAndItemsJoinTheirListsOnce) {
    EntryFixture f;
    // Two rounds with the same names: the second round must add no payer or item already listed.
    for (int round = 0; round < 2; ++round) {
        f.fill();
        f.tab.Edit6->clear();                                 // the empty payer
        f.tab.lines[2].name->setText(QStringLiteral("餐费")); // the same name twice
        f.tab.lines[3].name->setText(QStringLiteral("Wi-Fi 服务"));
        f.tab.lines[3].model->setText(QStringLiteral("月"));
        f.tab.Edit48->setText(QStringLiteral("0001234%1").arg(round)); // each its own form
        f.tab.BitBtn4Click();
    }
    // A third save of the full invoice adds its payer, which was empty in both rounds.
    f.fill();
    f.tab.BitBtn4Click();
    EXPECT_EQ(invoices(f).size(), 3u);
    const auto payers =
        f.db.rows(QStringLiteral("select dwmc,pyzjh,bh from sw_dwmcb order by iid"));
    // The empty payer is listed once, and the named payer comes with its initials and number.
    ASSERT_EQ(payers.size(), 2u);
    EXPECT_EQ(payers[0]["dwmc"].toString(), QString());
    EXPECT_EQ(payers[1]["dwmc"].toString(), QStringLiteral("深圳市华强电子有限公司"));
    EXPECT_EQ(payers[1]["pyzjh"].toString(), QStringLiteral("szshqdzyxgs"));
    EXPECT_EQ(payers[1]["bh"].toString(), QStringLiteral("91440300MA5F"));
    const auto items = f.db.rows(QStringLiteral("select jyxm,pyzjh,gg from sw_jyxmb order by iid"));
    ASSERT_EQ(items.size(), 3u); // 餐费, 酒水, Wi-Fi 服务; empty names never
    EXPECT_EQ(items[2]["jyxm"].toString(), QStringLiteral("Wi-Fi 服务"));
    // The stored initials equal what PinyinInitials gives for the same mixed text.
    EXPECT_EQ(items[2]["pyzjh"].toString(),
              reference::PinyinInitials(QStringLiteral("Wi-Fi 服务")));
    EXPECT_EQ(items[2]["gg"].toString(), QStringLiteral("月"));
}

// A trigger makes the item insert abort after the invoice row was written. The invoice and payer
// rows must be gone too, and the trigger's message is shown as it is.
TEST(SaveInvoice, FailureInsideTheSaveLeavesNothingWrittenAndTheTabAsItWas) {
    EntryFixture f;
    f.fill();
    // The item list refuses new rows, after the invoice itself was accepted.
    f.db.exec(QStringLiteral("create trigger no_items before insert on sw_jyxmb begin select "
                             "raise(abort, 'item list is read-only'); end"));
    f.tab.BitBtn4Click();
    EXPECT_EQ(f.prompt->texts(), QStringList{QStringLiteral("item list is read-only")});
    EXPECT_TRUE(invoices(f).empty());
    EXPECT_TRUE(f.db.rows(QStringLiteral("select * from sw_dwmcb")).empty());
    EXPECT_EQ(f.tab.Edit6->text(), QStringLiteral("深圳市华强电子有限公司"));
    EXPECT_TRUE(f.global.str_skdw.isEmpty()); // remembered only after a save
    f.db.exec(QStringLiteral("drop trigger no_items"));
    f.prompt->clear();
    // Once the trigger is dropped, the same form saves, and only once, so the failed try left no
    // row behind.
    f.tab.BitBtn4Click();
    EXPECT_EQ(invoices(f).size(), 1u); // stored once
}

TEST(SaveInvoice, FiguresAndDatesThatCannotBeReadStopBeforeTheDatabase) {
    struct Case {
        const char* field;
        const char* text;
        const char* message;
    };
    // A figure in Edit45, a figure in Edit24 and an impossible date each stop the save with that
    // field's conversion message.
    const Case cases[] = {
        {"Edit45", "12元", "“12元”不是有效的数字"},
        {"Edit24", "三", "“三”不是有效的数字"},
        {"Edit5", "2026-02-30", "“2026-02-30”不是有效的日期"},
    };
    for (const Case& c : cases) {
        EntryFixture f;
        f.fill();
        f.tab.findChild<QLineEdit*>(QString::fromLatin1(c.field))
            ->setText(QString::fromUtf8(c.text));
        f.tab.BitBtn4Click();
        EXPECT_EQ(f.prompt->texts(), QStringList{QString::fromUtf8(c.message)}) << c.field;
        EXPECT_TRUE(invoices(f).empty());
    }
}

// A name joins its list unless a row has exactly that name; the lookups still find every
// spelling of a beginning, whatever its Latin case.
TEST(SaveInvoice, NamesThatDifferOnlyInLatinCaseAreDifferentNames) {
    EntryFixture f;
    int form = 0;
    // The second name differs from the first only in Latin case and is listed; the third repeats
    // the first exactly and is not.
    for (const char* name : {"ACME Trading", "acme trading", "ACME Trading"}) {
        f.fill();
        f.tab.Edit48->setText(QStringLiteral("0000000%1").arg(++form)); // each its own form
        f.tab.Edit6->setText(QString::fromUtf8(name));
        f.tab.lines[0].name->setText(QString::fromUtf8(name));
        f.tab.BitBtn4Click();
        ASSERT_TRUE(f.prompt->texts().isEmpty()) << f.prompt->texts().join('|').toStdString();
    }
    const auto names = [&](const char* statement) {
        QStringList found;
        for (const QVariantMap& row : f.db.rows(QString::fromUtf8(statement)))
            found << row.first().toString();
        return found;
    };
    EXPECT_EQ(names("select dwmc from sw_dwmcb order by iid"),
              (QStringList{"ACME Trading", "acme trading"}));
    EXPECT_EQ(names("select jyxm from sw_jyxmb where jyxm like 'a%' order by iid"),
              (QStringList{"ACME Trading", "acme trading"}));
    // The LIKE lookups ignore Latin case here, so each spelling of the beginning finds both rows.
    for (const char* typed : {"acme", "ACME", "Acme t"}) {
        f.db.house.show(f.db.house.qdc, sql::kPayersNameLike,
                        {{":dwmc", QString::fromUtf8(typed) + '%'}});
        EXPECT_EQ(f.db.house.qdc.rowCount(), 2) << typed;
        // Items are found by name or by initials, and both binds get the same pattern.
        f.db.house.show(f.db.house.qdcsp, sql::kItemsNameOrInitialsLike,
                        {{":jyxm", QString::fromUtf8(typed) + '%'},
                         {":pyzjh", QString::fromUtf8(typed) + '%'}});
        EXPECT_EQ(f.db.house.qdcsp.rowCount(), 2) << typed;
    }
}
