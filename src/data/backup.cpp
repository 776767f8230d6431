#include "data/backup.h"

#include "data/dbhouse.h"
#include "data/keyed_file.h"
#include "data/schema.h"

#include <QDir>
#include <QFileInfo>

namespace data {

BackupError::BackupError(const QString& message, const QString& cause)
    : std::runtime_error(
          (cause.isEmpty() ? message : message + QLatin1Char('\n') + cause).toStdString()),
      message_(message), cause_(cause) {}

QString BackupError::text() const {
    return QString::fromStdString(what());
}

QString defaultBackupFolder(const QString& programFolder) {
    return QDir(programFolder).filePath(QStringLiteral("backup"));
}

QString prepareBackupFolder(const QString& folder, const QString& programFolder) {
    if (folder.trimmed().isEmpty())
        throw BackupError(QString::fromUtf8(kNoBackupFolder));
    // A typed name is a folder in the program folder, wherever the program was started from.
    const QString trimmed = QDir(programFolder).filePath(folder.trimmed());
    const QFileInfo info(trimmed);
    // Only the last level is created: a folder whose parent is missing is a typing mistake.
    if (!info.exists())
        QDir(info.absolutePath()).mkdir(info.fileName());
    if (!QFileInfo(trimmed).isDir())
        throw BackupError(QString::fromUtf8(kNoBackupFolder));
    // Compared as the file system sees them: a trailing separator, "..", or a link to the
    // program folder all name the same folder.
    if (QFileInfo(trimmed).canonicalFilePath() == QFileInfo(programFolder).canonicalFilePath())
        throw BackupError(QString::fromUtf8(kWrongBackupFolder));
    return QDir(QFileInfo(trimmed).absoluteFilePath())
        .filePath(QString::fromLatin1(kDatabaseFileName));
}

Outcome backupDatabase(Tdbhouse& house, const QString& key, const QString& folder,
                       const QString& programFolder, const CopyProgress& progress) {
    const QString target = prepareBackupFolder(folder, programFolder);
    try {
        if (!house.connected())
            throw CopyError(QStringLiteral("数据库没有打开"));
        std::optional<VerifiedCopy> copy = makeVerifiedCopy(
            engineHandle(house.democnn), QFileInfo(target).absolutePath(), key, progress);
        if (!copy)
            return Outcome::Cancelled;
        copy->replace(target);
        return Outcome::Done;
    } catch (const CopyError& e) {
        throw BackupError(QString::fromUtf8(kBackupFailed), e.cause());
    }
}

} // namespace data
