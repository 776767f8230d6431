/*
 * Tests for the GBK pinyin helpers. PinyinInitials turns byte text or a QString into initials,
 * CharPinyin gives one character's reading, and CharInitial gives its first letter. Text is
 * written either as UTF-8 converted to GB18030 by gbk, or as raw bytes. One random test requires
 * PinyinInitials to equal the CharInitial values joined over characters split by the lead-byte
 * rule. The table test checks which two-byte codes have a reading in kReadingIndex, and that
 * kSyllables holds sorted lowercase syllables.
 */
#include "platform/encoding.h"
#include "reference/pinyin.h"
#include "reference/pinyin_tables.h"

#include <gtest/gtest.h>
#include <random>

using reference::CharInitial;
using reference::CharPinyin;
using reference::PinyinInitials;

namespace {

// Lets cases be written as readable UTF-8 while the code under test receives GB18030 bytes.
QByteArray gbk(const char* utf8) {
    return platform::toGb18030(QString::fromUtf8(utf8));
}

// Splits a code into high byte then low byte: 0xD6D0 becomes the bytes 0xD6, 0xD0.
std::string pinyinOfCode(int code) {
    const char bytes[] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    return std::string(CharPinyin(bytes, 2));
}

} // namespace

TEST(PinyinInitials, Mnemonics) {
    const struct {
        QByteArray text;
        QByteArray initials;
    } cases[] = {
        {gbk("中国"), "zg"},
        {gbk("重庆"), "zq"},
        {gbk("银行"), "yh"},
        {gbk("长沙"), "zs"},
        {gbk("厦门"), "sm"},
        {gbk("北京市海淀区ABC有限公司（一）"), "bjshdqABCyxgs(y)"},
        {gbk("ＡＢＣ　１２３"), "ABC123"},
        {gbk("［ｘ］＼，。"), "[x]"},
        {"a b,c;d", "abcd"},
        {"!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\x7F\t", "!\"#$%&()*+-.:<>?@[]^"},
        {"\xA2\xE2", "1"},                // circled ten
        {"\xA2\xFC", "1"},                // capital Roman twelve
        {"\xA2\xA0\xA2\xAB\xA2\xB0", ""}, // unnumbered codes of the numbered row
        {gbk("Ωω"), "oo"},
        {gbk("Θ"), "t"},
        {gbk("、。〃あアБ┌"), ""}, // rows 0xA1, 0xA4, 0xA5, 0xA7, 0xA9
        {"ab\xD6", "ab"},          // a lone lead byte at the end
        {"\xD6\x31\xB9\xFA", "g"}, // a lead byte swallows the digit 1 after it
        {QByteArray("\xFF\xFF\xFE\xFF\xFF\x40") + 'a', "a"}, // 0xFF is no GBK byte
        {"", ""},
    };
    // Failures print the input as hex, since raw bytes do not print readably.
    for (const auto& c : cases)
        EXPECT_EQ(PinyinInitials(c.text), c.initials) << c.text.toHex().toStdString();
}

// The mnemonic is CharInitial of each character in turn, for any bytes at all.
TEST(PinyinInitials, AgreesWithCharInitialOnRandomBytes) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 200; ++round) {
        QByteArray text;
        // Lengths run from 0 to 36, so empty text is covered too.
        for (int i = round % 37; i > 0; --i)
            text += static_cast<char>(byte(random));
        QByteArray expected;
        for (qsizetype i = 0; i < text.size();) {
            // A byte of 0x81 or more that has another byte after it starts a two-byte character;
            // any other byte stands alone. A trailing lead byte is therefore taken as one byte.
            const qsizetype length =
                static_cast<uchar>(text[i]) >= 0x81 && i + 1 < text.size() ? 2 : 1;
            const std::string_view initial = CharInitial(text.constData() + i, length);
            expected.append(initial.data(), static_cast<qsizetype>(initial.size()));
            i += length;
        }
        ASSERT_EQ(PinyinInitials(text), expected) << text.toHex().toStdString();
    }
}

TEST(PinyinInitials, UnicodeTextGoesThroughGb18030) {
    // The QStringView overload returns a QString.
    EXPECT_EQ(PinyinInitials(QStringView(u"北京市海淀区ABC有限公司")),
              QStringLiteral("bjshdqABCyxgs"));
    // 𠀀 is outside GBK: four GB18030 bytes with digits in second and fourth place.
    EXPECT_EQ(PinyinInitials(QStringView(u"中𠀀国€")), QStringLiteral("zg"));
}

