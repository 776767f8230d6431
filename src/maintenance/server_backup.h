#pragma once

#include "platform/global.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class Tdbhouse;

namespace maintenance {

// The file a server's backup is written to in the backup folder, and the previous one kept.
inline constexpr auto kServerBackupName = "piaoju.dump";
inline constexpr auto kPreviousServerBackupName = "piaoju-上次备份.dump";

// What a server's backup did.
struct ServerBacked {
    QString file;     // the dump written
    QString previous; // where the dump it replaced was kept; empty when there was none
    // True when the dump was restored into a scratch database and every table's rows counted
    // there as in the database; false when no scratch database could be made (the role may
    // not create databases) and the dump's table of contents alone was read back.
    bool restoredToScratch = false;
    QString scratchRefusal;                         // why not, the server's words
    std::vector<std::pair<QString, qint64>> counts; // each table's rows in the dump
};

// The server's tools of the server's major version: `/usr/lib/postgresql/<v>/bin/<name>`, or
// `<name>` on PATH. Throws BackupError when there is none.
QString serverTool(const QString& name, int majorVersion);

// Backs up the server database `house` is connected to (`settings` name it) into `folder`:
// pg_dump in its custom format, in one snapshot whose row counts are read alongside; checked
// by restoring it into a scratch database and counting again (or reading its table of
// contents, when no scratch database can be made); then put in place of the previous dump,
// which is kept as kPreviousServerBackupName. The password reaches the tools through their
// environment, never their command line. Throws BackupError.
ServerBacked backupServer(Tdbhouse& house, const platform::DatabaseSettings& settings,
                          const QString& folder, const QString& programFolder);

// The text that tells a finished server backup.
QString serverBackedText(const ServerBacked& backed);

// The other sessions on the server database, each as "name（address）".
QStringList otherSeats(Tdbhouse& house);

// Restores the server database from the dump `file` (pg_restore --clean --if-exists
// --single-transaction: all of it or nothing). Refused while other seats are connected, naming
// them. Throws BackupError.
void restoreServer(Tdbhouse& house, const platform::DatabaseSettings& settings,
                   const QString& file);

} // namespace maintenance
