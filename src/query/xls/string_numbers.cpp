/*
 * Gives each distinct string a number in the order it is first seen, through a linear-probing
 * table of 32-bit hashes over one shared UTF-16 buffer. Each slot keeps its string's hash, so
 * probing compares hashes before touching any text, and rehash() moves slots without reading text
 * at all. number() grows the table before it inserts, which keeps the table at most half full so
 * that every probe reaches an empty slot.
 */
#include "query/xls/string_numbers.h"

#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace xls {
namespace {

// Spreads every input bit across the result, so the low bits used as a table index depend on the
// whole hash.
std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return h;
}

// Hashes the raw UTF-16 bytes eight at a time, seeded with the byte length; the leftover 2, 4 or 6
// bytes are folded in last.
std::uint64_t hash64(QStringView text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.utf16());
    std::size_t size = static_cast<std::size_t>(text.size()) * 2;
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ size;
    while (size >= 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, bytes, 8);
        h = std::rotl((h ^ chunk) * 0x9E3779B97F4A7C15ULL, 29);
        bytes += 8;
        size -= 8;
    }
    std::uint64_t tail = 0;
    if (size != 0) // an empty view may have no data at all
        std::memcpy(&tail, bytes, size);
    return mix(h ^ tail);
}

} // namespace

void StringNumbers::reserve(std::size_t count, std::size_t characters) {
    text_.reserve(characters);
    texts_.reserve(count);
    // Sizes the table to the smallest power of two at least twice the count: 3,000 strings give
    // 8,192 slots.
    if (2 * count > slots_.size())
        rehash(std::bit_ceil(2 * count));
}

void StringNumbers::rehash(std::size_t size) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.numberPlusOne == 0)
            continue;
        // Slots carry their hash, so moving them needs no text. The mask works only because the
        // size is a power of two.
        std::size_t at = slot.hash & mask;
        while (slots_[at].numberPlusOne != 0)
            at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

std::uint32_t StringNumbers::hash(QStringView text) {
    return static_cast<std::uint32_t>(hash64(text));
}

void StringNumbers::prefetch(std::uint32_t hash) const {
    if (!slots_.empty())
        __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
}

StringNumbers::Found StringNumbers::number(QStringView text, std::uint32_t hash) {
    // Grows before inserting, to 1,024 slots the first time, so that after one more string the
    // table is still at most half full and the probe below ends.
    if (2 * (texts_.size() + 1) > slots_.size())
        rehash(slots_.empty() ? 1024 : 2 * slots_.size());
    const auto length = static_cast<std::uint32_t>(text.size());
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        Slot& slot = slots_[at];
        if (slot.numberPlusOne == 0) {
            if (text_.size() + length > std::numeric_limits<std::uint32_t>::max())
                throw std::length_error("too many characters for one sheet");
            texts_.push_back({static_cast<std::uint32_t>(text_.size()), length});
            text_.insert(text_.end(), text.utf16(), text.utf16() + text.size());
            // numberPlusOne is the new count, so the first string stores 1 and is returned as
            // number 0.
            slot = {hash, size()};
            return {size() - 1, true};
        }
        if (slot.hash != hash)
            continue;
        const Text& known = texts_[slot.numberPlusOne - 1];
        // When the hashes are equal, length and content decide the match. An empty string matches
        // without memcmp because its data may be null.
        if (known.length == length &&
            (length == 0 ||
             std::memcmp(text_.data() + known.offset, text.utf16(), 2 * std::size_t{length}) == 0))
            return {slot.numberPlusOne - 1, false};
    }
}

} // namespace xls
