#pragma once

#include "data/dbhouse.h"
#include "platform/global.h"

#include <QByteArray>

// A fresh database of the program's schema on the tests' PostgreSQL server (PostgresServer),
// made by its owner as `piaoju-admin new-database --server` makes it, and a data module
// connected to it as a seat. Each object has a database of its own.
// The [Database] lines of a piaoju.ini that names the server database `s` does (host, port,
// name, user, password, SSL mode).
QByteArray serverSettingsText(const platform::DatabaseSettings& s);

class TestServerDatabase {
public:
    TestServerDatabase();

    // The [Database] settings of a seat of this database.
    platform::DatabaseSettings settings() const;

    Tdbhouse house;
    QString name;
};
