/*
 * Makes a checked copy of an open SQLite database. makeVerifiedCopy reserves a temporary name in
 * the target folder and copies the source page by page, through the engine's online backup, into a
 * new keyed file. It then syncs that file to disk and runs verifyDatabase on it. The returned
 * VerifiedCopy owns the temporary file and deletes it, with its journal, when destroyed, unless
 * replace() has renamed it over the target. Failures throw CopyError, while a cancel returns
 * nullopt and leaves removal to the destructor.
 */
#include "data/verified_copy.h"

#include "data/errors.h"
#include "data/keyed_file.h"
#include "data/schema.h"
#include "data/sqlite_api.h"
#include "data/statements.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace data {
namespace {

// 1 MiB of 4 KiB pages between two looks at the progress.
constexpr int kPagesPerStep = 256;
// How often a step that finds the source locked by another program is tried again.
constexpr int kBusyRetries = 100;
// Busy results are counted over the whole copy, not in a row: after 100 of them, about 5 s of
// waiting in all, the copy ends with the busy error.
constexpr int kBusyWaitMs = 50;

QString engineCause(int code) {
    return describeEngineError(code, QString::fromUtf8(sqlite3_errstr(code)));
}

void removeWithJournal(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

} // namespace

// Works on a folder as well as a file, since replace() syncs the directory through it. close runs
// even when fsync failed, so the descriptor is never left open.
bool syncToDisk(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// The moved-from object keeps an empty path, so only one owner ever deletes the file.
VerifiedCopy::VerifiedCopy(VerifiedCopy&& other) noexcept : path_(std::exchange(other.path_, {})) {}

VerifiedCopy::~VerifiedCopy() {
    if (!path_.isEmpty())
        removeWithJournal(path_);
}

void VerifiedCopy::replace(const QString& target) {
    if (::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target).constData()) != 0)
        throw CopyError(QStringLiteral("无法把备份文件改名为 %1").arg(target));
    // Cleared before the folder sync, so a throw below cannot make the destructor delete the
    // renamed target.
    path_.clear();
    // The new name is durable only once the folder's entries are on disk.
    if (!syncToDisk(QFileInfo(target).absolutePath()))
        throw CopyError(
            QStringLiteral("无法把文件夹 %1 写入磁盘").arg(QFileInfo(target).absolutePath()));
}

void verifyDatabase(const QString& path, const QString& key) {
    try {
        const KeyedFile file(path, key);
        {
            QSqlQuery check(file.database());
            if (!check.exec(sql::text(sql::kIntegrityCheck)))
                throw CopyError(messageOf(check.lastError()));
            // No row gives an empty verdict, which fails the check like any other text but "ok".
            const QString verdict = check.next() ? check.value(0).toString() : QString();
            if (verdict != QLatin1String("ok"))
                throw CopyError(QStringLiteral("数据库完整性检查未通过（%1）").arg(verdict));
        }
        checkTables(file.database());
    } catch (const OpenError& e) {
        // Open failures become CopyError, so callers catch one type for the whole copy.
        throw CopyError(e.message());
    }
}

std::optional<VerifiedCopy> makeVerifiedCopy(sqlite3* source, const QString& folder,
                                             const QString& key, const CopyProgress& progress) {
    QString path;
    {
        // Used only to reserve a unique name. Auto-remove is off and the handle closes at the
        // block's end, leaving the file for KeyedFile to create into.
        QTemporaryFile reserve(QDir(folder).filePath(QStringLiteral(".kbwDemo-XXXXXX.tmp")));
        reserve.setAutoRemove(false);
        if (!reserve.open())
            throw CopyError(QStringLiteral("无法在文件夹 %1 中写入文件（%2）")
                                .arg(QDir::toNativeSeparators(folder), reserve.errorString()));
        path = reserve.fileName();
    }
    // Taken before anything else can throw, so every failure below removes the reserved file.
    VerifiedCopy copy(path);
    bool cancelled = false;
    {
        KeyedFile target = [&] {
            try {
                return KeyedFile(path, key, KeyedFile::Mode::Create);
            } catch (const OpenError& e) {
                throw CopyError(e.message());
            }
        }();
        sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", source, "main");
        if (!backup)
            throw CopyError(engineCause(sqlite3_extended_errcode(target.handle())));
        int rc = SQLITE_OK;
        int busy = 0;
        for (;;) {
            rc = sqlite3_backup_step(backup, kPagesPerStep);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                if (++busy > kBusyRetries)
                    break;
                sqlite3_sleep(kBusyWaitMs);
            } else if (rc != SQLITE_OK) {
                break;
            }
            const qint64 total = sqlite3_backup_pagecount(backup);
            const qint64 done = total - sqlite3_backup_remaining(backup);
            // Called after each step that does not end the copy, busy waits included. For a
            // 1000-page source, the first step reports done 256 of total 1000.
            if (progress && rc != SQLITE_DONE && !progress(done, total)) {
                cancelled = true;
                break;
            }
        }
        // Always called, so the backup is released on cancel and error too.
        const int finished = sqlite3_backup_finish(backup);
        if (cancelled)
            return std::nullopt;
        if (rc != SQLITE_DONE)
            throw CopyError(engineCause(rc));
        if (finished != SQLITE_OK)
            throw CopyError(engineCause(finished));
    }
    // Synced before it is checked and returned, so a later replace() renames bytes already on
    // disk.
    if (!syncToDisk(path))
        throw CopyError(QStringLiteral("无法把备份文件写入磁盘"));
    verifyDatabase(path, key);
    return copy;
}

} // namespace data
