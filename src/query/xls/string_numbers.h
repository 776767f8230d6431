#pragma once

#include <QStringView>
#include <cstdint>
#include <vector>

namespace xls {

// Numbers the distinct strings of a sheet in the order they are first met. The strings are
// kept back to back in one buffer and found through an open-addressing table of their hashes,
// so that a million cells cost a million probes and no allocation each.
class StringNumbers {
public:
    // Room for `count` distinct strings of about `characters` UTF-16 units in all.
    void reserve(std::size_t count, std::size_t characters);
    // The number of `text`, and whether it is new. Throws std::length_error beyond 4 G
    // characters in all.
    struct Found {
        std::uint32_t number;
        bool added;
    };
    Found number(QStringView text) { return number(text, hash(text)); }
    // The same in two steps, so that a row's lookups can overlap their waits for memory:
    // hash and prefetch every cell of the row, then number them.
    static std::uint32_t hash(QStringView text);
    void prefetch(std::uint32_t hash) const;
    Found number(QStringView text, std::uint32_t hash);
    std::uint32_t size() const { return static_cast<std::uint32_t>(texts_.size()); }
    // The string numbered `number`.
    QStringView text(std::uint32_t number) const {
        return QStringView(text_.data() + texts_[number].offset, texts_[number].length);
    }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t numberPlusOne = 0; // 0: empty
    };
    struct Text {
        std::uint32_t offset;
        std::uint32_t length;
    };
    void rehash(std::size_t size);

    std::vector<char16_t> text_; // the strings back to back
    std::vector<Text> texts_;    // by number
    std::vector<Slot> slots_;    // a power of two in size, at most half full
};

} // namespace xls
