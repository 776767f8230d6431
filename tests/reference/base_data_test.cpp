/*
 * Tests for the base-data tab's payer and item lists, driving its edit fields and button handlers
 * directly rather than through clicks. Each test builds a Tab, which holds a fresh test database,
 * a prompt scope that records every message and answers questions from a script, and the tab
 * refreshed once. Results are judged in three places: the rows left in the tables, the row counts
 * of the bound grids, and the texts the prompt recorded. The last test replays one key sequence
 * against a database file and a server database, and requires the visible output to match line for
 * line.
 */
#include "platform/global.h"
#include "platform/ui/grid.h"
#include "reference/ui/base_data_tab.h"

#include "support/scripted_prompt.h"
#include "support/test_database.h"
#include "support/test_server_database.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Members are initialised in declaration order, so db and global are declared before tab, which is
// built from global and db.house.
struct Tab {
    TestDatabase db;
    ScriptedPrompt::Scope prompt;
    TGlobal global;
    BaseDataTab tab{global, db.house};
    // Refreshing here loads the grids before any step runs, so a test can check grid row counts
    // without refreshing again.
    Tab() { tab.refresh(); }

    // Returns one column as strings, sorted by iid, so that two calls can be compared row for row,
    // for example before and after a delete.
    QStringList column(const QString& table, const QString& column) {
        QStringList values;
        for (const QVariantMap& row :
             db.rows(QStringLiteral("select %1 from %2 order by iid").arg(column, table)))
            values << row.value(column).toString();
        return values;
    }
};

} // namespace

// Checks when the save computes pyzjh from the name itself and when it keeps a mnemonic already in
// Edit15.
TEST(PayerList, SaveComputesInitialsUnlessEditedAfterLeavingTheName) {
    Tab t;
    // Typed through the input method and saved at once: the mnemonic comes with the save.
    QInputMethodEvent typed;
    // The name arrives as an input-method commit rather than through setText, the way a Chinese
    // input method delivers it.
    typed.setCommitString(QStringLiteral("北京ABC（一）"));
    QCoreApplication::sendEvent(t.tab.Edit14, &typed);
    t.tab.BitBtn14Click();
    // A successful save empties both the name and the mnemonic field, ready for the next entry.
    EXPECT_TRUE(t.tab.Edit14->text().isEmpty());
    EXPECT_TRUE(t.tab.Edit15->text().isEmpty());

    // Left, then the mnemonic corrected by hand: saved as corrected.
    t.tab.Edit14->setText(QStringLiteral("重庆"));
    // Leaving the name field fills Edit15 from the name: 重庆 gives "zq".
    t.tab.Edit14Exit();
    EXPECT_EQ(t.tab.Edit15->text(), QStringLiteral("zq"));
    t.tab.Edit15->setText(QStringLiteral("cq"));
    t.tab.BitBtn14Click();

    // An emptied name keeps the mnemonic; saving it is refused.
    t.tab.Edit15->setText(QStringLiteral("keep"));
    t.tab.Edit14Exit();
    EXPECT_EQ(t.tab.Edit15->text(), QStringLiteral("keep"));
    t.tab.BitBtn14Click();
    // A refused save shows exactly one message, and the two successful saves before it showed
    // none.
    EXPECT_EQ(t.prompt->texts(), QStringList{QStringLiteral("付款单位名称不能为空！")});

    // There are two rows in save order; the refused save added nothing.
    EXPECT_EQ(t.column("sw_dwmcb", "dwmc"),
              (QStringList{QStringLiteral("北京ABC（一）"), QStringLiteral("重庆")}));
    // The first mnemonic was computed at save time: the full-width brackets became ASCII, the
    // Latin letters kept their case, and 一 gave y. The second mnemonic is the hand correction
    // "cq", not "zq".
    EXPECT_EQ(t.column("sw_dwmcb", "pyzjh"),
              (QStringList{QStringLiteral("bjABC(y)"), QStringLiteral("cq")}));
    // The grid reloads after each save, so it shows both stored rows.
    EXPECT_EQ(t.tab.DBGrid2->model()->rowCount(), 2);
}

