#pragma once

#include "data/verified_copy.h"

#include <QString>
#include <stdexcept>

class Tdbhouse;

namespace data {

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

// Makes sure that `folder` can take the backup and returns the backup file in it: a relative
// folder is taken inside the program folder, a missing folder is created (its last level
// only), and the program folder itself is refused, since the backup would be the database. Throws BackupError with kNoBackupFolder or
// kWrongBackupFolder.
QString prepareBackupFolder(const QString& folder, const QString& programFolder);

enum class Outcome { Done, Cancelled };

// Backs up the database open in `house` into `folder`: a verified copy replaces the previous
// backup there, which stays as it was after any failure or a cancel. The data module stays
// connected throughout. Throws BackupError (kNoBackupFolder, kWrongBackupFolder, or
// kBackupFailed with the cause).
Outcome backupDatabase(Tdbhouse& house, const QString& key, const QString& folder,
                       const QString& programFolder, const CopyProgress& progress = {});

} // namespace data