TEST(CharPinyin, TellingReadings) {
    const struct {
        int code;
        const char* reading;
    } rows[] = {
        {0xB0A1, "a"},     {0xD6D0, "zhong"}, {0xB9FA, "guo"},   {0xD6D8, "zhong"},
        {0xB3A4, "zhang"}, {0xD0D0, "hang"},  {0xCFC3, "sha"},   {0xB3AF, "chao"},
        {0xC0D6, "le"},    {0xB5A5, "dan"},   {0xC2C0, "lv"},    {0xC2D4, "lue"},
        {0x8140, "yu"},    {0x8166, "kal"},   {0x83C4, "baike"}, {0xAD99, "qianwa"},
        {0xC5AE, "nv"},    {0xC5B0, "nve"},   {0xA6C8, "th"},    {0xA6D7, "ps"},
        {0xA2F1, "1"},     {0xA2FC, "12"},    {0xA2C4, "20"},    {0xA3A8, "("},
    };
    // Failures print the code in hex.
    for (const auto& row : rows)
        EXPECT_EQ(pinyinOfCode(row.code), row.reading) << std::hex << row.code;
}

TEST(CharPinyin, CountsAndBytesThatAreNoDoubleByteCharacter) {
    // A count of 0 reads nothing, even if bytes are present.
    EXPECT_EQ(CharPinyin("a", 0), "");
    EXPECT_EQ(CharPinyin("a", 1), "a");
    EXPECT_EQ(CharPinyin(" ", 1), "");
    EXPECT_EQ(CharPinyin("\xD6\xD0", 1), ""); // a lead byte taken alone
    EXPECT_EQ(CharPinyin("\xD6"
                         "1",
                         2),
              "");                          // trail below 0x40: the lead byte alone
    EXPECT_EQ(CharPinyin("Z\xD0", 2), "Z"); // a single byte, whatever follows
    // CharInitial gives the first letter of the reading: "zhong" gives "z".
    EXPECT_EQ(CharInitial("\xD6\xD0", 2), "z");
    EXPECT_EQ(CharInitial("\xA2\xEE", 2), "1"); // parenthesised Chinese ten
    EXPECT_EQ(CharInitial(",", 1), "");
}

// Every code of the Chinese ranges has a reading of 1 to 6 small letters, and no other has.
TEST(PinyinTables, ReadingIndexCoversExactlyTheChineseRanges) {
    using namespace reference::pinyin;
    // The rule each code is checked against: trail 0x7F never has a reading; every lead up to 0xA0
    // does; leads 0xAA–0xAF and 0xF8–0xFD have one only for trails up to 0xA0; leads 0xB0–0xF7 all
    // have one, except lead 0xD7 with trails from 0xFA.
    const auto chinese = [](int lead, int trail) {
        if (trail == 0x7F)
            return false;
        if (lead <= 0xA0)
            return true;
        if ((lead >= 0xAA && lead <= 0xAF) || (lead >= 0xF8 && lead <= 0xFD))
            return trail <= 0xA0;
        if (lead >= 0xB0 && lead <= 0xF7)
            return !(lead == 0xD7 && trail >= 0xFA);
        return false;
    };
    int nonZero = 0;
    // The index is laid out row by row, one row of kTrailCount entries per lead byte. For example,
    // lead kLeadFirst + 1 with trail kTrailFirst is entry kTrailCount.
    for (int lead = kLeadFirst; lead < kLeadFirst + kLeadCount; ++lead) {
        for (int trail = kTrailFirst; trail < kTrailFirst + kTrailCount; ++trail) {
            const int number =
                kReadingIndex[(lead - kLeadFirst) * kTrailCount + trail - kTrailFirst];
            ASSERT_EQ(number != 0, chinese(lead, trail)) << std::hex << lead << ' ' << trail;
            // An entry of 0 means no reading; any other entry is at most kSyllableCount.
            ASSERT_LE(number, kSyllableCount);
            nonZero += number != 0;
        }
    }
    // The total number of codes that have a reading.
    EXPECT_EQ(nonZero, 20907);

    for (int n = 0; n < kSyllableCount; ++n) {
        const Syllable& s = kSyllables[n];
        const std::string_view letters(s.letters, s.length);
        // Each syllable has 1 to 6 letters, all of them lowercase.
        ASSERT_TRUE(s.length >= 1 && s.length <= 6) << n;
        EXPECT_EQ(letters.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string_view::npos);
        // The bytes after the letters are zero.
        for (std::size_t i = s.length; i < sizeof s.letters; ++i) {
            EXPECT_EQ(s.letters[i], '\0') << letters;
        }
        // Each syllable is strictly greater than the one before, so the list is sorted and has no
        // repeats.
        if (n > 0) {
            const Syllable& before = kSyllables[n - 1];
            EXPECT_LT(std::string_view(before.letters, before.length), letters);
        }
    }
}
