#include "maintenance/server_backup.h"

#include "data/dbhouse.h"
#include "data/errors.h"
#include "data/form_tables.h"
#include "data/schema.h"
#include "data/statements.h"
#include "maintenance/backup.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

namespace maintenance {

namespace {

QSqlQuery run(QSqlDatabase& db, const QString& text) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(text))
        throw data::StatementError(data::messageOf(query.lastError()));
    return query;
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

int majorVersion(QSqlDatabase& db) {
    QSqlQuery query = run(db, QString::fromLatin1(sql::kServerVersionNumber));
    return query.next() ? query.value(0).toInt() / 10000 : 0;
}

// The connection of the tools: every setting in their environment (PGHOST, PGPASSWORD, ...),
// none on their command line, where other users of the machine could read it.
QProcessEnvironment toolEnvironment(const platform::DatabaseSettings& s, const QString& database,
                                    const QString& toolName = QStringLiteral("piaoju-admin")) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    auto put = [&](const char* name, const QString& value) {
        if (value.isEmpty())
            env.remove(QLatin1String(name));
        else
            env.insert(QLatin1String(name), value);
    };
    put("PGHOST", s.host);
    put("PGPORT", s.port > 0 ? QString::number(s.port) : QString());
    put("PGDATABASE", database);
    put("PGUSER", s.user);
    put("PGSSLMODE", s.sslMode);
    put("PGSSLROOTCERT", s.sslRootCert);
    put("PGSERVICE", s.service);
    put("PGPASSWORD", s.password);
    put("PGCONNECT_TIMEOUT", QStringLiteral("5"));
    put("PGAPPNAME", toolName);
    put("PGOPTIONS", QString());
    return env;
}

// The application name the tools of one backup or restore are given: their sessions are found
// by it, to follow their COPY and to end them after a cancel.
QString newToolName() {
    return QStringLiteral("piaoju-admin %1")
        .arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
}

// Asked while a tool runs, given the tool's process id: false stops the tool.
using ToolPoll = std::function<bool(qint64 pid)>;

// Runs a tool to its end; its error output is the cause of a failure. `poll` is asked as soon
// as the tool has started and then every tenth of a second; when it answers false the tool is
// killed and runTool returns false.
bool runTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
             const QString& message, const ToolPoll& poll = {}) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted())
        throw BackupError(message, QStringLiteral("无法运行 %1。").arg(native(program)));
    QByteArray errors;
    for (;;) {
        if (poll && !poll(process.processId())) {
            process.kill();
            process.waitForFinished(-1);
            return false;
        }
        if (process.waitForFinished(100) || process.state() == QProcess::NotRunning)
            break;
        errors += process.readAllStandardError(); // a full pipe would stop the tool
    }
    errors += process.readAllStandardError();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw BackupError(message, QString::fromUtf8(errors).trimmed());
    return true;
}

// How far a process has read `file`: the offset of its descriptor of the file, 0 when it has
// none open (yet).
qint64 readOffset(qint64 pid, const QString& file) {
    const QString target = QFileInfo(file).canonicalFilePath();
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (QDirIterator it(fds, QDir::Files | QDir::System); it.hasNext();) {
        it.next();
        if (QFileInfo(it.filePath()).symLinkTarget() != target)
            continue;
        QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(it.fileName()));
        if (!info.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (line.startsWith("pos:"))
                return line.mid(4).trimmed().toLongLong();
        }
    }
    return 0;
}

// The rows the tools named `toolName` have copied so far, table by table (by the table's oid):
// the most seen of each, for a copy's row leaves the server's view when it ends.
class CopiedRows {
public:
    CopiedRows(QSqlDatabase& db, QString toolName) : db_(db), toolName_(std::move(toolName)) {}
    qint64 read() {
        // Within a transaction the server keeps showing what it showed first.
        QSqlQuery(db_).exec(QString::fromLatin1(sql::kClearStatsSnapshot));
        QSqlQuery query(db_);
        query.setForwardOnly(true);
        query.prepare(QString::fromLatin1(sql::kToolCopyProgress));
        query.bindValue(QStringLiteral(":tool"), toolName_);
        if (query.exec()) {
            while (query.next()) {
                qint64& most = rows_[query.value(0).toLongLong()];
                most = std::max(most, query.value(1).toLongLong());
            }
        }
        qint64 sum = 0;
        for (const auto& [table, rows] : rows_)
            sum += rows;
        return sum;
    }

private:
    QSqlDatabase& db_;
    QString toolName_;
    std::map<qint64, qint64> rows_;
};

