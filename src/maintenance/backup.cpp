#include "maintenance/backup.h"

#include "data/dbhouse.h"
#include "data/errors.h"
#include "data/keyed_file.h"
#include "data/schema.h"
#include "platform/instance_lock.h"
#include "platform/message_text.h"
#include "platform/open_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <cerrno>
#include <sys/stat.h>

namespace maintenance {
namespace {

// What marks a folder as the program folder of a copy of the program.
constexpr const char* kProgramFiles[] = {"piaoju", "piaoju.ini", "piaoju-admin"};

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The previous backup keeps a name of its own, under which the one before it is replaced: a
// second name and a rename where the file system has links, a rename alone where it has none
// (a memory stick), so that some backup stays in the folder at every moment.
struct Kept {
    QString previous;
    bool moved = false; // the backup itself was renamed: it has to go back if the new one fails
};

Kept keepPrevious(const QString& target) {
    if (!QFileInfo::exists(target))
        return {};
    const QString previous =
        QFileInfo(target).absoluteDir().filePath(QString::fromUtf8(kPreviousBackupName));
    const QString link = previous + QStringLiteral(".new");
    QFile::remove(link);
    if (linkFile(target, link)) {
        if (renameFile(link, previous))
            return {previous, false};
        QFile::remove(link);
    } else if (renameFile(target, previous)) {
        return {previous, true};
    }
    throw CopyError(QStringLiteral("无法把原来的备份另存为 %1").arg(native(previous)));
}

// Our backups are whole when they are put in place and never written again, so a journal
// beside one is no transaction of ours: another program's, or one cut off in a copy of the
// folder. The engine would play it into whatever file next takes the name, the new backup or
// (taken along) the previous one, and ruin it. It is kept under a name the engine never reads,
// for whoever wants to look at it. Returns that name, or nothing when there was no journal.
QString moveJournalAside(const QString& database) {
    const QString journal = database + QStringLiteral("-journal");
    struct stat info {};
    if (::lstat(QFile::encodeName(journal).constData(), &info) != 0)
        return {};
    const QString stem =
        journal + QLatin1Char('.') +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem + QStringLiteral(".bak");
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = stem + QStringLiteral("-%1.bak").arg(n);
    if (!renameFile(journal, aside))
        throw CopyError(QStringLiteral("无法把备份文件夹中遗留的日志文件 %1 移开：%2")
                            .arg(native(journal), platform::systemErrorText(errno)));
    return aside;
}

// Opens the backup at its name, read only, as a restore will: a journal the engine would play
// into it, or anything else that keeps it from being read, is found now and not on the day
// it is needed. A read-only connection plays no journal: it refuses the file.
void checkPlaced(const QString& file, const QString& key) {
    try {
        const data::KeyedFile placed(file, key, data::KeyedFile::Mode::ReadOnly);
        {
            QSqlQuery read(placed.database());
            if (!read.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
                throw data::OpenError(data::messageOf(read.lastError()));
        }
        data::checkTables(placed.database());
    } catch (const data::OpenError& e) {
        throw CopyError(QStringLiteral("新的备份文件 %1 已经放好，却无法按恢复时的方式打开：%2")
                            .arg(native(file), e.message()));
    }
}

} // namespace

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
    const QString canonical = QFileInfo(trimmed).canonicalFilePath();
    if (canonical == QFileInfo(programFolder).canonicalFilePath())
        throw BackupError(QString::fromUtf8(kWrongBackupFolder));
    const QDir dir(canonical);
    for (const char* name : kProgramFiles) {
        if (QFileInfo::exists(dir.filePath(QLatin1String(name))))
            throw BackupError(
                QString::fromUtf8(kWrongBackupFolder),
                QStringLiteral("文件夹 %1 是另一份本程序的程序文件夹（其中有 %2），"
                               "备份会替换那里正在使用的数据库。")
                    .arg(native(canonical), QLatin1String(name)));
    }
    const QString target = dir.filePath(QString::fromLatin1(data::kDatabaseFileName));
    const auto users = platform::processesWithOpen(target);
    if (!users.empty())
        throw BackupError(QString::fromUtf8(kWrongBackupFolder),
                          QStringLiteral("文件 %1 正被 %2 打开使用，备份不能替换它。")
                              .arg(native(target), platform::describe(users)));
    return target;
}

QString backedText(const Backed& backed) {
    QStringList lines{QString::fromUtf8(kBackupDone)};
    if (!backed.previous.isEmpty())
        lines << QStringLiteral("原来的备份已另存为：%1").arg(native(backed.previous));
    for (const QString& aside : backed.journalsAside)
        lines << QStringLiteral("备份文件夹中遗留的日志文件不属于本程序的备份，已改名为：%1")
                     .arg(native(aside));
    if (!backed.durable)
        lines << QStringLiteral("注意：新的备份已经放好，但文件夹没能写入磁盘；"
                                "请不要马上拔出存储设备或关机，稍后再备份一次。");
    if (const QString freed = freedText(backed.freed); !freed.isEmpty())
        lines << freed;
    return lines.join(QLatin1Char('\n'));
}

Backed backupDatabase(Tdbhouse& house, const QString& key, const QString& folder,
                      const QString& programFolder, const CopyProgress& progress) {
    Backed backed;
    backed.file = prepareBackupFolder(folder, programFolder);
    try {
        if (!house.connected())
            throw CopyError(QStringLiteral("数据库没有打开"));
        const QString targetFolder = QFileInfo(backed.file).absolutePath();
        backed.freed = removeStaleTemporaries(targetFolder);
        std::optional<VerifiedCopy> copy =
            makeVerifiedCopy(data::engineHandle(house.democnn), targetFolder, key, progress);
        if (!copy)
            return backed;
        for (const QString& name : {QString::fromUtf8(kPreviousBackupName),
                                    QString::fromLatin1(data::kDatabaseFileName)}) {
            const QString aside = moveJournalAside(QDir(targetFolder).filePath(name));
            if (!aside.isEmpty())
                backed.journalsAside << aside;
        }
        const Kept kept = keepPrevious(backed.file);
        backed.previous = kept.previous;
        try {
            backed.durable = copy->replace(backed.file);
        } catch (const CopyError&) {
            if (kept.moved)
                renameFile(kept.previous, backed.file);
            throw;
        }
        checkPlaced(backed.file, key);
        backed.outcome = Outcome::Done;
        return backed;
    } catch (const CopyError& e) {
        throw BackupError(QString::fromUtf8(kBackupFailed), e.cause());
    }
}

} // namespace maintenance
