#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <string>

// A PostgreSQL server of the test's own: a cluster in a temporary folder, reached through a
// socket in that folder and on 127.0.0.1 at a free port, with a superuser that logs in with a
// password. Run as root, the server runs as "nobody". The cluster is copied from a template
// made once per machine and major version (initdb takes a second; a copy a tenth of it).
// The server stops and its folder goes when the object is destroyed; a watchdog process stops
// it and removes the folder when the test process ends without that (a crash, kill -9).
// Failures throw std::runtime_error with the command's output.
class PostgresServer {
public:
    // `settings` are more lines of the server's configuration ("log_statement = 'all'").
    explicit PostgresServer(const QStringList& settings = {});
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // The server of the test program: started at the first call, stopped at exit.
    static PostgresServer& shared();

    QString folder() const;
    QString socketFolder() const { return folder(); }
    int port() const { return port_; }
    QString superuser() const;
    QString superPassword() const;
    // The server's log (its stderr).
    QString logFile() const;

    // A role that may log in, with a password (scram); `attributes` as CREATE ROLE takes them
    // ("CREATEDB", "SUPERUSER"). An existing role gets the password and attributes.
    void createRole(const QString& name, const QString& password, const QString& attributes = {});
    // A new empty database with a name of its own that starts with `prefix`, owned by `owner`
    // (the superuser when empty); returns its name.
    QString createDatabase(const QString& prefix, const QString& owner = {});
    // Runs SQL as the superuser in `database` through psql, stopping at the first error. Each of
    // `variables` is a psql variable (:name, :'name', :"name"), handed over through the
    // environment, never on a command line.
    void psql(const QString& database, const QString& sql,
              const QMap<QString, QString>& variables = {});
    // The same, returning psql's unaligned rows (one a line, columns split by '|'), trimmed.
    QString psqlRows(const QString& database, const QString& sql,
                     const QMap<QString, QString>& variables = {});

    bool running() const { return running_; }
    // Fast stop (connections are ended), then start again on the same folder and port.
    void stop();
    void start();
    void restart();

    // TLS on: a CA of the test's own signs a certificate for "localhost" and 127.0.0.1; the
    // server restarts with ssl on. caFile() is the CA's certificate, otherCaFile() one of a CA
    // that signed nothing of the server's.
    void enableTls();
    QString caFile() const;
    QString otherCaFile() const;

private:
    void writeSettings();

    std::string folder_;
    std::string binDir_;
    std::string password_;
    QStringList settings_;
    int port_ = 0;
    bool running_ = false;
    bool tls_ = false;
    int watchdogPipe_ = -1;
};