// Ends the server sessions of the tools named `toolName`, waiting until they are gone.
void endToolSessions(QSqlDatabase& db, const QString& toolName) {
    QSqlQuery query(db);
    query.prepare(QString::fromLatin1(sql::kEndToolSessions));
    query.bindValue(QStringLiteral(":tool"), toolName);
    query.exec();
}

void dropScratch(QSqlDatabase& db, const QString& scratch) {
    QSqlQuery(db).exec(QString::fromLatin1(sql::kDropScratchDatabaseForce).arg(scratch));
}

// Each kept table's rows; nullopt when `progress` cancelled between two tables.
std::optional<std::vector<std::pair<QString, qint64>>>
countRows(QSqlDatabase& db, const ServerProgress& progress = {}) {
    std::vector<std::pair<QString, qint64>> counts;
    const QStringList tables = data::keptTables();
    for (const QString& table : tables) {
        if (progress && !progress(ServerStep::Count, counts.size(), tables.size()))
            return std::nullopt;
        QSqlQuery query = run(db, QString::fromLatin1(sql::kCopyCount).arg(table));
        counts.emplace_back(table, query.next() ? query.value(0).toLongLong() : 0);
    }
    return counts;
}

// The identity of the invoice table: another after a restore has made the tables anew.
qint64 tableIdentity(QSqlDatabase& db, const QString& message) {
    QSqlQuery query(db);
    query.prepare(QString::fromLatin1(sql::kTableIdentity));
    query.bindValue(QStringLiteral(":table"), QStringLiteral("sw_djb"));
    if (!query.exec() || !query.next())
        throw BackupError(message, data::messageOf(query.lastError()));
    return query.value(0).toLongLong();
}

// A database name as the tools' --dbname takes it: a connection string of one quoted value,
// so that a name is never read as other connection settings.
QString dbnameArgument(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QStringLiteral("dbname='%1'").arg(quoted);
}

} // namespace

QString serverTool(const QString& name, int major) {
    const QString packaged = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(major).arg(name);
    if (QFileInfo(packaged).isExecutable())
        return packaged;
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        return onPath;
    throw BackupError(
        QString::fromUtf8(kBackupFailed),
        QStringLiteral("没有找到数据库服务器 %1 版的 %2，请安装 PostgreSQL 的客户端程序。")
            .arg(major)
            .arg(name));
}

