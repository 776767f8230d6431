#pragma once

#include <QString>
#include <functional>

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

// Brings a database of an older version of the program to the current schema, in one
// transaction, its rows kept. Throws data::OpenError.
void upgradeSchema(QSqlDatabase& db);

// Runs `fill` with the invoice table's indexes set aside and builds them afresh afterwards,
// inside the caller's transaction: adding a great many rows that way sorts each index once
// instead of writing its pages over and over in the order the rows come. Throws
// data::OpenError when an index cannot be dropped or built.
void rebuildInvoiceIndexesAfter(QSqlDatabase& db, const std::function<void()>& fill);

} // namespace data
