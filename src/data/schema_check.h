#pragma once

#include "data/schema.h"

#include <QString>
#include <vector>

class QSqlDatabase;

namespace data {

// Every schema entry a database of ours can hold, whichever version of the program made it
// and whichever upgrades it went through: the current schema, the entries of older versions,
// and the tables as an upgrade leaves them after renaming a rebuilt table into place.
std::vector<SchemaEntry> knownSchemaEntries();

// The oldest schema version the program still upgrades.
inline constexpr int kOldestSchemaVersion = 1;

// A file from outside is ours only when its schema is: a version we know, the five tables,
// and no entry that is not one of ours — no trigger, view, virtual table, extra table or
// index, nothing with a text other than ours. Throws data::OpenError naming the first entry
// or the version that does not belong. Reading the entries runs nothing of the file's.
void checkOurSchema(const QSqlDatabase& db);

} // namespace data
