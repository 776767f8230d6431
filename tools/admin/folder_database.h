#pragma once

// What the commands on a program folder's database share: the database opened as the program
// opens it, and an error said on stderr as the command's failure.

#include "data/dbhouse.h"
#include "data/schema.h"
#include "platform/global.h"

#include <QDir>
#include <QTextStream>
#include <stdexcept>

// Opens the database of the program folder `folder` as the program there opens it: the file,
// keyed as its settings say, or the server its settings name.
inline void openFolder(Tdbhouse& house, const QString& folder) {
    const QDir dir(folder);
    const TGlobal settings(dir.filePath(QStringLiteral("piaoju")));
    const platform::DatabaseSettings store = settings.databaseSettings();
    if (store.driver == platform::DatabaseSettings::Driver::PostgreSql) {
        house.openServer(store);
        return;
    }
    house.openConnection(dir.filePath(QString::fromLatin1(data::kDatabaseFileName)),
                         settings.databasePassword());
}

// Runs `body`; an error ends the command with status 1 and its message on `err`.
template <class Body> int reporting(QTextStream& err, Body&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        err << "piaoju-admin: " << e.what() << '\n';
        return 1;
    }
}
