#pragma once

#include "maintenance/backup.h"
#include "platform/global.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class Tdbhouse;

namespace maintenance {

// The file a server's backup is written to in the backup folder, and the previous one kept.
inline constexpr auto kServerBackupName = "piaoju.dump";
inline constexpr auto kPreviousServerBackupName = "piaoju-上次备份.dump";

// The steps of a server's backup and restore, as a progress window names them.
enum class ServerStep {
    Dump,    // the tables' rows written into the dump (rows done of the rows in the snapshot)
    Restore, // the dump read back into a database (bytes of the dump read, of its size)
    Count,   // the rows of the scratch database counted (tables done)
    Replace, // the dump put in place, or the restore committed: done, a cancel now is too late
};

// Told the step, what of it is done and its whole; answers false to cancel. Called several
// times a second while a tool runs, whether it has got further or not.
using ServerProgress = std::function<bool(ServerStep step, qint64 done, qint64 total)>;

// What a server's backup did.
struct ServerBacked {
    // Cancelled: the tool was stopped, its partial dump and any scratch database removed; the
    // previous dump is as it was.
    Outcome outcome = Outcome::Cancelled;
    bool cancelTooLate = false; // a cancel came after the dump had been put in place
    QString file;               // the dump written
    QString previous;           // where the dump it replaced was kept; empty when there was none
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
// `progress` may cancel at any step before the dump is put in place.
ServerBacked backupServer(Tdbhouse& house, const platform::DatabaseSettings& settings,
                          const QString& folder, const QString& programFolder,
                          const ServerProgress& progress = {});

// The text that tells a finished server backup.
QString serverBackedText(const ServerBacked& backed);

// The other sessions on the server database, each as "name（address）": the address when the
// role may see it, "本机" for the server's own socket, else the session's user.
QStringList otherSeats(Tdbhouse& house);

// What a server's restore did.
struct ServerRestored {
    // Cancelled: pg_restore was stopped before its commit and the database is as it was (the
    // tables checked to be the same tables).
    Outcome outcome = Outcome::Cancelled;
    bool cancelTooLate = false; // a cancel came when the restore had already been committed
};

// Restores the server database from the dump `file` (pg_restore --clean --if-exists
// --single-transaction: all of it or nothing). Refused while other seats are connected, naming
// them. The data module goes on over the same connection: its statements are planned again on
// the new tables, and its print staging is a table of the session's own, which the restore
// leaves alone. Throws BackupError.
ServerRestored restoreServer(Tdbhouse& house, const platform::DatabaseSettings& settings,
                             const QString& file, const ServerProgress& progress = {});

} // namespace maintenance
