/*
 * Builds an entry tab over a test database, with messages caught by a scripted prompt and the tab
 * reset to a new invoice. fill types one complete invoice, so each test starts from the same state
 * and reads what the tab said from prompt.
 */
#pragma once

#include "invoice/ui/entry_tab.h"
#include "platform/global.h"

#include "support/scripted_prompt.h"
#include "support/test_database.h"

#include <QComboBox>
#include <QLineEdit>

// An entry tab over a delivered database, in the state of a new invoice.
struct EntryFixture {
    TestDatabase db;
    ScriptedPrompt::Scope prompt;
    TGlobal global;
    // Declared after db and global because the tab is built from them, and members are constructed
    // in declaration order.
    EntryTab tab{global, db.house};

    // BitBtn1Click resets the tab, so every fixture starts on a new invoice.
    EntryFixture() { tab.BitBtn1Click(); }

    // A complete, realistic invoice.
    void fill() {
        tab.Edit1->setText(QStringLiteral("144031900111"));
        tab.Edit48->setText(QStringLiteral("00012345"));
        tab.Edit6->setText(QStringLiteral("深圳市华强电子有限公司"));
        tab.Edit49->setText(QStringLiteral("91440300MA5F"));
        tab.Edit3->setText(QStringLiteral("平安餐饮店"));
        tab.Edit50->setText(QStringLiteral("92440300L123"));
        tab.Edit4->setText(QStringLiteral("福田区税务局"));
        tab.Edit5->setText(QStringLiteral("2026-12-01"));
        tab.ComboBox11->setEditText(QStringLiteral("系统管理员"));
        tab.Edit57->setText(QStringLiteral("餐饮业"));
        tab.lines[0].name->setText(QStringLiteral("餐费"));
        tab.lines[0].amount->setText(QStringLiteral("120.5"));
        tab.lines[1].name->setText(QStringLiteral("酒水"));
        tab.lines[1].amount->setText(QStringLiteral("36"));
    }
};
