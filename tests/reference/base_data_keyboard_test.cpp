// The base-data tab as a clerk uses it all day: keyboard only, on a window that has the focus.

#include "platform/global.h"
#include "platform/ui/grid.h"
#include "reference/ui/base_data_tab.h"
#include "reference/ui/formmmxg.h"

#include "reference/modal.h"
#include "support/scripted_prompt.h"
#include "support/test_database.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct ShownTab {
    TestDatabase db;
    ScriptedPrompt::Scope prompt;
    TGlobal global;
    BaseDataTab tab{global, db.house};
    TFormmmxg Formmmxg{db.house};
    ShownTab() {
        tab.Formmmxg = &Formmmxg;
        tab.resize(991, 600);
        tab.show();
        QApplication::setActiveWindow(&tab);
        tab.refresh();
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    }
    void payer(const QString& name) {
        db.exec(QStringLiteral("insert into sw_dwmcb(dwmc,pyzjh) values(:a,'')"), {{":a", name}});
    }
};

} // namespace

// Tab and Shift+Tab pass a grid as one control; the arrows move its highlight.
TEST(BaseDataKeyboard, TabPassesEachGridAndTheArrowsMoveInside) {
    ShownTab t;
    for (const char* name : {"北京", "上海", "广州"})
        t.payer(QString::fromUtf8(name));
    t.tab.refresh();
    struct Case {
        QWidget* before;
        platform::BoundGrid* grid;
        QWidget* after;
    };
    const Case cases[] = {{t.tab.BitBtn15, t.tab.DBGrid2, t.tab.Edit16},
                          {t.tab.BitBtn17, t.tab.DBGrid3, t.tab.Edit52},
                          {t.tab.SpeedButton25, t.tab.DBGrid4, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid->objectName().toStdString());
        c.before->setFocus(Qt::TabFocusReason);
        t.key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), c.grid);
        const QModelIndex current = c.grid->currentIndex();
        t.key(Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), c.grid);
        if (c.after) {
            EXPECT_EQ(QApplication::focusWidget(), c.after);
        }
        t.key(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), c.grid);
        t.key(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), c.before);
        // Passing through moved nothing inside.
        EXPECT_EQ(c.grid->currentIndex(), current);
        EXPECT_EQ(c.grid->horizontalScrollBar()->value(), 0);
    }
    t.tab.DBGrid2->setFocus(Qt::TabFocusReason);
    t.tab.DBGrid2->setCurrentIndex(t.tab.DBGrid2->model()->index(0, 1));
    t.key(Qt::Key_Down);
    EXPECT_EQ(t.tab.DBGrid2->currentIndex().row(), 1);
    t.key(Qt::Key_Up);
    EXPECT_EQ(t.tab.DBGrid2->currentIndex().row(), 0);
}

// The type starts on "收款员", so that a new operator is saved at the first try; both arrows
// go round its entries, after a save as before.
TEST(BaseDataKeyboard, OperatorTypeStartsOnTheCashierAndBothArrowsGoRound) {
    ShownTab t;
    QComboBox* type = t.tab.ComboBox3;
    const QString cashier = QStringLiteral("收款员");
    EXPECT_EQ(type->currentText(), cashier);
    type->setFocus(Qt::TabFocusReason);
    for (const auto& [key, expected] : {std::pair{Qt::Key_Down, QString()},
                                        {Qt::Key_Down, cashier},
                                        {Qt::Key_Up, QString()},
                                        {Qt::Key_Up, cashier}}) {
        t.key(key);
        EXPECT_EQ(type->currentText(), expected);
    }
    // A typed type other than the entries: Down goes to the first entry.
    type->setEditText(QStringLiteral("会计"));
    t.key(Qt::Key_Down);
    EXPECT_EQ(type->currentText(), cashier);

    // Keyboard only: number, Enter, name, Enter, the type as it stands, Enter, passwords.
    t.tab.Edit18->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(t.tab.Edit18, QStringLiteral("101"));
    t.key(Qt::Key_Return);
    t.tab.Edit17->insert(QStringLiteral("张三"));
    t.key(Qt::Key_Return);
    t.key(Qt::Key_Return);
    QTest::keyClicks(t.tab.Edit19, QStringLiteral("pw"));
    t.key(Qt::Key_Return);
    QTest::keyClicks(t.tab.Edit20, QStringLiteral("pw"));
    t.key(Qt::Key_Return);
    EXPECT_TRUE(t.prompt->texts().isEmpty());
    EXPECT_EQ(t.db.rows(QStringLiteral("select bz from zgxxb where py='101'")).at(0)["bz"],
              cashier);
    EXPECT_EQ(type->currentText(), cashier);
    type->setFocus(Qt::TabFocusReason);
    t.key(Qt::Key_Up);
    EXPECT_EQ(type->currentText(), QString());
    t.key(Qt::Key_Up);
    EXPECT_EQ(type->currentText(), cashier);
}

