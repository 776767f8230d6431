// Text to data bytes (escapes), data bytes to the slices of a series, and the settings check.

#include "qrcode/core/series.h"

#include <gtest/gtest.h>

using namespace qrcode;

namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(ConvertCode, Escapes) {
    struct Case {
        std::string code;
        bool binaryOperation;
        std::string bytes;
        bool binary;
        bool binaryOperationAfter;
    };
    const Case cases[] = {
        {"", true, "", false, true},
        {"plain", true, "plain", false, true},
        {"~41~", true, "A", false, true},
        {"~0D0A~", true, "\r\n", false, true},
        {"A~~B", true, "A~B", false, true},
        {"~~", true, "~", false, true},
        {"~7E~", true, "~", false, true},
        {"~FF~", true, "\xFF", true, true},
        {"~a1~", true, "\xA1", true, true},
        {"~A0~", true, "\xA0", false, true}, // 0xA0 is below the binary set
        {"x~0009~y", true, std::string("x\0\t", 3) + "y", true, true},
        {"~41~~42~", true, "AB", false, true},
        // Malformed escapes leave the text literal and switch escapes off.
        {"A~4", true, "A~4", false, false},
        {"~4G~", true, "~4G~", false, false},
        {"~414~", true, "~414~", false, false},
        {"~", true, "~", false, false},
        {"~~~", true, "~~~", false, false},
        {"~FF~~4", true, "~FF~~4", false, false}, // a good escape before does not count
        // Escapes off: the text as it stands.
        {"~41~", false, "~41~", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        bool binaryOperation = c.binaryOperation;
        bool binary = true;
        std::vector<std::uint8_t> data = {1, 2, 3};
        EXPECT_EQ(ConvertCode(c.code, binaryOperation, binary, data),
                  static_cast<int>(c.bytes.size()));
        EXPECT_EQ(data, bytesOf(c.bytes));
        EXPECT_EQ(binary, c.binary);
        EXPECT_EQ(binaryOperation, c.binaryOperationAfter);
    }
}

// The split of `data` into `count` pieces, as offsets, with the count and mode afterwards.
struct SplitCase {
    std::string data;
    int count;
    int mode;
    std::vector<int> offsets;
    int modeAfter;
};

void expectSplit(const SplitCase& c) {
    SCOPED_TRACE(testing::Message() << '"' << c.data << "\" in " << c.count);
    Series series;
    series.len = static_cast<int>(c.data.size());
    series.count = c.count;
    series.mode = c.mode;
    const std::vector<std::uint8_t> data = bytesOf(c.data);
    SplitData(data.data(), series);
    EXPECT_EQ(series.count, static_cast<int>(c.offsets.size()) - 1);
    EXPECT_EQ(std::vector<int>(series.split.begin(), series.split.begin() + series.count + 1),
              c.offsets);
    EXPECT_EQ(series.mode, c.modeAfter);
    EXPECT_NO_THROW(CheckSettings(data.data(), series, 0));
}

TEST(SplitData, NearlyEqualPieces) {
    const std::string ten = "0123456789";
    const SplitCase cases[] = {
        {ten, 1, qrSingle, {0, 10}, qrSingle},
        {ten, 3, qrConnect, {0, 4, 8, 10}, qrConnect},
        {ten, 4, qrConnect, {0, 3, 6, 9, 10}, qrConnect},
        {ten, 6, qrConnect, {0, 1, 2, 3, 4, 5, 10}, qrConnect},
        {ten, 20, qrPlus, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, qrPlus},
        {"", 1, qrSingle, {0, 0}, qrSingle},
        {"", 5, qrConnect, {0, 0}, qrSingle},
        // More pieces than bytes: Count drops, and a single symbol becomes a connected series.
        {"abc", 5, qrSingle, {0, 1, 2, 3}, qrConnect},
        {"abc", 3, qrPlus, {0, 1, 2, 3}, qrPlus},
        {std::string(40, 'x'),
         20,
         qrConnect,
         {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40},
         qrPlus},
    };
    for (const SplitCase& c : cases)
        expectSplit(c);
}

// GBK double-byte characters (lead 0x81–0xFE) are never cut in two.
TEST(SplitData, KeepsDoubleByteCharactersWhole) {
    const SplitCase cases[] = {
        // The boundary at 3 falls on the second byte of B0A1: it moves back.
        {"ab\xB0\xA1"
         "cd",
         2,
         qrSingle,
         {0, 2, 6},
         qrConnect},
        // Moving back would empty the previous piece: it moves forward instead.
        {"\xB0\xA1"
         "cd",
         4,
         qrConnect,
         {0, 2, 3, 4},
         qrConnect},
        // Moving forward would reach the end: the piece runs to the end.
        {"\xB0\xA1", 2, qrConnect, {0, 2}, qrSingle},
        // A second byte outside the trail range does not move the boundary.
        {"a\x81"
         "0b",
         2,
         qrConnect,
         {0, 2, 4},
         qrConnect},
        // Judged by scanning from the start: 0xA1 at 3 begins a character, though the byte
        // before it has a lead byte's value.
        {"a\xB0\xA1\xA1\xB0"
         "c",
         2,
         qrConnect,
         {0, 3, 6},
         qrConnect},
    };
    for (const SplitCase& c : cases)
        expectSplit(c);
}

TEST(CheckSettings, FirstFailingItem) {
    struct Case {
        int len;
        int count;
        int mode;
        int column;
        std::vector<int> offsets;
        std::string message;
    };
    const Case cases[] = {
        {-1, 0, 7, 0, {0, 0}, "Illegal Len : -1"},
        {5, 0, 7, 0, {0, 5}, "Illegal Count : 0"},
        {5, 1025, qrPlus, 16, {0, 5}, "Illegal Count : 1025"},
        {5, 1, 3, 0, {0, 5}, "Illegal Mode : 3"},
        {5, 1, qrSingle, 0, {0, 5}, "Illegal Column : 0"},
        {5, 1, qrSingle, 1025, {0, 5}, "Illegal Column : 1025"},
        {0, 2, qrSingle, 16, {0, 0, 0}, "Illegal Count : 2"},
        {0, 1, qrConnect, 16, {0, 0}, "Illegal Mode : 1"},
        {0, 1, qrSingle, 16, {1, 0}, "Illegal Offset[0] : 1"},
        {0, 1, qrSingle, 16, {0, 3}, "Illegal Offset[1] : 3"},
        {5, 6, qrPlus, 16, {0, 1, 2, 3, 4, 5, 5}, "Illegal Count : 6"},
        {5, 2, qrSingle, 16, {0, 2, 5}, "Illegal Count : 2"},
        {20, 17, qrConnect, 16, {0}, "Illegal Count : 17"},
        {20, 1, qrConnect, 16, {0, 20}, "Illegal Count : 1"},
        {20, 1, qrPlus, 16, {0, 20}, "Illegal Count : 1"},
        {10, 1, qrSingle, 16, {1, 10}, "Illegal Offset[0] : 1"},
        {10, 3, qrConnect, 16, {0, 4, 8, 9}, "Illegal Offset[3] : 9"},
        {10, 3, qrConnect, 16, {0, 4, 4, 10}, "Illegal Offset[2] : 4"},
        {10, 4, qrConnect, 16, {0, 3, 5, 7, 10}, ""},
        {10, 4, qrPlus, 16, {0, 3, 7, 7, 10}, "Illegal Offset[3] : 7"},
    };
    const std::vector<std::uint8_t> data(20, 'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Series series;
        series.len = c.len;
        series.count = c.count;
        series.mode = c.mode;
        series.column = c.column;
        std::copy(c.offsets.begin(), c.offsets.end(), series.split.begin());
        if (c.message.empty()) {
            EXPECT_NO_THROW(CheckSettings(data.data(), series, 0));
            continue;
        }
        try {
            CheckSettings(data.data(), series, 0);
            ADD_FAILURE() << "no exception";
        } catch (const SettingsError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

// Structured append carries the exclusive-or of every data byte of the whole series.
TEST(CheckSettings, ParityOfConnectedSeries) {
    const std::vector<std::uint8_t> data = bytesOf("\x01\x02\x04\x80xyz");
    Series series;
    series.len = static_cast<int>(data.size());
    series.count = 3;
    series.mode = qrConnect;
    SplitData(data.data(), series);
    EXPECT_EQ(CheckSettings(data.data(), series, 5), 0x87 ^ 'x' ^ 'y' ^ 'z');
    series.mode = qrPlus;
    EXPECT_EQ(CheckSettings(data.data(), series, 5), 5);
}

} // namespace
