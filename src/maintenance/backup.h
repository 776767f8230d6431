#pragma once

#include "maintenance/verified_copy.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

class Tdbhouse;

namespace maintenance {

// A backup or restore that did not happen. `message` is what the user is told; `cause`, when
// there is one, says what went wrong underneath.
class BackupError : public std::runtime_error {
public:
    explicit BackupError(const QString& message, const QString& cause = {});
    QString message() const { return message_; }
    QString cause() const { return cause_; }
    // The message, and the cause on a line of its own.
    QString text() const;

private:
    QString message_;
    QString cause_;
};

inline constexpr auto kNoBackupFolder = "路径不存在，不能备份！";
inline constexpr auto kWrongBackupFolder = "备份路径不对，不能备份！";
inline constexpr auto kBackupFailed = "数据备份出错，请确定退出了所有应用程序！";
inline constexpr auto kBackupDone = "数据备份完毕";

// The folder the backup goes to unless the user picks another: "backup" in the program folder.
QString defaultBackupFolder(const QString& programFolder);

// The name the previous backup of a folder keeps when a new one takes its place.
inline constexpr auto kPreviousBackupName = "kbwDemo-上次备份.mdb";

// Makes sure that `folder` can take the backup and returns the backup file in it: a relative
// folder is taken inside the program folder, a missing folder is created (its last level
// only). Refused with kWrongBackupFolder, the cause naming what is there: the program folder
// itself (the backup would be the database), a folder of another copy of the program (its
// executable or settings file: the backup would replace its live database), and a folder whose
// database file a running program has open. Throws BackupError with kNoBackupFolder or
// kWrongBackupFolder.
QString prepareBackupFolder(const QString& folder, const QString& programFolder);

enum class Outcome { Done, Cancelled };

// What a backup or a restore did, to be told as it is.
struct Backed {
    Outcome outcome = Outcome::Cancelled;
    QString file;     // the backup file written
    QString previous; // where the backup it replaced was kept; empty when there was none
    // False when the new file is in place but the folder could not be flushed to disk: a
    // power cut before the system writes it could still undo the replacement.
    bool durable = true;
    Freed freed; // temporary files of interrupted copies removed first
    // Journals found beside the backup or the previous backup, under the names they were
    // moved to (the engine would have played them into the file).
    QStringList journalsAside;
};

// The text that tells a finished backup: kBackupDone, where the previous backup was kept,
// the journals moved aside, a warning when the folder was not flushed, and what the clean-up
// freed.
QString backedText(const Backed& backed);

// Backs up the database open in `house` into `folder`: a verified copy takes the place of the
// previous backup there, which is kept as kPreviousBackupName beside it; a journal beside
// either name is moved aside first, and the new backup is opened at its name as a restore
// will open it. After any failure before the rename, or a cancel, the folder is as it was. The data module stays connected throughout. Throws
// BackupError (kNoBackupFolder, kWrongBackupFolder, or kBackupFailed with the cause).
Backed backupDatabase(Tdbhouse& house, const QString& key, const QString& folder,
                      const QString& programFolder, const CopyProgress& progress = {});

} // namespace maintenance
