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
    std::vector<QVariantMap> rows(const QString& statement, const Bindings& bindings = {});
    // Runs a statement that changes data.
    void exec(const QString& statement, const Bindings& bindings = {});
};

inline constexpr auto kDeliveredKey = "q7w2e9r4t6y8";

// A connection of its own to a database file (created when missing), keyed with the
// delivered key, outside any data module: for fixtures that the program would not make and
// for a second user of the same file. Use it in the thread that made it.
class RawConnection {
public:
    explicit RawConnection(const QString& path);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // Runs one statement; throws data::StatementError. Returns the first column of each row.
    QVariantList exec(const QString& statement, const Bindings& bindings = {});

private:
    QString name_;
};
