#include "reference/pinyin.h"

#include "platform/encoding.h"
#include "reference/pinyin_tables.h"

#include <array>
#include <cstdint>
#include <utility>

namespace reference {
namespace {

using pinyin::kReadingIndex;
using pinyin::kSyllables;

// Single bytes that stand for themselves: letters, digits and the marks that read the same in
// any name. Space, apostrophe, comma, slash, semicolon, equals sign, backslash, underscore,
// grave accent, braces, bar and tilde do not.
constexpr std::array<bool, 256> makePassThrough() {
    std::array<bool, 256> set{};
    constexpr std::pair<int, int> ranges[] = {{0x21, 0x26}, {0x28, 0x2B}, {0x2D, 0x2E},
                                              {0x30, 0x3A}, {0x3C, 0x3C}, {0x3E, 0x5B},
                                              {0x5D, 0x5E}, {0x61, 0x7A}};
    for (const auto& [first, last] : ranges) {
        for (int b = first; b <= last; ++b)
            set[static_cast<std::size_t>(b)] = true;
    }
    return set;
}
constexpr std::array<bool, 256> kPassThrough = makePassThrough();

// Every ASCII character once, so that a one-character result can be a view.
constexpr std::array<char, 128> makeAscii() {
    std::array<char, 128> chars{};
    for (std::size_t i = 0; i < chars.size(); ++i)
        chars[i] = static_cast<char>(i);
    return chars;
}
constexpr std::array<char, 128> kAscii = makeAscii();

std::string_view asciiChar(unsigned c) {
    return {&kAscii[c], 1};
}

constexpr std::string_view kNumberTexts[] = {"",   "1",  "2",  "3",  "4",  "5",  "6",
                                             "7",  "8",  "9",  "10", "11", "12", "13",
                                             "14", "15", "16", "17", "18", "19", "20"};

// Row 0xA2, trails 0xA1 to 0xFE: the number each numbered symbol stands for, 0 for none.
constexpr std::array<std::uint8_t, 94> makeRowA2() {
    std::array<std::uint8_t, 94> numbers{};
    struct Run {
        int firstTrail;
        int count;
    };
    constexpr Run runs[] = {
        {0xA1, 10}, // small Roman numerals
        {0xB1, 20}, // numbers with a full stop
        {0xC5, 20}, // parenthesised numbers
        {0xD9, 10}, // circled numbers
        {0xE5, 10}, // parenthesised Chinese numerals
        {0xF1, 12}, // capital Roman numerals
    };
    for (const Run& run : runs) {
        for (int n = 1; n <= run.count; ++n)
            numbers[static_cast<std::size_t>(run.firstTrail - 0xA1 + n - 1)] =
                static_cast<std::uint8_t>(n);
    }
    return numbers;
}
constexpr std::array<std::uint8_t, 94> kRowA2 = makeRowA2();

// Greek letters in alphabetical order, for the capitals (0xA6A1...) and small letters (0xA6C1...).
constexpr std::string_view kGreek[24] = {"a", "b", "g", "d", "e",  "z",  "e",  "th",
                                         "i", "k", "l", "m", "n",  "x",  "o",  "p",
                                         "r", "s", "t", "u", "ph", "kh", "ps", "o"};

// Full-width parentheses, digits, letters and square brackets read as their ASCII forms.
std::string_view fullWidth(unsigned a) {
    const bool kept = a == 0xA8 || a == 0xA9 || (a >= 0xB0 && a <= 0xB9) ||
                      (a >= 0xC1 && a <= 0xDB) || a == 0xDD || (a >= 0xE1 && a <= 0xFA);
    return kept ? asciiChar(a - 0x80) : std::string_view{};
}

// A lead byte b >= 0x81 with a trail byte a >= 0x40.
std::string_view doubleByte(unsigned b, unsigned a) {
    switch (b) {
    case 0xA2:
        return a >= 0xA1 && a <= 0xFE ? kNumberTexts[kRowA2[a - 0xA1]] : std::string_view{};
    case 0xA3:
        return fullWidth(a);
    case 0xA6:
        if (a >= 0xA1 && a <= 0xB8)
            return kGreek[a - 0xA1];
        if (a >= 0xC1 && a <= 0xD8)
            return kGreek[a - 0xC1];
        return {};
    default:
        break;
    }
    // 0xFF is never a GBK byte and lies outside the index: no reading, not a read past it.
    if (b > 0xFE || a > 0xFE)
        return {};
    const std::uint16_t number =
        kReadingIndex[(b - pinyin::kLeadFirst) * pinyin::kTrailCount + (a - pinyin::kTrailFirst)];
    if (number == 0)
        return {};
    const pinyin::Syllable& syllable = kSyllables[number - 1];
    return {syllable.letters, syllable.length};
}

} // namespace

std::string_view CharPinyin(const char* bytes, qsizetype count) {
    if (count <= 0)
        return {};
    const auto b = static_cast<unsigned char>(bytes[0]);
    if (count >= 2 && b >= 0x81) {
        const auto a = static_cast<unsigned char>(bytes[1]);
        if (a >= 0x40)
            return doubleByte(b, a);
    }
    return kPassThrough[b] ? asciiChar(b) : std::string_view{};
}

std::string_view CharInitial(const char* bytes, qsizetype count) {
    return CharPinyin(bytes, count).substr(0, 1);
}

QByteArray PinyinInitials(QByteArrayView gbk) {
    // At most one letter per character, so the input's size bounds the result. Each character
    // writes its letter, or a 0 that the next one overwrites: no branch on the outcome.
    QByteArray result(gbk.size(), Qt::Uninitialized);
    char* out = result.data();
    const char* p = gbk.data();
    const char* const end = p + gbk.size();
    while (p < end) {
        const auto b = static_cast<unsigned char>(*p);
        // A lead byte takes the next byte with it, whatever that is; at the end it stands alone.
        if (b < 0x81 || end - p < 2) {
            *out = static_cast<char>(b);
            out += kPassThrough[b];
            ++p;
            continue;
        }
        const auto a = static_cast<unsigned char>(p[1]);
        p += 2;
        if (a < 0x40)
            continue;
        const std::string_view reading = doubleByte(b, a);
        *out = reading.empty() ? '\0' : reading.front();
        out += !reading.empty();
    }
    result.truncate(out - result.data());
    return result;
}

QString PinyinInitials(QStringView text) {
    return QString::fromLatin1(PinyinInitials(platform::toGb18030(text)));
}

} // namespace reference
