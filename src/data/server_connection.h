#pragma once

#include "platform/global.h"

class QSqlDatabase;

namespace data {

// Opens `db` (a connection of the server driver) on the server that `settings` name: the
// database, the role, the TLS mode and CA file, a service of the service file, the password
// when the settings hold one (else the PostgreSQL password file's), a connect timeout of a few
// seconds, and the seat named after its machine. The password stays with the connection no
// longer than the open. Throws data::OpenError with the reason in Chinese.
void connectToServer(QSqlDatabase& db, const platform::DatabaseSettings& settings);

// A connection of the server driver under `name`, for a tool that is no seat (the admin tool).
QSqlDatabase addServerConnection(const QString& name);

} // namespace data
