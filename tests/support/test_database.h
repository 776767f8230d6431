#pragma once

#include "data/dbhouse.h"
#include "support/temp_program.h"

#include <QVariantMap>

// A fresh program folder holding a delivered database, and a data module connected to it.
class TestDatabase {
public:
    TestDatabase();

    TempProgram program;
    Tdbhouse house;

    QString path() const { return program.file(QStringLiteral("kbwDemo.mdb")); }

    // The rows of a plain query as column → value maps.
    std::vector<QVariantMap> rows(const QString& statement);
    // Runs a statement that changes data.
    void exec(const QString& statement, const Bindings& bindings = {});
};

inline constexpr auto kDeliveredKey = "q7w2e9r4t6y8";
