#pragma once

#include "maintenance/backup.h"
#include "maintenance/inspection.h"

#include <QDateTime>
#include <QString>

class Tdbhouse;

namespace maintenance {

inline constexpr auto kNoBackupFile = "备份文件不存在，不能恢复！";
inline constexpr auto kNotABackup =
    "所选文件不是本程序的数据备份，或者它的数据库密码与本程序的不同，不能恢复！";
inline constexpr auto kDamagedBackup = "备份文件已损坏，不能恢复！";
inline constexpr auto kBackupIsDatabase = "所选文件就是正在使用的数据库，不能恢复！";
inline constexpr auto kForeignPassword =
    "备份中操作员 %1（%2）的密码不是本程序保存的形式，这个备份不能恢复！";
inline constexpr auto kFolderInUse = "其他程序正在使用这个程序文件夹，现在不能恢复！";
inline constexpr auto kRestoreFailed = "数据恢复出错，当前数据库没有改变。";

// Copies the backup `file` into a private snapshot (beside the database at `databasePath`, or
// in the temporary folder) and has `inspector` open it with `key`, only to read it, in a
// process of its own: it is taken for ours only when its schema is ours (checkOurSchema),
// every operator's password is a hash of ours and the engine finds it sound; then its
// invoices are counted. Throws BackupError: kNoBackupFile, kBackupIsDatabase (`file` is the
// database at `databasePath`), kNotABackup (not a regular file of bounded size, not a
// database of ours, another key, or a schema that is not ours, the entry named in the cause),
// kForeignPassword (the operator named), kDamagedBackup (the check fails), kUnreadableBackup
// (the inspecting process crashed or ran out of time), kRestoreFailed (no room for the
// snapshot).
BackupSummary inspectBackup(const QString& file, const QString& key,
                            const QString& databasePath = {},
                            const Inspector& inspector = Inspector::installed());

// Where the database is kept before a restore replaces it: beside it, named after the time.
QString safetyCopyPath(const QString& databasePath, const QDateTime& now);

struct Restored {
    Outcome outcome = Outcome::Cancelled;
    QString safetyCopy; // the database as it was before, kept beside it
    // False when the restored database is in place but the folder could not be flushed.
    bool durable = true;
    Freed freed;
};

// The text that tells a finished restore: done, the safety copy, the flush warning, the
// clean-up.
QString restoredText(const Restored& restored);

// Replaces the database at `databasePath`, open in `house`, by the rows of the backup `file`:
// the backup is copied once into a private snapshot beside the database and checked as
// inspectBackup does, the snapshot's rows (never the chosen file's) are copied into a new database of the
// program's own schema beside the database (never the file itself), which is checked again;
// then the current database is kept as a safety copy, the new one renamed over it and `house`
// reconnected. Refused while another program works on the program folder (kFolderInUse, the
// program named). Any failure before the rename leaves the database as it was; a restored
// file that does not open puts the previous one back. `house` is connected afterwards in
// every case where the database could be opened. Throws BackupError (the inspection's
// messages, kFolderInUse, kRestoreFailed with the cause).
Restored restoreDatabase(Tdbhouse& house, const QString& databasePath, const QString& file,
                         const QString& key, const CopyProgress& progress = {},
                         const Inspector& inspector = Inspector::installed());

} // namespace maintenance
