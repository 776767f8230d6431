/*
 * Tests for the operator list on the base-data tab and for the TFormmmxg password dialog. The
 * fixture starts from a database that already holds operator "005" and hands its own TFormmmxg to
 * the tab before refreshing. Operators are added with fill followed by SpeedButton17Click and
 * deleted with SpeedButton18Click. SpeedButton25Click asks a question and then opens the dialog
 * modally, so its steps are queued with onModal first. Passwords are checked through
 * data::operatorPasswordMatches and verifyPassword, never by reading the stored text.
 */
#include "data/login.h"
#include "data/passwords.h"
#include "platform/global.h"
#include "platform/ui/grid.h"
#include "reference/ui/base_data_tab.h"
#include "reference/ui/formmmxg.h"

#include "reference/modal.h"
#include "support/scripted_prompt.h"
#include "support/test_database.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

struct Operators {
    TestDatabase db;
    ScriptedPrompt::Scope prompt;
    TGlobal global;
    BaseDataTab tab{global, db.house};
    TFormmmxg Formmmxg{db.house};
    Operators() {
        // The tab is given the dialog before refresh, so the password button can reach it.
        tab.Formmmxg = &Formmmxg;
        tab.refresh();
    }

    void fill(const char* name, const char* number, const char* type, const char* password,
              const char* confirmation) {
        tab.Edit17->setText(QString::fromUtf8(name));
        tab.Edit18->setText(QString::fromUtf8(number));
        // setEditText sets any typed type, not only one from the list.
        tab.ComboBox3->setEditText(QString::fromUtf8(type));
        tab.Edit19->setText(QString::fromUtf8(password));
        tab.Edit20->setText(QString::fromUtf8(confirmation));
    }
    void add(const char* name, const char* number) {
        fill(name, number, "收款员", "pw", "pw");
        tab.SpeedButton17Click();
    }
    // Returns the py column in iid order; a fresh fixture gives {"005"}.
    QStringList numbers() {
        QStringList values;
        for (const QVariantMap& row : db.rows(QStringLiteral("select py from zgxxb order by iid")))
            values << row.value("py").toString();
        return values;
    }
    void select(int row) { tab.DBGrid4->setCurrentIndex(tab.DBGrid4->model()->index(row, 0)); }
};

} // namespace

// Each case leaves exactly one thing wrong and expects its own message. The last case reuses the
// existing number "005".
TEST(Operators, AddRefusesMissingOrMismatchedFieldsAndTakenNumbers) {
    struct Case {
        const char* name;
        const char* number;
        const char* type;
        const char* password;
        const char* confirmation;
        const char* message;
    };
    const Case cases[] = {
        {"", "101", "收款员", "a", "a", "员工姓名不能为空！"},
        {"张三", "", "收款员", "a", "a", "员工编号不能为空！"},
        {"张三", "101", "", "a", "a", "员工类型不能为空！"},
        {"张三", "101", "收款员", "", "a", "登录密码不能为空！"},
        {"张三", "101", "收款员", "a", "", "确认密码不能为空！"},
        {"张三", "101", "收款员", "a", "A", "登密码和确认密码不相同，不能保存数据！"},
        {"李四", "005", "会计", "a", "a", "员工编号相同，不能保存！"},
    };
    Operators o;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        o.prompt->clear();
        o.fill(c.name, c.number, c.type, c.password, c.confirmation);
        o.tab.SpeedButton17Click();
        EXPECT_EQ(o.prompt->texts(), QStringList{QString::fromUtf8(c.message)});
        // No refused attempt adds a row: only "005" is ever stored.
        EXPECT_EQ(o.numbers(), QStringList{QStringLiteral("005")});
    }
}

