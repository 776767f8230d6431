#include "maintenance/restore.h"

#include "data/dbhouse.h"
#include "data/errors.h"
#include "data/keyed_file.h"
#include "data/passwords.h"
#include "data/schema.h"
#include "data/schema_check.h"
#include "data/statements.h"
#include "platform/instance_lock.h"
#include "platform/message_text.h"
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <cerrno>
#include <memory>
#include <sys/stat.h>

namespace maintenance {

using data::KeyedFile;
using data::OpenError;
using data::checkOurSchema;
using data::isOurPasswordHash;
using data::messageOf;
namespace {

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

BackupSummary summarize(const QSqlDatabase& db) {
    QSqlQuery query(db);
    if (!query.exec(sql::text(sql::kInvoiceSpan)) || !query.next())
        throw BackupError(text(kDamagedBackup), messageOf(query.lastError()));
    return {query.value(QStringLiteral("expr1001")).toLongLong(),
            query.value(QStringLiteral("rq0")).toString(),
            query.value(QStringLiteral("rq1")).toString()};
}

// A password kept in the clear, or hashed with a cost of somebody else's choosing, would let in
// whoever made the file, or stall the login for minutes.
void checkOperators(const QSqlDatabase& db) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql::text(sql::kOperatorsByIid)))
        throw BackupError(text(kDamagedBackup), messageOf(query.lastError()));
    while (query.next()) {
        if (!isOurPasswordHash(query.value(QStringLiteral("mm")).toString()))
            throw BackupError(text(kForeignPassword)
                                  .arg(query.value(QStringLiteral("py")).toString().left(20),
                                       query.value(QStringLiteral("zgxm")).toString().left(20)));
    }
}

// The current database stays beside the restored one under its own name: a second name for
// the same file where the file system allows, a flushed copy otherwise. The new name is flushed
// with its folder before anything replaces the database: a power cut after the rename must not
// find the restored file in place and the previous one without a name.
void keepSafetyCopy(const QString& databasePath, const QString& safetyPath) {
    const bool linked = linkFile(databasePath, safetyPath);
    if (!linked && (!QFile::copy(databasePath, safetyPath) || !platform::makePrivate(safetyPath) ||
                    !syncToDisk(safetyPath))) {
        QFile::remove(safetyPath);
        throw CopyError(QStringLiteral("无法把当前数据库另存为 %1").arg(safetyPath));
    }
    if (!syncToDisk(QFileInfo(safetyPath).absolutePath())) {
        const int error = errno;
        QFile::remove(safetyPath);
        throw CopyError(QStringLiteral("无法把当前数据库的另存 %1 写入磁盘：%2")
                            .arg(safetyPath, platform::systemErrorText(error)));
    }
}

// The restored database is read and written by whoever could before, and by nobody else.
void takeOverAccess(const QString& databasePath, const QString& restored) {
    struct stat before {};
    mode_t mode = S_IRUSR | S_IWUSR;
    if (::stat(QFile::encodeName(databasePath).constData(), &before) == 0)
        mode |= before.st_mode & (S_IRGRP | S_IWGRP);
    ::chmod(QFile::encodeName(restored).constData(), mode);
}

// The folder to itself for the length of the restore: the running program turns its own
// shared hold into an exclusive one; a tool takes one of its own.
class FolderToItself {
public:
    explicit FolderToItself(const QString& folder) {
        if (platform::InstanceLock* own = platform::programInstanceLock()) {
            if (own->makeExclusive())
                program_ = own;
        } else {
            auto lock =
                std::make_unique<platform::InstanceLock>(folder, platform::InstanceLock::Kind::Exclusive);
            if (lock->held())
                tool_ = std::move(lock);
        }
        if (!program_ && !tool_)
            throw BackupError(text(kFolderInUse),
                              QStringLiteral("正在使用的程序：%1。请先退出它，再恢复数据。")
                                  .arg(platform::InstanceLock::othersText(folder)));
    }
    ~FolderToItself() {
        if (program_)
            program_->makeShared();
    }
    FolderToItself(const FolderToItself&) = delete;
    FolderToItself& operator=(const FolderToItself&) = delete;

private:
    platform::InstanceLock* program_ = nullptr;
    std::unique_ptr<platform::InstanceLock> tool_;
};

} // namespace

