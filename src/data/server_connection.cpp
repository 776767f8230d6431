/*
 * Opens connections to the shared PostgreSQL server. connectToServer copies host, port, database,
 * role and password from the settings into the connection, joins the connect options into one
 * semicolon-separated string, opens the connection, and then removes the password.
 * addServerConnection registers the server driver before creating a named connection of it.
 */
#include "data/server_connection.h"

#include "data/errors.h"
#include "data/pg_driver.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <QSysInfo>

namespace data {

void connectToServer(QSqlDatabase& db, const platform::DatabaseSettings& settings) {
    db.setHostName(settings.host);
    db.setPort(settings.port);
    db.setDatabaseName(settings.name);
    db.setUserName(settings.user);
    db.setPassword(settings.password);
    // The seat is named on the server (who is connected, for a restore) by its machine.
    QStringList options = {QStringLiteral("connect_timeout=5"),
                           QStringLiteral("application_name=piaoju ") +
                               QSysInfo::machineHostName().left(40)};
    // Each optional setting is passed only when it is filled in, so an empty one leaves the option
    // out altogether.
    if (!settings.sslMode.isEmpty())
        options << QStringLiteral("sslmode=") + settings.sslMode;
    if (!settings.sslRootCert.isEmpty())
        options << QStringLiteral("sslrootcert=") + settings.sslRootCert;
    if (!settings.service.isEmpty())
        options << QStringLiteral("service=") + settings.service;
    db.setConnectOptions(options.join(QLatin1Char(';')));
    const bool ok = db.open();
    // The password is cleared whether or not the open succeeded, and before any exception is
    // thrown.
    db.setPassword(QString());
    if (!ok)
        throw OpenError(messageOf(db.lastError()));
}

QSqlDatabase addServerConnection(const QString& name) {
    // The driver has to be registered under kName before addDatabase can create a connection of
    // it.
    PgDriver::registerDriver();
    return QSqlDatabase::addDatabase(QLatin1String(PgDriver::kName), name);
}

} // namespace data