ServerBacked backupServer(Tdbhouse& house, const platform::DatabaseSettings& settings,
                          const QString& folder, const QString& programFolder,
                          const ServerProgress& progress) {
    const QString dir = QFileInfo(prepareBackupFolder(folder, programFolder)).absolutePath();
    const QString failed = QString::fromUtf8(kBackupFailed);
    QSqlDatabase& db = house.democnn;
    const int major = majorVersion(db);
    const QString dump = serverTool(QStringLiteral("pg_dump"), major);
    const QString restore = serverTool(QStringLiteral("pg_restore"), major);
    const QString toolName = newToolName();

    ServerBacked backed;
    backed.file = QDir(dir).filePath(QLatin1String(kServerBackupName));
    const QString temporary = QDir(dir).filePath(
        QStringLiteral(".piaoju-%1.dump").arg(QUuid::createUuid().toString(QUuid::Id128)));
    // Probed first: a folder that cannot be written is said as such, not as the tool's words.
    {
        QFile probe(temporary);
        if (!probe.open(QIODevice::WriteOnly))
            throw BackupError(
                failed,
                QStringLiteral("备份文件夹 %1 不能写入：%2").arg(native(dir), probe.errorString()));
        probe.close();
    }
    struct Cleanup {
        QString path;
        ~Cleanup() { QFile::remove(path); }
    } cleanup{temporary};

    // The dump and the counts from one snapshot: what seats write meanwhile is in neither.
    if (!db.transaction())
        throw BackupError(failed, data::messageOf(db.lastError()));
    bool dumped = false;
    try {
        run(db, QString::fromLatin1(sql::kRepeatableRead));
        QSqlQuery snapshot = run(db, QString::fromLatin1(sql::kExportSnapshot));
        const QString id = snapshot.next() ? snapshot.value(0).toString() : QString();
        snapshot.finish();
        backed.counts = *countRows(db);
        qint64 rows = 0;
        for (const auto& [table, count] : backed.counts)
            rows += count;
        CopiedRows copied(db, toolName);
        dumped = runTool(dump,
                         {QStringLiteral("--format=custom"), QStringLiteral("--no-owner"),
                          QStringLiteral("--snapshot"), id, QStringLiteral("--file"), temporary},
                         toolEnvironment(settings, settings.name, toolName), failed, [&](qint64) {
                             return !progress ||
                                    progress(ServerStep::Dump, std::min(copied.read(), rows), rows);
                         });
    } catch (const data::StatementError& e) {
        db.rollback();
        throw BackupError(failed, e.message());
    } catch (...) {
        db.rollback();
        throw;
    }
    db.rollback();
    if (!dumped) {
        endToolSessions(db, toolName);
        return backed;
    }

    // Checked: restored into a scratch database of its own and counted there.
    const qint64 size = QFileInfo(temporary).size();
    const auto restoring = [&](qint64 pid) {
        return !progress || progress(ServerStep::Restore, readOffset(pid, temporary), size);
    };
    const QString scratch =
        QStringLiteral("piaoju_check_%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    QSqlQuery create(db);
    if (create.exec(QString::fromLatin1(sql::kCreateScratchDatabase).arg(scratch))) {
        backed.restoredToScratch = true;
        std::optional<std::vector<std::pair<QString, qint64>>> counts;
        try {
            if (runTool(restore,
                        {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                         QStringLiteral("--exit-on-error"), QStringLiteral("--single-transaction"),
                         QStringLiteral("--dbname"), dbnameArgument(scratch), temporary},
                        toolEnvironment(settings, scratch, toolName), failed, restoring)) {
                Tdbhouse checker;
                platform::DatabaseSettings there = settings;
                there.name = scratch;
                checker.openServer(there);
                counts = countRows(checker.democnn, progress);
                checker.closeConnection();
            }
        } catch (...) {
            dropScratch(db, scratch);
            throw;
        }
        // The session pg_restore left behind, if it was stopped, goes with the database.
        dropScratch(db, scratch);
        if (!counts)
            return backed;
        if (*counts != backed.counts) {
            QStringList differences;
            for (size_t i = 0; i < counts->size(); ++i)
                if ((*counts)[i] != backed.counts[i])
                    differences << QStringLiteral("表 %1：数据库 %2 行，备份 %3 行")
                                       .arg((*counts)[i].first)
                                       .arg(backed.counts[i].second)
                                       .arg((*counts)[i].second);
            throw BackupError(failed, QStringLiteral("备份核对不符：") +
                                          differences.join(QStringLiteral("；")));
        }
    } else {
        // Without the right to make databases the dump's table of contents is read back.
        backed.scratchRefusal = data::messageOf(create.lastError());
        if (!runTool(restore, {QStringLiteral("--list"), temporary}, toolEnvironment(settings, {}),
                     failed, restoring))
            return backed;
    }
    if (progress && !progress(ServerStep::Replace, 0, 1))
        return backed;

    // The previous dump kept beside the new one.
    if (QFileInfo::exists(backed.file)) {
        const QString previous = QDir(dir).filePath(QString::fromUtf8(kPreviousServerBackupName));
        QFile::remove(previous);
        if (std::rename(QFile::encodeName(backed.file).constData(),
                        QFile::encodeName(previous).constData()) != 0)
            throw BackupError(failed,
                              QStringLiteral("不能把原来的备份改名为 %1。").arg(native(previous)));
        backed.previous = previous;
    }
    if (std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(backed.file).constData()) != 0)
        throw BackupError(failed, QStringLiteral("不能把备份放到 %1。").arg(native(backed.file)));
    backed.outcome = Outcome::Done;
    backed.cancelTooLate = progress && !progress(ServerStep::Replace, 1, 1);
    return backed;
}