// Each refusal of the tab ends with the focus on the field at fault, its text selected.
TEST(BaseDataKeyboard, EveryRefusalPutsTheFocusOnTheFieldAtFault) {
    ShownTab t;
    BaseDataTab& tab = t.tab;
    struct Case {
        const char* name;
        const char* number;
        const char* type;
        const char* password;
        const char* confirmation;
        QWidget* field;
    };
    const Case cases[] = {
        {"", "101", "收款员", "a", "a", tab.Edit17},
        {"张三", "", "收款员", "a", "a", tab.Edit18},
        {"张三", "101", "", "a", "a", tab.ComboBox3},
        {"张三", "101", "收款员", "", "a", tab.Edit19},
        {"张三", "101", "收款员", "a", "", tab.Edit20},
        {"张三", "101", "收款员", "a", "b", tab.Edit20},
        {"张三", "005", "收款员", "a", "a", tab.Edit18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field->objectName().toStdString());
        t.prompt->clear();
        tab.Edit17->setText(QString::fromUtf8(c.name));
        tab.Edit18->setText(QString::fromUtf8(c.number));
        tab.ComboBox3->setEditText(QString::fromUtf8(c.type));
        tab.Edit19->setText(QString::fromUtf8(c.password));
        tab.Edit20->setText(QString::fromUtf8(c.confirmation));
        tab.SpeedButton17->setFocus(Qt::TabFocusReason);
        t.key(Qt::Key_Return);
        EXPECT_EQ(t.prompt->texts().size(), 1);
        EXPECT_EQ(QApplication::focusWidget(), c.field);
        if (auto* edit = qobject_cast<QLineEdit*>(c.field); edit && !edit->text().isEmpty()) {
            EXPECT_EQ(edit->selectedText(), edit->text());
        }
    }

    // The names of payers and items: blanks alone are no name.
    for (auto [field, save, message] :
         {std::tuple{tab.Edit14, tab.BitBtn14, "付款单位名称不能为空！"},
          std::tuple{tab.Edit16, tab.BitBtn16, "经营项目名称不能为空！"}}) {
        t.prompt->clear();
        field->setText(QStringLiteral(" \u3000\t "));
        save->setFocus(Qt::TabFocusReason);
        t.key(Qt::Key_Return);
        EXPECT_EQ(t.prompt->texts(), QStringList{QString::fromUtf8(message)});
        EXPECT_EQ(QApplication::focusWidget(), field);
    }
    EXPECT_TRUE(t.db.rows(QStringLiteral("select iid from sw_dwmcb")).empty());
    EXPECT_TRUE(t.db.rows(QStringLiteral("select iid from sw_jyxmb")).empty());
}

