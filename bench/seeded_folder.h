#pragma once

// The seeded program folder a benchmark measures (PIAOJU_BENCH_FOLDER, else the benchmark's own
// default), its database opened once through the program's data module and once by the engine
// itself, the peer.

#include "raw_engine.h"

#include "data/dbhouse.h"
#include "data/schema.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <string>

namespace bench {

// The key the seeding gives a new database.
inline constexpr const char* kKey = "q7w2e9r4t6y8";

inline QString& defaultFolder() {
    static QString folder;
    return folder;
}

// Names the folder measured when PIAOJU_BENCH_FOLDER does not; says where to seed one and returns
// false when it holds no database.
inline bool useFolder(const char* fallback) {
    defaultFolder() = QString::fromLocal8Bit(fallback);
    const QByteArray set = qgetenv("PIAOJU_BENCH_FOLDER");
    if (!set.isEmpty())
        defaultFolder() = QString::fromLocal8Bit(set);
    const QString path =
        QDir(defaultFolder()).filePath(QString::fromLatin1(data::kDatabaseFileName));
    if (QFile::exists(path))
        return true;
    std::fprintf(stderr, "no database at %s: seed one first (see the top of this file)\n",
                 path.toLocal8Bit().constData());
    return false;
}

inline QString folder() {
    return defaultFolder();
}

inline std::string databasePath() {
    return QDir(folder()).filePath(QString::fromLatin1(data::kDatabaseFileName)).toStdString();
}

inline Tdbhouse& house() {
    static Tdbhouse* h = [] {
        auto* opened = new Tdbhouse;
        opened->openConnection(QString::fromStdString(databasePath()), QString::fromLatin1(kKey));
        return opened;
    }();
    return *h;
}

inline RawEngine& engine() {
    static RawEngine raw(databasePath(), kKey);
    return raw;
}

} // namespace bench