QString serverBackedText(const ServerBacked& backed) {
    QStringList lines;
    if (backed.cancelTooLate)
        lines << QStringLiteral("取消得太晚了：备份已经完成。");
    lines << QStringLiteral("数据库服务器上的数据备份完毕：%1").arg(native(backed.file));
    if (!backed.previous.isEmpty())
        lines << QStringLiteral("原来的备份已另存为：%1").arg(native(backed.previous));
    if (backed.restoredToScratch)
        lines << QStringLiteral("已把备份还原到一个临时数据库，各表行数与数据库一致。");
    else
        lines << QStringLiteral("注意：数据库角色不能建立临时数据库（%1），只核对了备份的目录；"
                                "要完整核对，请给备份用的角色 CREATEDB 权限。")
                     .arg(backed.scratchRefusal);
    return lines.join(QLatin1Char('\n'));
}

// How long a restore waits for seats that are leaving: 20 looks, 100 ms apart.
constexpr int kSeatLeavingLooks = 20;
constexpr int kSeatLeavingWaitMs = 100;

QStringList otherSeats(Tdbhouse& house) {
    QSqlQuery query = run(house.democnn, QString::fromLatin1(sql::kOtherSessions));
    QStringList seats;
    while (query.next()) {
        const QString name = query.value(0).toString();
        const QString address = query.value(1).toString();
        const int port = query.value(2).toInt();
        const QString user = query.value(3).toString();
        // No address: the server's own socket (port -1), or a session of another role, whose
        // address this role may not see.
        const QString where = !address.isEmpty() ? address
                              : port == -1       ? QStringLiteral("本机")
                                                 : QStringLiteral("用户 %1").arg(user);
        seats << QStringLiteral("%1（%2）")
                     .arg(name.isEmpty() ? QStringLiteral("不知名的连接") : name, where);
    }
    return seats;
}

ServerRestored restoreServer(Tdbhouse& house, const platform::DatabaseSettings& settings,
                             const QString& file, const ServerProgress& progress) {
    const QString failed = QStringLiteral("数据恢复出错，数据库服务器上的数据没有改变。");
    if (!QFileInfo(file).isFile())
        throw BackupError(QStringLiteral("备份文件不存在，不能恢复！"));
    // A seat that has just closed is still listed while its server process ends: a moment's
    // patience tells it from one that stays.
    QStringList seats = otherSeats(house);
    for (int look = 0; look < kSeatLeavingLooks && !seats.isEmpty(); ++look) {
        QThread::msleep(kSeatLeavingWaitMs);
        seats = otherSeats(house);
    }
    if (!seats.isEmpty())
        throw BackupError(QStringLiteral("还有其他座席连接着数据库服务器，现在不能恢复！"),
                          QStringLiteral("请先让这些座席退出程序：") +
                              seats.join(QStringLiteral("、")));
    QSqlDatabase& db = house.democnn;
    const QString restore = serverTool(QStringLiteral("pg_restore"), majorVersion(db));
    runTool(restore, {QStringLiteral("--list"), file}, toolEnvironment(settings, {}),
            QStringLiteral("所选文件不是数据库服务器的备份，不能恢复！"));
    const qint64 before = tableIdentity(db, failed);
    const qint64 size = QFileInfo(file).size();
    const QString toolName = newToolName();
    ServerRestored restored;
    // One transaction: the tables replaced all together or not at all.
    const bool finished =
        runTool(restore,
                {QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                 QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"),
                 QStringLiteral("--no-owner"), QStringLiteral("--dbname"),
                 dbnameArgument(settings.name), file},
                toolEnvironment(settings, settings.name, toolName), failed, [&](qint64 pid) {
                    return !progress || progress(ServerStep::Restore, readOffset(pid, file), size);
                });
    if (!finished) {
        // Stopped: its session is ended, and what it had done rolled back with it, unless its
        // commit was already on the way; the tables tell which.
        endToolSessions(db, toolName);
        if (tableIdentity(db, QStringLiteral("数据恢复已取消，但不能确定数据库服务器上的数据是否"
                                             "已经恢复，请再恢复一次。")) == before)
            return restored;
        restored.cancelTooLate = true;
    }
    restored.outcome = Outcome::Done;
    if (progress && !progress(ServerStep::Replace, 1, 1))
        restored.cancelTooLate = true;
    return restored;
}

} // namespace maintenance
