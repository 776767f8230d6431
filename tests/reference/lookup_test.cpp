/*
 * Tests for the payer lookup TFormdcdwxx and the item lookup TFormdcsp through their static pick,
 * which returns something testable as true or false, with the chosen row's fields. Lists inserts
 * rows straight into sw_dwmcb and sw_jyxmb. The steps inside a dialog are queued with onModal
 * before pick is called, because pick blocks while the dialog runs modally. The tests cover the
 * no-row and one-row shortcuts, searching by typed initials or names, the paths that choose
 * nothing, pinyin order, Tab focus, and a column width that persists between openings.
 */
#include "reference/ui/lookups.h"

#include "reference/modal.h"
#include "support/scripted_prompt.h"
#include "support/test_database.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Lists {
    TestDatabase db;
    ScriptedPrompt::Scope prompt;

    void payer(const char* name, const char* initials, const char* number) {
        db.exec(QStringLiteral("insert into sw_dwmcb(dwmc,pyzjh,bh) values(:a,:b,:c)"),
                {{":a", QString::fromUtf8(name)},
                 {":b", QString::fromUtf8(initials)},
                 {":c", QString::fromUtf8(number)}});
    }
    // initials is a QVariant, so a test can store null in pyzjh, as an item saved on the base-data
    // tab has.
    void item(const char* name, const QVariant& initials, const char* model, const char* unit) {
        db.exec(QStringLiteral("insert into sw_jyxmb(jyxm,pyzjh,gg,dw) values(:a,:b,:c,:d)"),
                {{":a", QString::fromUtf8(name)},
                 {":b", initials},
                 {":c", QString::fromUtf8(model)},
                 {":d", QString::fromUtf8(unit)}});
    }
};

} // namespace

// With no rows, pick returns empty and shows one message. With one row, pick returns that row
// directly.
TEST(PayerLookup, NoRowSaysSoAndOneRowIsTakenWithoutTheDialog) {
    Lists l;
    EXPECT_FALSE(TFormdcdwxx::pick(nullptr, l.db.house));
    EXPECT_EQ(l.prompt->texts(), QStringList{QStringLiteral("没有您需要查询的数据！")});

    l.payer("华强电子", "hqdz", "4403");
    bool dialogShown = false;
    // If pick showed a dialog, this timer would fire inside its modal loop, record it and close
    // it.
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            dialogShown = true;
            modal->close();
        }
    });
    const auto picked = TFormdcdwxx::pick(nullptr, l.db.house);
    // If pick returned without a modal loop, the timer only fires here and finds no modal widget,
    // so dialogShown staying false proves no dialog appeared.
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialogShown);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->dwmc, QStringLiteral("华强电子"));
    EXPECT_EQ(picked->bh, QStringLiteral("4403"));
}

// Keyboard only: letters of the initials typed into the grid, Enter; one match is taken.
TEST(PayerLookup, InitialsThenEnterTakesTheOnlyMatch) {
    Lists l;
    l.payer("北京新华", "bjxh", "11");
    l.payer("上海华联", "shhl", "31");
    l.payer("北京华强", "bjhq", "12");
    // Keys typed on the grid reach the search. Of bjxh, shhl and bjhq, only bjhq starts with
    // "bjh", so Enter in Edit1 returns that row.
    onModal<TFormdcdwxx>([](TFormdcdwxx& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("信息查询"));
        EXPECT_EQ(d.DBGrid1->model()->rowCount(), 3);
        EXPECT_TRUE(d.Edit1->text().isEmpty());
        QTest::keyClicks(d.DBGrid1, QStringLiteral("bjh"));
        QTest::keyClick(d.Edit1, Qt::Key_Return);
    });
    const auto picked = TFormdcdwxx::pick(nullptr, l.db.house);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->dwmc, QStringLiteral("北京华强"));
    EXPECT_EQ(picked->bh, QStringLiteral("12"));
}

TEST(ItemLookup, SearchesByNameOrInitialsFromTheStartAndChoosesTheHighlightedRow) {
    Lists l;
    l.item("餐费", "cf", "小", "份");
    // A null pyzjh is matched by name only.
    l.item("餐具", QVariant(), "套", "个"); // saved on the base-data tab: no initials
    l.item("住宿费", "zsf", "", "晚");
    l.item("茶叶", "cy", "", "");
    struct Case {
        const char* search;
        int rows;
    };
    // Traced against the four rows: "c" matches cf and cy. "cj" finds nothing, because 餐具 has no
    // initials, but "餐具" finds it by name. "宿" lies inside 住宿费, not at its start, so it finds
    // nothing. "" lists all four. "ZS" matches zsf regardless of case.
    const Case cases[] = {{"c", 2}, {"cj", 0}, {"餐具", 1}, {"宿", 0}, {"", 4}, {"ZS", 1}};
    onModal<TFormdcsp>([&](TFormdcsp& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("品名信息"));
        // The dialog opens with the grid focused on row 0.
        EXPECT_EQ(d.focusWidget(), d.DBGrid1);
        EXPECT_EQ(d.DBGrid1->currentIndex().row(), 0);
        for (const Case& c : cases) {
            d.Edit1->setText(QString::fromUtf8(c.search));
            d.BitBtn3Click();
            EXPECT_EQ(d.DBGrid1->model()->rowCount(), c.rows) << c.search;
        }
        // The last search left only 住宿费, so Enter on the grid chooses it.
        QTest::keyClick(d.DBGrid1, Qt::Key_Return);
    });
    const auto picked = TFormdcsp::pick(nullptr, l.db.house);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->jyxm, QStringLiteral("住宿费"));
    // The empty gg stored for 住宿费 comes back empty.
    EXPECT_TRUE(picked->gg.isEmpty());
    EXPECT_EQ(picked->dw, QStringLiteral("晚"));
}

