#pragma once

#include <array>
#include <cstdint>

// Byte classes that the encoding rules rely on.
namespace qrcode {

// Value of a character in the standard's 45-character alphanumeric table, −1 for any other.
constexpr std::array<std::int8_t, 256> makeAlphanumericTable() {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (int c = '0'; c <= '9'; ++c)
        table[c] = static_cast<std::int8_t>(c - '0');
    for (int c = 'A'; c <= 'Z'; ++c)
        table[c] = static_cast<std::int8_t>(c - 'A' + 10);
    const char punctuation[] = " $%*+-./:";
    for (int i = 0; i < 9; ++i)
        table[static_cast<unsigned char>(punctuation[i])] = static_cast<std::int8_t>(36 + i);
    return table;
}
inline constexpr std::array<std::int8_t, 256> kAlphanumericValue = makeAlphanumericTable();

constexpr bool isDigit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

// Shift JIS lead and trail bytes of the Kanji mode (the trail test also serves the split).
constexpr bool isKanjiLead(std::uint8_t c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEB);
}
constexpr bool isTrailByte(std::uint8_t c) {
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// The 13-bit Kanji value of a lead and trail byte, −1 when the pair has none. Lead 0xEB with a
// trail above 0xBF would need a 14th bit: such a pair is not Kanji.
constexpr int kanjiValue(std::uint8_t lead, std::uint8_t trail) {
    if (!isKanjiLead(lead) || !isTrailByte(trail))
        return -1;
    const int value = (lead <= 0x9F ? lead - 0x81 : lead - 0xC1) * 0xC0 + (trail - 0x40);
    return value <= 0x1FFF ? value : -1;
}

// Bytes that mark the converted data as binary: control characters other than tab, line feed
// and carriage return, and every byte from 0xA1 up.
constexpr bool isBinaryByte(std::uint8_t c) {
    return c <= 0x08 || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c >= 0xA1;
}

// Lead bytes of the program's double-byte code page (GBK).
constexpr bool isCodePageLead(std::uint8_t c) {
    return c >= 0x81 && c <= 0xFE;
}

} // namespace qrcode