// Names are kept without blanks at either end, the lists stand in pinyin order, and a saved
// row is the highlighted one, scrolled into view, however long the list.
TEST(BaseDataKeyboard, ASavedRowIsHighlightedAndShownInItsPlace) {
    ShownTab t;
    for (int i = 0; i < 60; ++i)
        t.payer(QStringLiteral("张%1").arg(i, 2, 10, QLatin1Char('0')));
    t.tab.refresh();
    struct Case {
        QLineEdit* field;
        QPushButton* save;
        platform::BoundGrid* grid;
        const char* column;
    };
    const Case cases[] = {{t.tab.Edit14, t.tab.BitBtn14, t.tab.DBGrid2, "dwmc"},
                          {t.tab.Edit16, t.tab.BitBtn16, t.tab.DBGrid3, "jyxm"}};
    for (const Case& c : cases) {
        for (const char* name : {"  郑州  ", "阿里巴巴", "\u3000中华"}) {
            const QString kept = QString::fromUtf8(name).trimmed();
            SCOPED_TRACE(kept.toStdString());
            c.field->setFocus(Qt::TabFocusReason);
            c.field->setText(QString::fromUtf8(name));
            c.save->setFocus(Qt::TabFocusReason);
            t.key(Qt::Key_Return);
            EXPECT_EQ(c.grid->currentValue(c.column).toString(), kept);
            EXPECT_EQ(c.grid->selectionModel()->selectedRows().size(), 1);
            const QRect row = c.grid->visualRect(c.grid->currentIndex());
            EXPECT_TRUE(c.grid->viewport()->rect().contains(row)) << row.y();
            EXPECT_EQ(QApplication::focusWidget(), c.field);
        }
    }
    QStringList payers;
    for (const QVariantMap& row : t.db.rows(
             QStringLiteral("select dwmc from sw_dwmcb where dwmc not like '张%' order by iid")))
        payers << row["dwmc"].toString();
    EXPECT_EQ(payers, (QStringList{"郑州", "阿里巴巴", "中华"}));
    // 阿 first, 张 before 郑 before 中.
    auto* model = t.tab.DBGrid2->model();
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("阿里巴巴"));
    EXPECT_EQ(model->index(model->rowCount() - 1, 1).data().toString(), QStringLiteral("中华"));
}

// A name the column cuts shows whole as the cell's tool tip; a column the user widens keeps its
// width in the settings file, for this grid and the next.
TEST(BaseDataGrids, CutNamesShowWholeAndWidenedColumnsStayWide) {
    ShownTab t;
    const QString longName = QString(60, QChar(0x534E)); // 华 sixty times
    t.payer(longName);
    t.payer(QStringLiteral("北京"));
    t.tab.refresh();
    platform::BoundGrid* grid = t.tab.DBGrid2;
    const int name = 1; // dwmc, after iid
    ASSERT_EQ(grid->model()->index(1, name).data().toString(), longName);
    EXPECT_EQ(grid->cutText(grid->model()->index(1, name)), longName);
    EXPECT_EQ(grid->cutText(grid->model()->index(0, name)), QString());

    grid->horizontalHeader()->resizeSection(name, 900);
    EXPECT_EQ(grid->cutText(grid->model()->index(1, name)), QString());
    grid->keepWidths();
    t.tab.refresh(); // reopened: the width stays
    EXPECT_EQ(grid->columnWidth(name), 900);
    TGlobal global;
    BaseDataTab again(global, t.db.house);
    again.refresh();
    EXPECT_EQ(again.DBGrid2->columnWidth(name), 900);
    EXPECT_NE(again.DBGrid3->columnWidth(1), 900);
}

// The password dialog names whose password it changes; its refusals go to the field at fault.
TEST(BaseDataKeyboard, ThePasswordDialogNamesTheOperatorAndPointsAtTheFaultyField) {
    ShownTab t;
    t.tab.DBGrid4->setCurrentIndex(t.tab.DBGrid4->model()->index(0, 1));
    t.prompt->answerQuestions({true});
    onModal<TFormmmxg>([&](TFormmmxg& d) {
        EXPECT_EQ(d.Label4->text(), QStringLiteral("员工：系统管理员（编号 005）"));
        struct Step {
            const char* old;
            const char* next;
            const char* confirmation;
            QLineEdit* field;
        };
        const Step steps[] = {{"", "n", "n", d.Edit1},
                              {"1", "", "n", d.Edit2},
                              {"1", "n", "", d.Edit3},
                              {"1", "n", "m", d.Edit3},
                              {"2", "n", "n", d.Edit1}};
        for (const Step& s : steps) {
            d.Edit1->setText(QString::fromUtf8(s.old));
            d.Edit2->setText(QString::fromUtf8(s.next));
            d.Edit3->setText(QString::fromUtf8(s.confirmation));
            d.BitBtn1Click();
            EXPECT_EQ(d.focusWidget(), s.field) << s.old << "/" << s.next << "/" << s.confirmation;
        }
        d.BitBtn2Click();
    });
    t.tab.SpeedButton25Click();
}