// A search that finds nothing leaves nothing to choose: Enter, "选择" and a double click keep
// the dialog open; "取消" and Escape hand back no choice.
TEST(ItemLookup, NothingFoundThenEnterKeepsTheDialogAndCancelChoosesNothing) {
    Lists l;
    l.item("餐费", "cf", "", "");
    l.item("住宿费", "zsf", "", "");
    for (const bool escape : {false, true}) {
        onModal<TFormdcsp>([escape](TFormdcsp& d) {
            // Neither cf nor zsf starts with "xyz", so the search finds no row.
            QTest::keyClicks(d.DBGrid1, QStringLiteral("xyz"));
            QTest::keyClick(d.Edit1, Qt::Key_Return);
            EXPECT_EQ(d.DBGrid1->model()->rowCount(), 0);
            QTest::keyClick(d.DBGrid1, Qt::Key_Return);
            d.BitBtn1Click();
            d.DBGrid1DblClick();
            // None of the three choosing actions closed the dialog.
            EXPECT_TRUE(d.isVisible());
            if (escape)
                QTest::keyClick(d.DBGrid1, Qt::Key_Escape);
            else
                d.BitBtn2->click();
        });
        EXPECT_FALSE(TFormdcsp::pick(nullptr, l.db.house));
    }
    // Finding nothing shows no message, unlike pick on an empty table.
    EXPECT_TRUE(l.prompt->texts().isEmpty());
}

// The lists come in pinyin order; Tab passes the grid; a name the column cuts shows whole, and
// a column the user widens stays wide at the next opening, the dialog widening with it.
TEST(PayerLookup, PinyinOrderTabPassesTheGridAndWidenedColumnsStay) {
    // Pinyin order puts the long name, which starts with 北京, before 南京, 上海 and 中华.
    Lists l;
    const QString longName =
        QStringLiteral("北京市海淀区中关村南大街科技园区第三产业开发有限责任公司"
                       "附属软件技术服务中心华北分部第一办公室");
    for (const char* name : {"上海华联", "中华书局", "南京电子"})
        l.payer(name, "", "");
    l.payer(longName.toUtf8().constData(), "", "");
    int firstWidth = 0;
    onModal<TFormdcdwxx>([&](TFormdcdwxx& d) {
        QStringList names;
        for (int row = 0; row < d.DBGrid1->model()->rowCount(); ++row)
            names << d.DBGrid1->model()->index(row, 1).data().toString();
        EXPECT_EQ(names, (QStringList{longName, "南京电子", "上海华联", "中华书局"}));
        // cutText returns the full text of a cell the column cuts short.
        EXPECT_EQ(d.DBGrid1->cutText(d.DBGrid1->model()->index(0, 1)), longName);
        // The window is made active so that the focus changes below take effect.
        d.activateWindow();
        QApplication::setActiveWindow(&d);
        d.DBGrid1->setFocus(Qt::TabFocusReason);
        // Tab leaves the grid and Shift+Tab returns to it, without moving the current row.
        QTest::keyClick(d.DBGrid1, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), d.DBGrid1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), d.DBGrid1);
        EXPECT_EQ(d.DBGrid1->currentIndex().row(), 0);
        firstWidth = d.width();
        // Widening the column and then cancelling still keeps the width for the next opening.
        d.DBGrid1->horizontalHeader()->resizeSection(1, 700);
        d.BitBtn2->click();
    });
    EXPECT_FALSE(TFormdcdwxx::pick(nullptr, l.db.house));
    onModal<TFormdcdwxx>([&](TFormdcdwxx& d) {
        EXPECT_EQ(d.DBGrid1->columnWidth(1), 700);
        // At 700 pixels the name fits, so cutText has nothing to return.
        EXPECT_EQ(d.DBGrid1->cutText(d.DBGrid1->model()->index(0, 1)), QString());
        EXPECT_GT(d.width(), firstWidth);
        d.BitBtn2->click();
    });
    EXPECT_FALSE(TFormdcdwxx::pick(nullptr, l.db.house));
}