BackupSummary inspectBackup(const QString& file, const QString& key, const QString& databasePath) {
    if (!QFileInfo(file).isFile())
        throw BackupError(text(kNoBackupFile));
    if (!databasePath.isEmpty() &&
        QFileInfo(file).canonicalFilePath() == QFileInfo(databasePath).canonicalFilePath())
        throw BackupError(text(kBackupIsDatabase));
    {
        std::unique_ptr<KeyedFile> backup;
        try {
            backup = std::make_unique<KeyedFile>(file, key, KeyedFile::Mode::ReadOnly);
            checkOurSchema(backup->database());
        } catch (const OpenError& e) {
            throw BackupError(text(kNotABackup), e.message());
        }
        checkOperators(backup->database());
    }
    try {
        verifyDatabase(file, key, true);
    } catch (const CopyError& e) {
        throw BackupError(text(kDamagedBackup), e.cause());
    }
    const KeyedFile backup(file, key, KeyedFile::Mode::ReadOnly);
    return summarize(backup.database());
}

QString safetyCopyPath(const QString& databasePath, const QDateTime& now) {
    const QFileInfo database(databasePath);
    const QString stem =
        database.absoluteDir().filePath(database.completeBaseName() + QStringLiteral("-恢复前-") +
                                        now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString path = stem + QStringLiteral(".mdb");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("-%1.mdb").arg(n);
    return path;
}

QString restoredText(const Restored& restored) {
    QStringList lines{QStringLiteral("数据恢复完毕。恢复前的数据库已另存为：\n%1")
                          .arg(QDir::toNativeSeparators(restored.safetyCopy))};
    if (!restored.durable)
        lines << QStringLiteral("注意：恢复的数据库已经放好，但文件夹没能写入磁盘；"
                                "请不要马上关机，如有疑问请重新启动本程序后查看数据。");
    if (const QString freed = freedText(restored.freed); !freed.isEmpty())
        lines << freed;
    return lines.join(QLatin1Char('\n'));
}

Restored restoreDatabase(Tdbhouse& house, const QString& databasePath, const QString& file,
                         const QString& key, const CopyProgress& progress) {
    inspectBackup(file, key, databasePath);
    const QString folder = QFileInfo(databasePath).absolutePath();
    const FolderToItself alone(folder);

    Restored restored;
    restored.freed = removeStaleTemporaries(folder);
    std::optional<VerifiedCopy> copy = [&] {
        try {
            return makeRestoredCopy(file, folder, key, progress);
        } catch (const CopyError& e) {
            throw BackupError(text(kRestoreFailed), e.cause());
        }
    }();
    if (!copy)
        return restored;

    restored.safetyCopy = safetyCopyPath(databasePath, QDateTime::currentDateTime());
    house.closeConnection();
    try {
        // A journal left by another program would be played back into the restored file.
        if (QFileInfo::exists(databasePath + QStringLiteral("-journal")))
            throw CopyError(QStringLiteral("数据库正被其他程序使用，请先退出其他程序"));
        keepSafetyCopy(databasePath, restored.safetyCopy);
        takeOverAccess(databasePath, copy->path());
        restored.durable = copy->replace(databasePath);
    } catch (const CopyError& e) {
        // Nothing was renamed: the second name of the current database goes again.
        QFile::remove(restored.safetyCopy);
        house.openConnection(databasePath, key);
        throw BackupError(text(kRestoreFailed), e.cause());
    }
    restored.outcome = Outcome::Done;
    try {
        house.openConnection(databasePath, key);
    } catch (const OpenError& e) {
        // The restored file passed every check but does not open as our database: the
        // previous database goes back in its place.
        renameFile(restored.safetyCopy, databasePath);
        house.openConnection(databasePath, key);
        throw BackupError(text(kRestoreFailed), e.message());
    }
    return restored;
}

} // namespace maintenance
