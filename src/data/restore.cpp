/*
 * Checks a backup and puts it in place of the live database. inspectBackup refuses a missing file
 * or the database itself, opens the backup with the key and checks its tables, has the engine
 * verify it, and reopens it to count its invoices. restoreDatabase runs that inspection, makes a
 * verified copy beside the database, then closes the connection in `house`, keeps the current file
 * under a safety name, replaces it with the copy and reconnects. Every failure after the close
 * reopens `house` before the BackupError is thrown.
 */
#include "data/restore.h"

#include "data/dbhouse.h"
#include "data/errors.h"
#include "data/keyed_file.h"
#include "data/schema.h"
#include "data/statements.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <unistd.h>

namespace data {
namespace {

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

BackupSummary summarize(const QSqlDatabase& db) {
    QSqlQuery query(db);
    // A failed query or one without a row counts as a damaged backup; the single row gives the
    // count and the first and last dates.
    if (!query.exec(sql::text(sql::kInvoiceSpan)) || !query.next())
        throw BackupError(text(kDamagedBackup), messageOf(query.lastError()));
    return {query.value(QStringLiteral("expr1001")).toLongLong(),
            query.value(QStringLiteral("rq0")).toString(),
            query.value(QStringLiteral("rq1")).toString()};
}

// The current database stays beside the restored one under its own name: a second name for
// the same file where the file system allows, a flushed copy otherwise.
void keepSafetyCopy(const QString& databasePath, const QString& safetyPath) {
    const QByteArray from = QFile::encodeName(databasePath);
    const QByteArray to = QFile::encodeName(safetyPath);
    // A hard link costs no copying. When the copy later replaces the database's name, the old file
    // lives on under the safety name.
    if (::link(from.constData(), to.constData()) == 0)
        return;
    // A copy that fails or is not flushed is removed, so that no partial file is left under the
    // safety name.
    if (!QFile::copy(databasePath, safetyPath) || !syncToDisk(safetyPath)) {
        QFile::remove(safetyPath);
        throw CopyError(QStringLiteral("无法把当前数据库另存为 %1").arg(safetyPath));
    }
}

} // namespace

BackupSummary inspectBackup(const QString& file, const QString& key, const QString& databasePath) {
    if (!QFileInfo(file).isFile())
        throw BackupError(text(kNoBackupFile));
    // An empty `databasePath` skips this test. Canonical paths make a symbolic link to the
    // database count as the database.
    if (!databasePath.isEmpty() &&
        QFileInfo(file).canonicalFilePath() == QFileInfo(databasePath).canonicalFilePath())
        throw BackupError(text(kBackupIsDatabase));
    try {
        const KeyedFile backup(file, key);
        checkTables(backup.database());
    } catch (const OpenError& e) {
        // Failing to open with the key or missing a table both mean the file is not one of ours.
        throw BackupError(text(kNotABackup), e.message());
    }
    try {
        verifyDatabase(file, key);
    } catch (const CopyError& e) {
        throw BackupError(text(kDamagedBackup), e.cause());
    }
    // The backup is opened again here, because the first KeyedFile ended with its try block.
    const KeyedFile backup(file, key);
    return summarize(backup.database());
}

QString safetyCopyPath(const QString& databasePath, const QDateTime& now) {
    const QFileInfo database(databasePath);
    const QString stem =
        database.absoluteDir().filePath(database.completeBaseName() + QStringLiteral("-恢复前-") +
                                        now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString path = stem + QStringLiteral(".mdb");
    // If the .mdb name and the -2.mdb name are both taken, the loop settles on -3.mdb.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("-%1.mdb").arg(n);
    return path;
}

Restored restoreDatabase(Tdbhouse& house, const QString& databasePath, const QString& file,
                         const QString& key, const CopyProgress& progress) {
    // Called only for its throws; the summary is not used.
    inspectBackup(file, key, databasePath);

    std::optional<VerifiedCopy> copy = [&] {
        try {
            const KeyedFile backup(file, key);
            return makeVerifiedCopy(backup.handle(), QFileInfo(databasePath).absolutePath(), key,
                                    progress);
        } catch (const OpenError& e) {
            throw BackupError(text(kRestoreFailed), e.message());
        } catch (const CopyError& e) {
            throw BackupError(text(kRestoreFailed), e.cause());
        }
    }();
    // An empty copy returns the default Restored (Cancelled) with the database untouched.
    if (!copy)
        return {};

    Restored restored{Outcome::Done, safetyCopyPath(databasePath, QDateTime::currentDateTime())};
    // The connection is closed before any file is linked or renamed.
    house.closeConnection();
    try {
        // A journal left by another program would be played back into the restored file.
        if (QFileInfo::exists(databasePath + QStringLiteral("-journal")))
            throw CopyError(QStringLiteral("数据库正被其他程序使用，请先退出其他程序"));
        keepSafetyCopy(databasePath, restored.safetyCopy);
        // The restored database is read and written by whoever could before.
        QFile::setPermissions(copy->path(), QFileInfo(databasePath).permissions());
        copy->replace(databasePath);
    } catch (const CopyError& e) {
        // The database is unchanged here, so it is reopened before throwing.
        house.openConnection(databasePath, key);
        throw BackupError(text(kRestoreFailed), e.cause());
    }
    try {
        house.openConnection(databasePath, key);
    } catch (const OpenError& e) {
        // The restored file passed every check but does not open as our database (a newer
        // schema, say): the previous database goes back in its place.
        ::rename(QFile::encodeName(restored.safetyCopy).constData(),
                 QFile::encodeName(databasePath).constData());
        house.openConnection(databasePath, key);
        throw BackupError(text(kRestoreFailed), e.message());
    }
    return restored;
}

} // namespace data
