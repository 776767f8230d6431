/*
 * Builds a main window for tests in a fixed order: database, prompt scope, optional settings
 * converted to GB18030 in piaoju.ini, TGlobal, then TFormmain over db.house. runLogin is replaced
 * so that no login dialog runs. Members are destroyed in reverse order, so window goes before
 * global, prompt and db.
 */
#pragma once

#include "app/formmain.h"
#include "invoice/ui/entry_tab.h"
#include "platform/encoding.h"
#include "platform/global.h"

#include "support/scripted_prompt.h"
#include "support/test_database.h"

#include <QFile>
#include <memory>

// The main window over a delivered database, with optional settings, logged in at once.
struct Program {
    TestDatabase db;
    ScriptedPrompt::Scope prompt;
    std::unique_ptr<TGlobal> global;
    std::unique_ptr<TFormmain> window;

    explicit Program(const QByteArray& settings = {}) {
        if (!settings.isEmpty()) {
            QFile ini(db.program.file("piaoju.ini"));
            ini.open(QIODevice::WriteOnly);
            ini.write(platform::toGb18030(QString::fromUtf8(settings)));
        }
        global = std::make_unique<TGlobal>();
        window = std::make_unique<TFormmain>(*global, db.house);
        window->runLogin = [] { return true; };
    }
    EntryTab& entry() { return *window->TabSheet1; }
};
