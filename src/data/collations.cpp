/*
 * Registers the pinyin collation on an SQLite connection under kPinyinCollation, with a comparison
 * that defers to reference::comparePinyinOrder.
 */
#include "data/collations.h"

#include "data/sqlite_api.h"
#include "reference/pinyin_order.h"

#include <string_view>

namespace data {
namespace {

// The engine hands over byte ranges that need not end in a terminator, so each side is wrapped by
// its length.
int comparePinyin(void*, int lengthA, const void* a, int lengthB, const void* b) {
    return reference::comparePinyinOrder(
        std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(lengthA)),
        std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lengthB)));
}

} // namespace

int registerCollations(sqlite3* db) {
    return sqlite3_create_collation_v2(db, kPinyinCollation, SQLITE_UTF8, nullptr, comparePinyin,
                                       nullptr);
}

} // namespace data
