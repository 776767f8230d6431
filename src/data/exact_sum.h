#pragma once

struct sqlite3;

namespace data {

// Puts our own sum() in place of the engine's on `db`: the same results for integers, NULLs and
// empty sets, but figures are added with compensation (Neumaier), so that a million amounts of
// two decimals total to the cent (the engine's plain running sum showed 31912346479.2504 for a
// total of 31912346479.25). Returns the engine's result code.
int installExactSum(sqlite3* db);

} // namespace data
