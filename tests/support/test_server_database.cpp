/*
 * Makes a uniquely named database on the shared test server and installs the program's schema
 * through a short-lived superuser connection. The data module then opens the database as a seat
 * with the same settings. serverSettingsText writes such settings as the [Database] lines of
 * piaoju.ini.
 */
#include "support/test_server_database.h"

#include "data/errors.h"
#include "data/pg_driver.h"
#include "data/schema.h"
#include "support/postgres_server.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>

TestServerDatabase::TestServerDatabase() {
    PostgresServer& server = PostgresServer::shared();
    name = server.createDatabase(QStringLiteral("piaoju"));
    {
        PgDriver::registerDriver();
        // A UUID name keeps this connection apart from any other connection in the process.
        const QString connection = QStringLiteral("owner-") + QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(PgDriver::kName), connection);
            db.setHostName(server.socketFolder());
            db.setPort(server.port());
            db.setDatabaseName(name);
            db.setUserName(server.superuser());
            db.setPassword(server.superPassword());
            if (!db.open())
                throw data::OpenError(data::messageOf(db.lastError()));
            data::createServerSchema(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    house.openServer(settings());
}

platform::DatabaseSettings TestServerDatabase::settings() const {
    PostgresServer& server = PostgresServer::shared();
    platform::DatabaseSettings s;
    s.driver = platform::DatabaseSettings::Driver::PostgreSql;
    s.host = server.socketFolder();
    s.port = server.port();
    s.name = name;
    s.user = server.superuser();
    s.password = server.superPassword();
    // The shared server runs without TLS until enableTls is called, so the seat asks for none.
    s.sslMode = QStringLiteral("disable");
    return s;
}

QByteArray serverSettingsText(const platform::DatabaseSettings& s) {
    // The port goes through its own arg call because it is an int; the four strings go through one
    // multi-argument call that fills %3 to %6 in a single pass, so a password containing "%5" is
    // not substituted again.
    return QStringLiteral("[Database]\nDriver=postgresql\nHost=%1\nPort=%2\nName=%3\nUser=%4\n"
                          "Password=%5\nSslMode=%6\n")
        .arg(s.host)
        .arg(s.port)
        .arg(s.name, s.user, s.password, s.sslMode)
        .toUtf8();
}
