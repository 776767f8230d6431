#include "maintenance/verified_copy.h"

#include "data/errors.h"
#include "data/keyed_file.h"
#include "data/schema.h"
#include "data/schema_check.h"
#include "data/sqlite_api.h"
#include "data/statements.h"
#include "platform/message_text.h"
#include "platform/private_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace maintenance {

using data::KeyedFile;
using data::SchemaEntry;
using data::currentSchemaEntries;
using data::OpenError;
using data::checkOurSchema;
using data::checkTables;
using data::createSchema;
using data::describeEngineError;
using data::messageOf;
using data::rebuildInvoiceIndexesAfter;
using data::upgradeRows;
namespace {

// 1 MiB of 4 KiB pages between two looks at the progress.
constexpr int kPagesPerStep = 256;
// Rows copied between two looks at the progress of a restore.
constexpr int kRowsPerStep = 4096;
// How often a step that finds the source locked by another program is tried again.
constexpr int kBusyRetries = 100;
constexpr int kBusyWaitMs = 50;

QString engineCause(int code) {
    return describeEngineError(code, QString::fromUtf8(sqlite3_errstr(code)));
}

QString engineCause(sqlite3* db) {
    return describeEngineError(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

KeyedFile openKeyed(const QString& path, const QString& key, KeyedFile::Mode mode) {
    try {
        return KeyedFile(path, key, mode);
    } catch (const OpenError& e) {
        throw CopyError(e.message());
    }
}

// A prepared statement that is finalised with the object.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql) : db_(db) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), -1, &statement_, nullptr) != SQLITE_OK)
            throw CopyError(engineCause(db));
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // True while there is a row; throws at an error.
    bool step() {
        const int rc = sqlite3_step(statement_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw CopyError(engineCause(db_));
        return false;
    }
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QStringList ourTables() {
    QStringList names;
    for (const SchemaEntry& entry : currentSchemaEntries()) {
        if (entry.type == QLatin1String("table") && entry.name != QLatin1String("sqlite_sequence"))
            names << entry.name;
    }
    return names;
}

QStringList columnsOf(sqlite3* db, const QString& table) {
    Statement info(db, QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)));
    QStringList columns;
    while (info.step())
        columns << QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1)));
    return columns;
}

qint64 countRows(sqlite3* db, const QString& table) {
    Statement count(db, QStringLiteral("SELECT count(*) FROM %1").arg(quoted(table)));
    return count.step() ? sqlite3_column_int64(count.get(), 0) : 0;
}

int schemaVersionOf(sqlite3* db) {
    Statement version(db, QStringLiteral("PRAGMA user_version"));
    return version.step() ? sqlite3_column_int(version.get(), 0) : 0;
}

struct Cancelled {};

