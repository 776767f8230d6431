// Bad input and settings at their bounds never crash nor reach past the data; encoding a
// symbol allocates nothing.

#include "qrcode/core/pbm.h"

#include "prepare.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Atomic so that allocations made on any thread are counted. Only the replacement operator new
// below increments it.
std::atomic<long> allocations{0};
}

// Counts every allocation of this test program.
void* operator new(std::size_t size) {
    ++allocations;
    // malloc(0) may return null, so a zero-byte request asks for one byte. A null result then
    // always means failure.
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    // Failure is reported by throwing, as a replacement operator new must.
    throw std::bad_alloc();
}
// Both the plain and the sized delete release through free, matching the malloc above.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

using namespace qrcode;

namespace {

// The `&&` puts EncodeSymbol first, so every symbol from 1 to Count is encoded even after an
// earlier one fails.
bool encodeAll(Encoder& encoder, std::string_view code) {
    qrtest::prepare(encoder, code);
    bool all = true;
    for (int k = 1; k <= encoder.Count(); ++k)
        all = encoder.EncodeSymbol(k) && all;
    return all;
}

// Only EncodeSymbol(1) is counted. Setting the text, splitting and checking happen before the
// snapshot and may allocate.
TEST(Robustness, EncodingAllocatesNothing) {
    Encoder encoder;
    encoder.setVersion(40);
    encoder.setUsejis(true);
    qrtest::prepare(encoder, std::string(1000, '7') + std::string(1000, 'A') +
                                 std::string(300, 'a') + std::string(200, '\x88'));
    const long before = allocations;
    ASSERT_TRUE(encoder.EncodeSymbol(1));
    EXPECT_EQ(allocations - before, 0);
}

TEST(Robustness, BadTexts) {
    struct Case {
        std::string code;
        int version;
        int emode;
        bool fits;
    };
    // When fits is false, encoding any symbol fails and BuildPBM reports no symbol. When it is
    // true, it reports one.
    const Case cases[] = {
        {"", 1, -1, true},
        {"", 1, kKanji, true},
        {"~", 1, -1, true},
        {"~4", 1, -1, true},
        {"~ABC~", 1, -1, true},
        {"~zz~", 1, -1, true},
        {"\x88", 1, kKanji, false},
        {"\x88\x9f\x88", 1, kKanji, false},
        {"\x88\x01", 1, -1, true},
        {std::string(7089, '1'), 40, kNumeric, true},
        {std::string(7090, '1'), 40, kNumeric, false}, // longer than any symbol's slice
        {std::string(7089, 'x'), 40, -1, false},
        {std::string(100000, '\xFF'), 40, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code.size() << " bytes");
        Encoder encoder;
        encoder.setVersion(c.version);
        encoder.setEmode(c.emode);
        encoder.setUsejis(true);
        EXPECT_EQ(encodeAll(encoder, c.code), c.fits);
        std::vector<std::string> lines;
        EXPECT_EQ(BuildPBM(encoder, 1, lines), c.fits ? 1 : 0);
    }
}

// Every setter refuses values outside its range and keeps the last good one.
TEST(Robustness, SettingsAtTheirBounds) {
    Encoder encoder;
    struct Setting {
        bool (Encoder::*set)(int);
        int (Encoder::*get)() const;
        int low;
        int high;
    };
    const Setting settings[] = {
        {&Encoder::setVersion, &Encoder::Version, 1, 40},
        {&Encoder::setEclevel, &Encoder::Eclevel, 0, 3},
        {&Encoder::setEmode, &Encoder::Emode, -1, 3},
        {&Encoder::setMasktype, &Encoder::Masktype, -1, 7},
        {&Encoder::setCount, &Encoder::Count, 1, 1024},
        {&Encoder::setColumn, &Encoder::Column, 1, 1024},
    };
    for (const Setting& s : settings) {
        for (int value : {s.low, s.high}) {
            // Each bound is accepted and read back. Then low − 1 and high + 1 are refused and
            // leave the bound in place, for example Version stays 40 after setVersion(41).
            EXPECT_TRUE((encoder.*s.set)(value));
            EXPECT_EQ((encoder.*s.get)(), value);
            EXPECT_FALSE((encoder.*s.set)(s.low - 1));
            EXPECT_FALSE((encoder.*s.set)(s.high + 1));
            EXPECT_EQ((encoder.*s.get)(), value);
        }
    }
    // Mode accepts neither 3 nor −1.
    EXPECT_FALSE(encoder.setMode(3));
    EXPECT_FALSE(encoder.setMode(-1));
}

// Mode clamps Count into its range.
TEST(Robustness, ModeClampsCount) {
    // Each case gives the Count set before setMode and the Count read after it. For example, 30
    // under qrConnect becomes 16, and any count under qrSingle becomes 1.
    struct Case {
        int count;
        int mode;
        int countAfter;
    };
    const Case cases[] = {
        {1, qrConnect, 2}, {30, qrConnect, 16},  {7, qrSingle, 1},
        {1, qrPlus, 2},    {1024, qrPlus, 1024},
    };
    for (const Case& c : cases) {
        Encoder encoder;
        encoder.setCount(c.count);
        EXPECT_TRUE(encoder.setMode(c.mode));
        EXPECT_EQ(encoder.Count(), c.countAfter);
    }
}

// Extremes of every setting together: the largest series of the largest symbols.
TEST(Robustness, LargestSeries) {
    // Version 40, level 3, mask 7 and 1024 symbols under qrPlus together. Symbols are numbered 1
    // to Count, so 0 and 1025 are refused.
    Encoder encoder;
    encoder.setVersion(40);
    encoder.setEclevel(3);
    encoder.setMasktype(7);
    encoder.setCount(1024);
    encoder.setMode(qrPlus);
    encoder.setBinaryOperation(false);
    qrtest::prepare(encoder, std::string(1024 * 3 + 5, '\xB0'));
    EXPECT_EQ(encoder.Count(), 1024);
    EXPECT_TRUE(encoder.EncodeSymbol(1));
    EXPECT_TRUE(encoder.EncodeSymbol(1024));
    EXPECT_FALSE(encoder.EncodeSymbol(0));
    EXPECT_FALSE(encoder.EncodeSymbol(1025));
}

// A split older than the data (the text changed without a new split) never reaches past it.
TEST(Robustness, StaleSplitStaysInsideTheData) {
    // Four symbols are split from 400 bytes, then the text is replaced by 5 bytes without a new
    // split. BuildPBM still reports the old split's four symbols.
    Encoder encoder;
    encoder.setCount(4);
    encodeAll(encoder, std::string(400, 'z'));
    encoder.setCode("short");
    std::vector<std::string> lines;
    EXPECT_EQ(BuildPBM(encoder, 1, lines), 4);
}

} // namespace
