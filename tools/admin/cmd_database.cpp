// new-database PATH: a new delivered database, keyed as the program in that folder will open it.
// new-database --server PROGRAM_FOLDER: the program's tables and the delivered operator on the
// empty server database that the folder's [Database] settings name, made by the role they name.

#include "command.h"

#include "data/errors.h"
#include "data/schema.h"
#include "data/server_connection.h"
#include "platform/global.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QUuid>
#include <stdexcept>

namespace {

int newServerDatabase(const QString& folder, QTextStream& out, QTextStream& err) {
    const TGlobal settings(QDir(folder).filePath(QStringLiteral("piaoju")));
    const QString connection = QStringLiteral("new-database-") + QUuid::createUuid().toString();
    int status = 0;
    try {
        const platform::DatabaseSettings server = settings.databaseSettings();
        if (server.driver != platform::DatabaseSettings::Driver::PostgreSql)
            throw std::runtime_error(
                QStringLiteral("设置文件“%1”的[Database]节没有 Driver=postgresql，"
                               "不知道要在哪个数据库服务器上建立。")
                    .arg(settings.path())
                    .toStdString());
        QSqlDatabase db = data::addServerConnection(connection);
        data::connectToServer(db, server);
        data::createServerSchema(db);
        db.close();
        out << QStringLiteral(
                   "已在数据库服务器 %1 端口 %2 的数据库 %3 上建立本程序的表和操作员 %4。")
                   .arg(server.host.isEmpty() ? QStringLiteral("（本机）") : server.host)
                   .arg(server.port)
                   .arg(server.name, QString::fromUtf8(data::kDeliveredOperatorNumber))
            << '\n';
    } catch (const data::OpenError& e) {
        err << "piaoju-admin: " << e.message() << '\n';
        status = 1;
    } catch (const std::exception& e) {
        err << "piaoju-admin: " << e.what() << '\n';
        status = 1;
    }
    QSqlDatabase::removeDatabase(connection);
    return status;
}

int newDatabase(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() == 2 && args[0] == QLatin1String("--server"))
        return newServerDatabase(args[1], out, err);
    if (args.size() != 1 || args[0].startsWith(QLatin1String("--")))
        return kUsageStatus;
    const QFileInfo target(args.first());
    // The key is the one the program beside the file will use: its settings, or the delivered.
    const TGlobal settings(target.absoluteDir().filePath(QStringLiteral("piaoju")));
    try {
        data::createDeliveredDatabase(target.absoluteFilePath(), settings.databasePassword());
    } catch (const std::exception& e) { // the database refused, or the key cannot be read
        err << "piaoju-admin: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

} // namespace

extern const AdminCommand kNewDatabaseCommand{"new-database", "PATH | --server [PROGRAM_FOLDER]",
                                              newDatabase};