// The rows of our tables from `source` into the same tables of `target`, with their keys, and
// each table's autonumber where the backup had counted further than its last row.
void copyRows(sqlite3* source, sqlite3* target, const CopyProgress& progress) {
    // A backup of an older version has not every table of ours; those stay empty.
    QStringList tables = ourTables();
    {
        QStringList present;
        Statement names(source,
                        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        while (names.step())
            present << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(names.get(), 0)));
        tables.removeIf([&](const QString& table) { return !present.contains(table); });
    }
    qint64 total = 0;
    for (const QString& table : tables)
        total += countRows(source, table);
    qint64 done = 0;
    for (const QString& table : tables) {
        const QStringList columns = columnsOf(target, table);
        QStringList names;
        QStringList places;
        for (int i = 0; i < columns.size(); ++i) {
            names << quoted(columns[i]);
            places << QStringLiteral("?%1").arg(i + 1);
        }
        Statement read(source, QStringLiteral("SELECT %1 FROM %2 ORDER BY iid")
                                   .arg(names.join(QLatin1Char(',')), quoted(table)));
        Statement write(target, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(quoted(table), names.join(QLatin1Char(',')),
                                         places.join(QLatin1Char(','))));
        while (read.step()) {
            for (int i = 0; i < columns.size(); ++i)
                sqlite3_bind_value(write.get(), i + 1, sqlite3_column_value(read.get(), i));
            write.step();
            sqlite3_reset(write.get());
            if (++done % kRowsPerStep == 0 && progress && !progress(done, total))
                throw Cancelled{};
        }
    }
    // Numbers handed out and then deleted are not handed out again, even where every row of a
    // table is gone (the copy has no counter for it then).
    Statement sequences(source,
                        QStringLiteral("SELECT name, max(seq) FROM sqlite_sequence GROUP BY name"));
    // The copy's own statements for a file's counter: `:tabl` is their first parameter, `:seq`
    // the second.
    Statement clear(target, QString::fromLatin1(sql::kCopyClearFileCounter));
    Statement set(target, QString::fromLatin1(sql::kCopySetFileCounter));
    while (sequences.step()) {
        const QString name = QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(sequences.get(), 0)));
        if (!tables.contains(name))
            continue;
        Statement highest(target, QString::fromLatin1(sql::kCopyHighestKey).arg(quoted(name)));
        highest.step();
        const QByteArray utf8 = name.toUtf8();
        sqlite3_bind_text(clear.get(), 1, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
        clear.step();
        sqlite3_reset(clear.get());
        sqlite3_bind_text(set.get(), 1, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int64(set.get(), 2,
                           keptKeyCounter(sqlite3_column_int64(sequences.get(), 1),
                                          sqlite3_column_int64(highest.get(), 0)));
        set.step();
        sqlite3_reset(set.get());
    }
}

} // namespace

VerifiedCopy VerifiedCopy::reserve(const QString& folder) {
    try {
        return VerifiedCopy(data::StagedDatabase::reserve(folder));
    } catch (const OpenError& e) {
        throw CopyError(e.message());
    }
}

bool VerifiedCopy::replace(const QString& target) {
    if (!renameFile(staged_.path(), target))
        throw CopyError(QStringLiteral("无法把备份文件改名为 %1：%2")
                            .arg(QDir::toNativeSeparators(target), platform::systemErrorText(errno)));
    staged_.release();
    // The new name is durable only once the folder's entries are on disk.
    return syncToDisk(QFileInfo(target).absolutePath());
}

void verifyDatabase(const QString& path, const QString& key, bool readOnly) {
    try {
        const KeyedFile file(path, key,
                             readOnly ? KeyedFile::Mode::ReadOnly : KeyedFile::Mode::Existing);
        {
            QSqlQuery check(file.database());
            if (!check.exec(sql::text(sql::kIntegrityCheck)))
                throw CopyError(messageOf(check.lastError()));
            const QString verdict = check.next() ? check.value(0).toString() : QString();
            if (verdict != QLatin1String("ok"))
                throw CopyError(QStringLiteral("数据库完整性检查未通过（%1）").arg(verdict.left(200)));
        }
        checkTables(file.database());
    } catch (const OpenError& e) {
        throw CopyError(e.message());
    }
}

std::optional<VerifiedCopy> makeVerifiedCopy(sqlite3* source, const QString& folder,
                                             const QString& key, const CopyProgress& progress) {
    VerifiedCopy copy = VerifiedCopy::reserve(folder);
    bool cancelled = false;
    {
        KeyedFile target = openKeyed(copy.path(), key, KeyedFile::Mode::Create);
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
            if (progress && rc != SQLITE_DONE && !progress(done, total)) {
                cancelled = true;
                break;
            }
        }
        const int finished = sqlite3_backup_finish(backup);
        if (cancelled)
            return std::nullopt;
        if (rc != SQLITE_DONE)
            throw CopyError(engineCause(rc));
        if (finished != SQLITE_OK)
            throw CopyError(engineCause(finished));
    }
    if (!syncToDisk(copy.path()))
        throw CopyError(QStringLiteral("无法把备份文件写入磁盘"));
    verifyDatabase(copy.path(), key);
    return copy;
}

