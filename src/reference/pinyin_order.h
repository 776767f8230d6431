#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The order in which a Chinese office sorts names: Chinese characters by their pinyin reading,
// as the lists of a Chinese Windows sorted them. Pure functions over the reading tables.
namespace reference {

// Compares two UTF-8 texts in pinyin order; negative, zero or positive. Character by
// character: blanks, marks and symbols first (by code), then the digits 0 to 9, then Latin
// letters a to z without regard to case, then letters of other scripts, then Chinese
// characters by reading (a, ai, an, ... zuo; among characters of one reading the common ones
// first, in GBK order), then the characters that have no reading. Full-width letters, digits
// and marks count as their ASCII forms. A text that begins another comes before it. Texts that
// tie are ordered by their bytes, so the order is total: only equal texts compare equal.
// Bytes that are not UTF-8 count as characters after all others.
int comparePinyinOrder(std::string_view a, std::string_view b);

// The place of one character in that order, for tests and tools: texts compare as the
// sequences of their characters' weights do (before the tie by bytes).
std::uint32_t pinyinOrderWeight(char32_t c);

// The text's sort key: bytes that compare (as bytes, shorter first on a common start) as the
// texts compare in comparePinyinOrder. A store that cannot call comparePinyinOrder keeps the
// key beside the name and sorts by it. Each character's weight plus one as four bytes, most
// significant first, then four zero bytes, then the text's own bytes for the tie.
std::string pinyinSortKey(std::string_view text);

} // namespace reference
