#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QSqlDatabase;

namespace data {

// The file name of the database in the program folder.
inline constexpr auto kDatabaseFileName = "kbwDemo.mdb";

// The operator of a new database and the password every operator has until changed; the
// login dialog's hint names it.
inline constexpr auto kDeliveredOperatorNumber = "005";
inline constexpr auto kDeliveredOperatorName = "系统管理员";
inline constexpr auto kDeliveredOperatorType = "超级用户";
inline constexpr auto kDefaultPassword = "1";

// Creates a new delivered database at `path`, keyed with `key`: the five tables, their
// indexes and the delivered operator. Refuses (data::OpenError) an empty key and a path where
// a file exists; on any failure no file is left behind.
void createDeliveredDatabase(const QString& path, const QString& key);

// Throws data::OpenError unless the open database holds the five tables of the program (an
// empty file opens as a database without tables).
void checkTables(const QSqlDatabase& db);

// The version of the schema this program writes, kept in PRAGMA user_version.
int currentSchemaVersion();

// One entry of the engine's schema table (sqlite_master): a table, an index, a trigger, a view.
struct SchemaEntry {
    QString type;
    QString name;
    QString table;
    QString sql;
    friend bool operator==(const SchemaEntry&, const SchemaEntry&) = default;
};

// The entries of a new database of the current version, as createDeliveredDatabase makes it.
std::vector<SchemaEntry> currentSchemaEntries();

// Creates the tables and indexes of the current schema and sets its version, inside the
// caller's transaction, on a database that has none: the target of a restore, which takes
// its rows, operators included, from the backup. Throws data::OpenError.
void createSchema(QSqlDatabase& db);

// Brings the rows of a database of schema `version` to what the current version keeps in
// them (the delivered operator's type, say), inside the caller's transaction: part of every
// upgrade, and of a restore, which copies an older backup's rows into a current schema.
// Throws data::OpenError.
void upgradeRows(QSqlDatabase& db, int version);

// Brings a database of an older version of the program to the current schema, in one
// transaction, its rows kept. Throws data::OpenError.
void upgradeSchema(QSqlDatabase& db);

// Runs `fill` with the invoice table's indexes set aside and builds them afresh afterwards,
// inside the caller's transaction: adding a great many rows that way sorts each index once
// instead of writing its pages over and over in the order the rows come. Throws
// data::OpenError when an index cannot be dropped or built.
void rebuildInvoiceIndexesAfter(QSqlDatabase& db, const std::function<void()>& fill);

// The tables that keep the shop's data, parents first: every table of the current schema but
// the print staging, which holds nothing between two prints (and on a server is each seat's
// own). What a copy or a server's backup takes.
QStringList keptTables();

// The server store: a PostgreSQL database that several seats share.
// The statements that make the current schema on a server: tables, indexes and the version.
QStringList serverSchemaStatements();
// Makes the schema and the delivered operator on an empty server database, in one transaction.
// Throws data::OpenError (a database that has tables already is refused).
void createServerSchema(QSqlDatabase& db);
// Throws data::OpenError unless the server database holds the program's tables at a version
// this program knows, with a message that says what to do.
void checkServerSchema(const QSqlDatabase& db);

} // namespace data