std::optional<VerifiedCopy> makeRestoredCopy(const QString& file, const QString& folder,
                                             const QString& key, const CopyProgress& progress) {
    VerifiedCopy copy = VerifiedCopy::reserve(folder);
    {
        // The engine opens this file in the program's own process: it is the private snapshot
        // the inspection process has accepted (every schema entry one of ours, the engine's
        // integrity check passed), which nobody else can have changed since, so it is as safe
        // to open as our own database. The schema is checked once more all the same.
        const KeyedFile source = openKeyed(file, key, KeyedFile::Mode::ReadOnly);
        try {
            checkOurSchema(source.database());
        } catch (const OpenError& e) {
            throw CopyError(e.message());
        }
        KeyedFile target = openKeyed(copy.path(), key, KeyedFile::Mode::Create);
        QSqlDatabase db = target.database();
        if (!db.transaction())
            throw CopyError(messageOf(db.lastError()));
        try {
            createSchema(db);
            rebuildInvoiceIndexesAfter(db, [&] { copyRows(source.handle(), target.handle(), progress); });
            upgradeRows(db, schemaVersionOf(source.handle()));
        } catch (const Cancelled&) {
            db.rollback();
            return std::nullopt;
        } catch (const OpenError& e) {
            db.rollback();
            throw CopyError(e.message());
        } catch (...) {
            db.rollback();
            throw;
        }
        if (!db.commit())
            throw CopyError(messageOf(db.lastError()));
    }
    if (!syncToDisk(copy.path()))
        throw CopyError(QStringLiteral("无法把恢复的数据库写入磁盘"));
    verifyDatabase(copy.path(), key);
    {
        const KeyedFile restored = openKeyed(copy.path(), key, KeyedFile::Mode::ReadOnly);
        try {
            checkOurSchema(restored.database());
        } catch (const OpenError& e) {
            throw CopyError(e.message());
        }
    }
    return copy;
}

Freed removeStaleTemporaries(const QString& folder) {
    Freed freed;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        bool journalOnly = false;
        if (!data::isStagedDatabaseName(name, &journalOnly))
            continue;
        const QString path = dir.filePath(name);
        const QByteArray native = QFile::encodeName(path);
        struct stat info {};
        if (::lstat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid())
            continue;
        if (journalOnly) {
            // A journal whose database is gone; one beside its database goes with it below.
            const QString database = path.chopped(int(std::strlen("-journal")));
            if (!QFileInfo::exists(database) && ::unlink(native.constData()) == 0) {
                ++freed.files;
                freed.bytes += info.st_size;
            }
            continue;
        }
        const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A copy still being made holds its lock from the moment its file is made: a file whose
        // lock is free is an interrupted copy's, however new. The name must still be the file
        // that was locked.
        struct stat locked {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &locked) == 0 &&
            locked.st_ino == info.st_ino && locked.st_dev == info.st_dev) {
            const QString journal = path + QStringLiteral("-journal");
            const QFileInfo journalInfo(journal);
            const qint64 journalSize = journalInfo.isFile() ? journalInfo.size() : 0;
            if (::unlink(native.constData()) == 0) {
                ++freed.files;
                freed.bytes += info.st_size;
                if (journalInfo.isFile() && QFile::remove(journal))
                    freed.bytes += journalSize;
            }
        }
        ::close(fd);
    }
    return freed;
}

QString freedText(const Freed& freed) {
    if (freed.files == 0)
        return {};
    return QStringLiteral("已清除以前中断时留下的 %1 个临时文件（共 %2 MB）。")
        .arg(freed.files)
        .arg(QString::number(static_cast<double>(freed.bytes) / (1024.0 * 1024.0), 'f', 1));
}

} // namespace maintenance