// Unlike the payer list, the item save never fills pyzjh.
TEST(ItemList, SavesWithoutInitialsAndRefusesAnEmptyName) {
    Tab t;
    // Saving with an empty name is refused before any field is filled; that refusal is the only
    // message expected.
    t.tab.BitBtn16Click();
    t.tab.Edit16->setText(QStringLiteral("餐费"));
    t.tab.Edit46->setText(QStringLiteral("大"));
    t.tab.Edit47->setText(QStringLiteral("份"));
    t.tab.BitBtn16Click();
    EXPECT_EQ(t.prompt->texts(), QStringList{QStringLiteral("经营项目名称不能为空！")});
    const auto rows = t.db.rows(QStringLiteral("select jyxm, gg, dw, pyzjh from sw_jyxmb"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value("jyxm").toString(), QStringLiteral("餐费"));
    EXPECT_EQ(rows[0].value("gg").toString(), QStringLiteral("大"));
    EXPECT_EQ(rows[0].value("dw").toString(), QStringLiteral("份"));
    // The column is null, not an empty string.
    EXPECT_TRUE(rows[0].value("pyzjh").isNull());
    EXPECT_EQ(t.tab.DBGrid3->model()->rowCount(), 1);
    EXPECT_TRUE(t.tab.Edit16->text().isEmpty());
}

// Names repeat in both lists: a delete takes the selected row only, after a question that
// names it, and No keeps it.
TEST(ReferenceLists, DeleteRemovesTheSelectedRowOnly) {
    // Member pointers let one loop body drive both lists: each case picks its table's save and
    // remove handlers, its name edit and its grid.
    struct Case {
        const char* table;
        const char* column;
        const char* question;
        void (BaseDataTab::*save)();
        void (BaseDataTab::*remove)();
        QLineEdit* BaseDataTab::*name;
        platform::BoundGrid* BaseDataTab::*grid;
    };
    const Case cases[] = {
        {"sw_dwmcb", "dwmc", "您确定要删除付款单位名称为：华强记录吗？",
         &BaseDataTab::BitBtn14Click, &BaseDataTab::BitBtn15Click, &BaseDataTab::Edit14,
         &BaseDataTab::DBGrid2},
        {"sw_jyxmb", "jyxm", "您确定要删除经营项目为：华强记录吗？", &BaseDataTab::BitBtn16Click,
         &BaseDataTab::BitBtn17Click, &BaseDataTab::Edit16, &BaseDataTab::DBGrid3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        Tab t;
        // Nothing listed: nothing asked.
        (t.tab.*c.remove)();
        EXPECT_TRUE(t.prompt->texts().isEmpty());
        // Two rows share the name 华强, so a delete by name would take both. In pinyin order both
        // sort before 新华, and the expected iids show that grid row 1 is the second 华强.
        for (const char* name : {"华强", "华强", "新华"}) {
            (t.tab.*c.name)->setText(QString::fromUtf8(name));
            (t.tab.*c.save)();
        }
        const auto iids = t.column(QString::fromLatin1(c.table), QStringLiteral("iid"));
        platform::BoundGrid* grid = t.tab.*c.grid;
        grid->setCurrentIndex(grid->model()->index(1, 0));
        // The answers are used one per question, in order: the first remove gets No and the second
        // gets Yes.
        t.prompt->answerQuestions({false, true});
        (t.tab.*c.remove)();
        // No leaves all three rows in place.
        EXPECT_EQ(t.column(QString::fromLatin1(c.table), QStringLiteral("iid")), iids);
        (t.tab.*c.remove)();
        EXPECT_EQ(t.column(QString::fromLatin1(c.table), QStringLiteral("iid")),
                  (QStringList{iids[0], iids[2]}));
        // Exactly one question per remove was shown, and the second one names the selected row.
        ASSERT_EQ(t.prompt->shown().size(), 2u);
        EXPECT_EQ(t.prompt->shown()[1].caption, QStringLiteral("询问"));
        EXPECT_EQ(t.prompt->shown()[1].text, QString::fromUtf8(c.question));
        // After the delete, the grid is reloaded to the two remaining rows.
        EXPECT_EQ(grid->model()->rowCount(), 2);
    }
}

// The tab on the database file and on a server database, the same keys pressed: the same
// lists in the same order (pinyin order on both), the same row deleted.
TEST(BaseData, TheTabShowsTheSameOnBothStores) {
    // Builds a fresh tab on the given store, performs the same saves and deletes on it, and
    // returns the messages followed by every visible grid cell, one line per row.
    const auto run = [](Tdbhouse& house) {
        ScriptedPrompt::Scope prompt;
        TGlobal global;
        BaseDataTab tab{global, house};
        tab.refresh();
        for (const char* name : {"华强", "abc", "ABD", "长沙", "华强", "1号店", "银行"}) {
            tab.Edit14->setText(QString::fromUtf8(name));
            tab.BitBtn14Click();
            tab.Edit16->setText(QString::fromUtf8(name));
            tab.BitBtn16Click();
        }
        // The operator number is "0" followed by the name's length in UTF-16 units, so 张三 and 阿强
        // both get "02". Any refusal text those attempts produce becomes part of the compared
        // output.
        for (const char* name : {"张三", "Wang", "阿强"}) {
            tab.Edit18->setText(QStringLiteral("0%1").arg(QString::fromUtf8(name).size()));
            tab.Edit17->setText(QString::fromUtf8(name));
            tab.Edit19->setText(QStringLiteral("pw"));
            tab.SpeedButton17Click();
        }
        // Two Yes answers, one for each of the two deletes below.
        prompt->answerQuestions({true, true});
        tab.DBGrid2->setCurrentIndex(tab.DBGrid2->model()->index(2, 0));
        tab.BitBtn15Click();
        tab.DBGrid3->setCurrentIndex(tab.DBGrid3->model()->index(0, 0));
        tab.BitBtn17Click();
        // The recorded messages come first, so the two stores must also agree on what they said.
        QStringList shown = prompt->texts();
        for (platform::BoundGrid* grid : {tab.DBGrid2, tab.DBGrid3, tab.DBGrid4}) {
            const QAbstractItemModel* model = grid->model();
            for (int row = 0; row < model->rowCount(); ++row) {
                QStringList cells;
                for (int column = 0; column < model->columnCount(); ++column) {
                    // Hidden columns are skipped, so only what a user sees is compared.
                    if (grid->isColumnHidden(column))
                        continue;
                    const QString text = model->index(row, column).data().toString();
                    // Argon2id hash strings are replaced by "hash", so the comparison does not
                    // depend on the hash text.
                    cells << (text.startsWith(QLatin1String("$argon2id$")) ? QStringLiteral("hash")
                                                                           : text);
                }
                shown << cells.join(QLatin1Char('|'));
            }
        }
        return shown;
    };
    TestDatabase file;
    TestServerDatabase server;
    // Both results are joined into single strings, so a mismatch prints as a readable difference.
    const QStringList onFile = run(file.house);
    EXPECT_EQ(onFile.join(QLatin1Char('\n')).toStdString(),
              run(server.house).join(QLatin1Char('\n')).toStdString());
    // The lower bound keeps two empty or near-empty runs from passing as equal.
    EXPECT_GT(onFile.size(), 15);
}
