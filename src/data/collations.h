#pragma once

struct sqlite3;

namespace data {

// The collation that sorts names as a Chinese office expects: Chinese characters by pinyin,
// digits and Latin letters in their usual order before them (reference::comparePinyinOrder).
// Statements ask for it by name ("order by dwmc collate PINYIN"), and indexes of the schema
// are built in it.
inline constexpr auto kPinyinCollation = "PINYIN";

// Registers the collations of our databases on `db`. Every connection to a database of ours
// needs them before it writes a list that an index keeps in pinyin order, checks such an
// index or sorts in that order: our driver calls this on every open; a connection on a raw
// handle calls it itself. Returns the engine's result code.
int registerCollations(sqlite3* db);

} // namespace data
