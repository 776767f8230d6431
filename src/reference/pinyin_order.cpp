#include "reference/pinyin_order.h"

#include "platform/encoding.h"
#include "reference/pinyin_tables.h"

#include <QChar>
#include <algorithm>
#include <cstring>
#include <vector>

namespace reference {
namespace {

// The classes of characters, in their order; a weight is its class above its place in it.
enum Class : std::uint32_t { kMarks, kDigits, kLatin, kLetters, kChinese, kOthers };
constexpr int kClassShift = 24;

constexpr std::uint32_t weightOf(Class c, std::uint32_t place) {
    return (static_cast<std::uint32_t>(c) << kClassShift) | place;
}

// A byte that is no part of a UTF-8 character stands for itself past every code point.
constexpr char32_t kStrayByte = 0x110000;

// The place of every Chinese character with a reading among all of them: by reading, and in
// GBK order within a reading (the common characters of GB 2312 come before the rare ones);
// 0 for the characters without a reading. Every such character is in the Basic Multilingual
// Plane, so a dense table of 16-bit places covers them.
std::vector<std::uint16_t> buildPlaces() {
    struct Entry {
        std::uint16_t reading;
        std::uint16_t gbk;
    };
    std::vector<Entry> entries;
    for (int lead = 0; lead < pinyin::kLeadCount; ++lead) {
        for (int trail = 0; trail < pinyin::kTrailCount; ++trail) {
            const std::uint16_t reading = pinyin::kReadingIndex[lead * pinyin::kTrailCount + trail];
            if (reading != 0)
                entries.push_back(
                    {reading, static_cast<std::uint16_t>(((lead + pinyin::kLeadFirst) << 8) |
                                                         (trail + pinyin::kTrailFirst))});
        }
    }
    // Readings are numbered alphabetically; the loop above made GBK order within each.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.reading < b.reading; });

    QByteArray gbk;
    gbk.reserve(static_cast<qsizetype>(entries.size() * 2));
    for (const Entry& e : entries) {
        gbk.append(static_cast<char>(e.gbk >> 8));
        gbk.append(static_cast<char>(e.gbk & 0xFF));
    }
    // Every two-byte GBK character is one UTF-16 unit: one conversion serves them all.
    const QString all = platform::fromGb18030(gbk).value_or(QString());
    const bool oneByOne = all.size() != static_cast<qsizetype>(entries.size());

    std::vector<std::uint16_t> places(0x10000, 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        QChar c;
        if (!oneByOne) {
            c = all.at(static_cast<qsizetype>(i));
        } else {
            const QString one =
                platform::fromGb18030(QByteArrayView(gbk).sliced(static_cast<qsizetype>(i * 2), 2))
                    .value_or(QString());
            if (one.size() != 1)
                continue;
            c = one.front();
        }
        std::uint16_t& place = places[c.unicode()];
        if (place == 0)
            place = static_cast<std::uint16_t>(i + 1);
    }
    return places;
}

const std::vector<std::uint16_t>& places() {
    static const std::vector<std::uint16_t> table = buildPlaces();
    return table;
}

// Reads the character at `p`, which is before `end`, and steps over it. Only well-formed UTF-8
// makes a character: a stray byte stands alone.
char32_t next(const unsigned char*& p, const unsigned char* end) {
    const unsigned char b = *p++;
    if (b < 0x80)
        return b;
    int length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 1;
        c = b & 0x1F;
        least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 2;
        c = b & 0x0F;
        least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 3;
        c = b & 0x07;
        least = 0x10000;
    } else {
        return kStrayByte + b;
    }
    if (end - p < length)
        return kStrayByte + b;
    for (int i = 0; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return kStrayByte + b;
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return kStrayByte + b;
    p += length;
    return c;
}

// Full-width forms and the ideographic space read as their ASCII counterparts.
char32_t folded(char32_t c) {
    if (c >= 0xFF01 && c <= 0xFF5E)
        return c - 0xFEE0;
    if (c == 0x3000)
        return U' ';
    return c;
}

} // namespace

std::uint32_t pinyinOrderWeight(char32_t c) {
    if (c >= kStrayByte)
        return weightOf(kOthers, c);
    c = folded(c);
    if (c < 0x80) {
        if (c >= U'0' && c <= U'9')
            return weightOf(kDigits, c - U'0');
        if (c >= U'a' && c <= U'z')
            return weightOf(kLatin, c - U'a');
        if (c >= U'A' && c <= U'Z')
            return weightOf(kLatin, c - U'A');
        return weightOf(kMarks, c);
    }
    if (c < 0x10000) {
        if (const std::uint16_t place = places()[c])
            return weightOf(kChinese, place);
    }
    if (QChar::script(c) == QChar::Script_Han)
        return weightOf(kOthers, c);
    if (QChar::isLetter(c))
        return weightOf(kLetters, c);
    return weightOf(kMarks, c);
}

int comparePinyinOrder(std::string_view a, std::string_view b) {
    const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
    const unsigned char* const endA = pa + a.size();
    const unsigned char* const endB = pb + b.size();
    while (pa < endA && pb < endB) {
        const unsigned char ca = *pa;
        const unsigned char cb = *pb;
        // The same ASCII character weighs the same: the common case costs one comparison.
        if (ca == cb && ca < 0x80) {
            ++pa;
            ++pb;
            continue;
        }
        const std::uint32_t wa = pinyinOrderWeight(next(pa, endA));
        const std::uint32_t wb = pinyinOrderWeight(next(pb, endB));
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    if (pa < endA)
        return 1;
    if (pb < endB)
        return -1;
    const std::size_t common = std::min(a.size(), b.size());
    if (const int bytes = common ? std::memcmp(a.data(), b.data(), common) : 0)
        return bytes;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::string pinyinSortKey(std::string_view text) {
    std::string key;
    key.reserve(text.size() * 4 + 4 + text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    while (p < end) {
        const std::uint32_t weight = pinyinOrderWeight(next(p, end)) + 1;
        for (int shift = 24; shift >= 0; shift -= 8)
            key.push_back(static_cast<char>((weight >> shift) & 0xFF));
    }
    key.append(4, '\0');
    key.append(text);
    return key;
}

} // namespace reference
