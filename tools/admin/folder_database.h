#pragma once

// What the commands on a program folder's database share: the database opened as the program
// opens it, and an error said on stderr as the command's failure.

#include "data/dbhouse.h"
#include "data/schema.h"
#include "platform/global.h"

#include <QDir>
#include <QTextStream>
#include <stdexcept>

// Opens the database of the program folder `folder` with the key of its settings file.
inline void openFolder(Tdbhouse& house, const QString& folder) {
    const QDir dir(folder);
    const TGlobal settings(dir.filePath(QStringLiteral("piaoju")));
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
