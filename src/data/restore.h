#pragma once

#include "data/backup.h"

#include <QDateTime>
#include <QString>

class Tdbhouse;

namespace data {

inline constexpr auto kNoBackupFile = "备份文件不存在，不能恢复！";
inline constexpr auto kNotABackup =
    "所选文件不是本程序的数据备份，或者它的数据库密码与本程序的不同，不能恢复！";
inline constexpr auto kDamagedBackup = "备份文件已损坏，不能恢复！";
inline constexpr auto kBackupIsDatabase = "所选文件就是正在使用的数据库，不能恢复！";
inline constexpr auto kRestoreFailed = "数据恢复出错，当前数据库没有改变。";

// What a backup holds, shown before the user confirms a restore.
struct BackupSummary {
    long long invoices = 0;
    QString firstDate; // yyyy-MM-dd; empty without invoices
    QString lastDate;
};

// Opens the backup `file` with `key`, has the engine check it and counts its invoices.
// Throws BackupError: kNoBackupFile, kBackupIsDatabase (`file` is the database at
// `databasePath`), kNotABackup (not a database of ours, or another key), kDamagedBackup (the
// check fails).
BackupSummary inspectBackup(const QString& file, const QString& key,
                            const QString& databasePath = {});

// Where the database is kept before a restore replaces it: beside it, named after the time.
QString safetyCopyPath(const QString& databasePath, const QDateTime& now);

struct Restored {
    Outcome outcome = Outcome::Cancelled;
    QString safetyCopy; // the database as it was before, kept beside it
};

// Replaces the database at `databasePath`, open in `house`, by the backup `file`: the backup
// is checked as inspectBackup does and copied beside the database as a verified copy; then the
// current database is kept as a safety copy, the copy renamed over it and `house` reconnected.
// Any failure before the rename leaves the database as it was; a restored file that does not
// open puts the previous one back. `house` is connected afterwards in every case where the
// database could be opened. Throws BackupError (the inspection's messages, kBackupIsDatabase,
// kRestoreFailed with the cause).
Restored restoreDatabase(Tdbhouse& house, const QString& databasePath, const QString& file,
                         const QString& key, const CopyProgress& progress = {});

} // namespace data