TEST(Operators, AddStoresAHashedPasswordAndTellsTheCashierList) {
    Operators o;
    QSignalSpy changed(&o.tab, &BaseDataTab::operatorsChanged);
    o.fill("张三", "101", "会计", "secret", "secret"); // a typed type is kept as typed
    o.tab.SpeedButton17Click();
    EXPECT_TRUE(o.prompt->texts().isEmpty());
    // operatorsChanged fires exactly once per successful add.
    EXPECT_EQ(changed.count(), 1);
    const auto rows = o.db.rows(QStringLiteral("select zgxm, bz, mm from zgxxb where py='101'"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value("zgxm").toString(), QStringLiteral("张三"));
    EXPECT_EQ(rows[0].value("bz").toString(), QStringLiteral("会计"));
    // The stored mm is not the plain password; the match check below confirms it is a verifiable
    // hash.
    EXPECT_NE(rows[0].value("mm").toString(), QStringLiteral("secret"));
    EXPECT_TRUE(
        data::operatorPasswordMatches(o.db.house, QStringLiteral("101"), QStringLiteral("secret")));
    // The list now has two rows: "005" and the new operator.
    EXPECT_EQ(o.tab.DBGrid4->model()->rowCount(), 2);
    for (QLineEdit* e : {o.tab.Edit17, o.tab.Edit18, o.tab.Edit19, o.tab.Edit20})
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    // The type starts again on "收款员", ready for the next operator.
    EXPECT_EQ(o.tab.ComboBox3->currentText(), QStringLiteral("收款员"));
}

TEST(Operators, DeleteTakesTheSelectedRowAndNeverTheSuperUser) {
    Operators o;
    o.add("张三", "101");
    o.add("张三", "102");
    o.prompt->clear();

    // "005" survives a Yes.
    o.select(0);
    o.prompt->answerQuestions({true});
    o.tab.SpeedButton18Click();
    ASSERT_EQ(o.prompt->shown().size(), 2u);
    EXPECT_EQ(o.prompt->shown()[0].caption, QStringLiteral("询问"));
    // Even after a Yes, the super user is refused: the question comes first and the refusal
    // second.
    EXPECT_EQ(o.prompt->shown()[1].text, QStringLiteral("系统超级用户不能删除!"));

    // Of two operators with one name only the selected one goes.
    o.prompt->clear();
    // Row 2 is operator "102". Both added operators are named 张三, and only the selected one is
    // deleted.
    o.select(2);
    o.prompt->answerQuestions({true});
    o.tab.SpeedButton18Click();
    EXPECT_EQ(o.prompt->texts(),
              QStringList{QStringLiteral("您确定要删除员工姓名为：张三记录吗？")});
    EXPECT_EQ(o.numbers(), (QStringList{QStringLiteral("005"), QStringLiteral("101")}));
    EXPECT_EQ(o.tab.DBGrid4->model()->rowCount(), 2);

    // An empty list: nothing asked, nothing shown.
    o.db.exec(QStringLiteral("delete from zgxxb"));
    o.tab.refresh();
    o.prompt->clear();
    o.tab.SpeedButton18Click();
    o.tab.SpeedButton25Click();
    EXPECT_TRUE(o.prompt->texts().isEmpty());
}

TEST(PasswordDialog, ChecksTheOldPasswordAndStoresTheNewOneHashed) {
    Operators o;
    TFormmmxg& d = o.Formmmxg;
    // number is set directly, without going through the list. In this database, operator "005" has
    // the old password "1".
    d.number = QStringLiteral("005");
    struct Step {
        const char* old;
        const char* next;
        const char* confirmation;
        const char* message;
    };
    // Steps run in order. The refusals change nothing, so "1" stays valid until the last step. The
    // confirmation check is case-sensitive: "new" and "New" differ.
    const Step steps[] = {
        {"1", "", "new", "密码录入不全！"},
        {"wrong", "new", "new", "原密码输入不对！"},
        {"1", "new", "New", "密码和确认密码不相同！"},
        {"1", "new", "new", "登录密码修改成功！"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.message);
        o.prompt->clear();
        d.Edit1->setText(QString::fromUtf8(s.old));
        d.Edit2->setText(QString::fromUtf8(s.next));
        d.Edit3->setText(QString::fromUtf8(s.confirmation));
        d.BitBtn1Click();
        EXPECT_EQ(o.prompt->texts(), QStringList{QString::fromUtf8(s.message)});
    }
    // Closing empties the fields.
    EXPECT_TRUE(d.Edit1->text().isEmpty());
    const auto stored = o.db.rows(QStringLiteral("select mm from zgxxb where py='005'"));
    // The stored mm verifies against "new", and the old password "1" no longer matches.
    EXPECT_TRUE(data::verifyPassword(stored.at(0).value("mm").toString(), QStringLiteral("new")));
    EXPECT_TRUE(
        data::operatorPasswordMatches(o.db.house, QStringLiteral("005"), QStringLiteral("new")));
    EXPECT_FALSE(
        data::operatorPasswordMatches(o.db.house, QStringLiteral("005"), QStringLiteral("1")));
}

// The dialog starts empty on every showing, whatever the last one left in it, and reaches the
// selected operator.
TEST(PasswordDialog, OpensEmptyForTheSelectedOperator) {
    Operators o;
    o.add("张三", "101");
    // Row 1 is the operator added with number "101".
    o.select(1);
    for (int showing = 0; showing < 2; ++showing) {
        // A fresh Yes for each showing, because the confirmation question is asked every time.
        o.prompt->answerQuestions({true});
        onModal<TFormmmxg>([](TFormmmxg& d) {
            EXPECT_TRUE(d.Edit1->text().isEmpty());
            EXPECT_TRUE(d.Edit2->text().isEmpty());
            EXPECT_TRUE(d.Edit3->text().isEmpty());
            d.Edit1->setText(QStringLiteral("pw"));
            d.Edit2->setText(QStringLiteral("left behind"));
            // Cancelling leaves text in the fields; the next showing must still start empty.
            d.BitBtn2Click();
        });
        o.tab.SpeedButton25Click();
        // Opening the dialog gave it the selected operator's number.
        EXPECT_EQ(o.Formmmxg.number, QStringLiteral("101"));
        EXPECT_TRUE(o.Formmmxg.Edit2->text().isEmpty());
    }
    EXPECT_EQ(o.prompt->texts().first(), QStringLiteral("您确定要修改姓名为：张三的密码吗？"));
    // Cancelling stored nothing: the password set by add still matches.
    EXPECT_TRUE(
        data::operatorPasswordMatches(o.db.house, QStringLiteral("101"), QStringLiteral("pw")));
}
