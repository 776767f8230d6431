#include "maintenance/server_backup.h"

#include "data/dbhouse.h"
#include "data/errors.h"
#include "data/form_tables.h"
#include "data/schema.h"
#include "data/statements.h"
#include "maintenance/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>
#include <cstdio>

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
QProcessEnvironment toolEnvironment(const platform::DatabaseSettings& s, const QString& database) {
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
    put("PGAPPNAME", QStringLiteral("piaoju-admin"));
    put("PGOPTIONS", QString());
    return env;
}

// Runs a tool to its end; its error output is the cause of a failure.
void runTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
             const QString& message) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted())
        throw BackupError(message, QStringLiteral("无法运行 %1。").arg(native(program)));
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw BackupError(message, QString::fromUtf8(process.readAllStandardError()).trimmed());
}

std::vector<std::pair<QString, qint64>> countRows(QSqlDatabase& db) {
    std::vector<std::pair<QString, qint64>> counts;
    for (const QString& table : data::keptTables()) {
        QSqlQuery query = run(db, QString::fromLatin1(sql::kCopyCount).arg(table));
        counts.emplace_back(table, query.next() ? query.value(0).toLongLong() : 0);
    }
    return counts;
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
                          const QString& folder, const QString& programFolder) {
    const QString dir = QFileInfo(prepareBackupFolder(folder, programFolder)).absolutePath();
    const QString failed = QString::fromUtf8(kBackupFailed);
    QSqlDatabase& db = house.democnn;
    const int major = majorVersion(db);
    const QString dump = serverTool(QStringLiteral("pg_dump"), major);
    const QString restore = serverTool(QStringLiteral("pg_restore"), major);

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
    try {
        run(db, QString::fromLatin1(sql::kRepeatableRead));
        QSqlQuery snapshot = run(db, QString::fromLatin1(sql::kExportSnapshot));
        const QString id = snapshot.next() ? snapshot.value(0).toString() : QString();
        snapshot.finish();
        backed.counts = countRows(db);
        runTool(dump,
                {QStringLiteral("--format=custom"), QStringLiteral("--no-owner"),
                 QStringLiteral("--snapshot"), id, QStringLiteral("--file"), temporary},
                toolEnvironment(settings, settings.name), failed);
    } catch (const data::StatementError& e) {
        db.rollback();
        throw BackupError(failed, e.message());
    } catch (...) {
        db.rollback();
        throw;
    }
    db.rollback();

    // Checked: restored into a scratch database of its own and counted there.
    const QString scratch =
        QStringLiteral("piaoju_check_%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    QSqlQuery create(db);
    if (create.exec(QString::fromLatin1(sql::kCreateScratchDatabase).arg(scratch))) {
        backed.restoredToScratch = true;
        try {
            runTool(restore,
                    {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                     QStringLiteral("--exit-on-error"), QStringLiteral("--single-transaction"),
                     QStringLiteral("--dbname"), dbnameArgument(scratch), temporary},
                    toolEnvironment(settings, scratch), failed);
            Tdbhouse checker;
            platform::DatabaseSettings there = settings;
            there.name = scratch;
            checker.openServer(there);
            const auto counts = countRows(checker.democnn);
            checker.democnn.close();
            if (counts != backed.counts) {
                QStringList differences;
                for (size_t i = 0; i < counts.size(); ++i)
                    if (counts[i] != backed.counts[i])
                        differences << QStringLiteral("表 %1：数据库 %2 行，备份 %3 行")
                                           .arg(counts[i].first)
                                           .arg(backed.counts[i].second)
                                           .arg(counts[i].second);
                throw BackupError(failed, QStringLiteral("备份核对不符：") +
                                              differences.join(QStringLiteral("；")));
            }
        } catch (...) {
            QSqlQuery(db).exec(QString::fromLatin1(sql::kDropScratchDatabase).arg(scratch));
            throw;
        }
        QSqlQuery drop(db);
        drop.exec(QString::fromLatin1(sql::kDropScratchDatabase).arg(scratch));
    } else {
        // Without the right to make databases the dump's table of contents is read back.
        backed.scratchRefusal = data::messageOf(create.lastError());
        runTool(restore, {QStringLiteral("--list"), temporary}, toolEnvironment(settings, {}),
                failed);
    }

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
    return backed;
}

QString serverBackedText(const ServerBacked& backed) {
    QStringList lines{QStringLiteral("数据库服务器上的数据备份完毕：%1").arg(native(backed.file))};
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

QStringList otherSeats(Tdbhouse& house) {
    QSqlQuery query = run(house.democnn, QString::fromLatin1(sql::kOtherSeats));
    QStringList seats;
    while (query.next()) {
        const QString name = query.value(0).toString();
        const QString address = query.value(1).toString();
        seats << QStringLiteral("%1（%2）")
                     .arg(name.isEmpty() ? QStringLiteral("不知名的连接") : name,
                          address.isEmpty() ? QStringLiteral("本机") : address);
    }
    return seats;
}

void restoreServer(Tdbhouse& house, const platform::DatabaseSettings& settings,
                   const QString& file) {
    const QString failed = QStringLiteral("数据恢复出错，数据库服务器上的数据没有改变。");
    if (!QFileInfo(file).isFile())
        throw BackupError(QStringLiteral("备份文件不存在，不能恢复！"));
    const QStringList seats = otherSeats(house);
    if (!seats.isEmpty())
        throw BackupError(QStringLiteral("还有其他座席连接着数据库服务器，现在不能恢复！"),
                          QStringLiteral("请先让这些座席退出程序：") +
                              seats.join(QStringLiteral("、")));
    const QString restore = serverTool(QStringLiteral("pg_restore"), majorVersion(house.democnn));
    runTool(restore, {QStringLiteral("--list"), file}, toolEnvironment(settings, {}),
            QStringLiteral("所选文件不是数据库服务器的备份，不能恢复！"));
    // One transaction: the tables replaced all together or not at all.
    runTool(restore,
            {QStringLiteral("--clean"), QStringLiteral("--if-exists"),
             QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"),
             QStringLiteral("--no-owner"), QStringLiteral("--dbname"),
             dbnameArgument(settings.name), file},
            toolEnvironment(settings, settings.name), failed);
}

} // namespace maintenance
