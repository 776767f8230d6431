/*
 * Turns text into data bytes, cuts those bytes into the pieces of a series and checks series
 * settings. ConvertCode decodes tilde escapes when binaryOperation is on and otherwise copies the
 * text as it stands. SplitData reads series.len, which the caller must set to the data length
 * first, and fills series.split with ascending offsets; DoubleByteScanner keeps a boundary from
 * landing between the two bytes of a code-page double-byte character. CheckSettings throws
 * SettingsError on the first inconsistent field and, for structured append, returns the
 * exclusive-or parity of the data.
 */
#include "qrcode/core/series.h"

#include "qrcode/core/characters.h"
#include "qrcode/core/version_table.h"

#include <algorithm>
#include <string>

namespace qrcode {
namespace {

// Gives the value 0–15 of a hexadecimal digit in either case and -1 for anything else, so a single
// check on the result can reject a bad escape.
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Decodes the escapes of `code` into `out`; false on a malformed escape.
bool decodeEscapes(std::string_view code, std::vector<std::uint8_t>& out, bool& binary) {
    // Each pass copies the literal text up to the next '~', then decodes the digit pairs between
    // it and the closing '~'. "A~4142~B" gives 'A', 0x41, 0x42, 'B'; "~~" gives one '~'. "~414~"
    // fails on the odd digit count, and "A~41" fails for want of a closing tilde. On failure `out`
    // may already hold part of the result. `binary` is only ever ORed here, never reset.
    std::size_t position = 0;
    for (;;) {
        const std::size_t open = code.find('~', position);
        if (open == std::string_view::npos) {
            out.insert(out.end(), code.begin() + static_cast<std::ptrdiff_t>(position), code.end());
            return true;
        }
        const std::size_t close = code.find('~', open + 1);
        if (close == std::string_view::npos)
            return false;
        const std::size_t digits = close - open - 1;
        if (digits % 2 != 0)
            return false;
        out.insert(out.end(), code.begin() + static_cast<std::ptrdiff_t>(position),
                   code.begin() + static_cast<std::ptrdiff_t>(open));
        if (digits == 0)
            out.push_back('~');
        for (std::size_t i = open + 1; i < close; i += 2) {
            const int high = hexDigit(code[i]);
            const int low = hexDigit(code[i + 1]);
            if (high < 0 || low < 0)
                return false;
            const auto byte = static_cast<std::uint8_t>(high * 16 + low);
            binary = binary || isBinaryByte(byte);
            out.push_back(byte);
        }
        position = close + 1;
    }
}

// Tells whether a byte is the second byte of a double-byte character, scanning characters from
// the start of the data. The scan resumes where the last question left it, as the boundaries
// of a split only grow.
class DoubleByteScanner {
public:
    explicit DoubleByteScanner(const std::uint8_t* data, int len) : data_(data), len_(len) {}

    // Asking about a position before the saved start restarts the scan from 0, since character
    // boundaries can only be found by scanning forward. The loop stops at the character that
    // covers `position`. With a lead byte at 3, asking about 4 stops at start 3 with width 2, and
    // 3 != 4 gives true.
    bool isSecondByte(int position) {
        if (position < start_)
            start_ = 0;
        // Advance over whole characters while the next one still starts at or before position.
        for (;;) {
            // A lead byte in the last position counts as one byte, because no trail byte follows
            // it.
            const int width = isCodePageLead(data_[start_]) && start_ + 1 < len_ ? 2 : 1;
            if (start_ + width > position)
                return start_ != position;
            start_ += width;
        }
    }

private:
    const std::uint8_t* data_;
    int len_;
    int start_ = 0; // start of a character at or before the last position asked about
};

[[noreturn]] void fail(const std::string& item, int value) {
    throw SettingsError("Illegal " + item + " : " + std::to_string(value));
}

// The item name carries the index and the value is that split entry, for example "Illegal
// Offset[2] : 5".
[[noreturn]] void failOffset(const Series& series, int k) {
    fail("Offset[" + std::to_string(k) + "]", series.split[static_cast<std::size_t>(k)]);
}

} // namespace

// `binary` and `data` are reset first so that nothing from an earlier call survives. When an
// escape is malformed, the partial output is dropped and binaryOperation is turned off through the
// reference, so the caller can see that the text was taken verbatim.
int ConvertCode(std::string_view code, bool& binaryOperation, bool& binary,
                std::vector<std::uint8_t>& data) {
    binary = false;
    data.clear();
    if (binaryOperation && !decodeEscapes(code, data, binary)) {
        binaryOperation = false;
        binary = false;
        data.clear();
    }
    if (!binaryOperation)
        data.assign(code.begin(), code.end());
    return static_cast<int>(data.size());
}

void SplitData(const std::uint8_t* data, Series& series) {
    const int len = series.len;
    series.count = std::clamp(std::min(series.count, len), 1, kMaxCount);
    const int count = series.count;
    // For len 10 and count 4, piece starts at 2, and since 3 × 3 = 9 < 10 it becomes 3, giving
    // splits 0, 3, 6, 9, 10. For len 10 and count 6, 2 × 5 = 10 is not below 10, so piece stays 1
    // and the last symbol takes 5..10.
    int piece = len / count;
    // The larger size only when it still leaves data for every symbol.
    if (piece * count < len && (piece + 1) * (count - 1) < len)
        ++piece;

    DoubleByteScanner scanner(data, len);
    series.split[0] = 0;
    int pieces = 1;
    // Each candidate lies `piece` bytes past the previous boundary. A shifted boundary therefore
    // shifts every later one, and the loop ends early once a candidate reaches len.
    for (int candidate = piece; pieces < count && candidate < len; ++pieces) {
        int boundary = candidate;
        if (scanner.isSecondByte(candidate) && isTrailByte(data[candidate])) {
            // The boundary moves back one byte so that the whole character goes to the next piece,
            // unless that would leave the current piece empty. In that case it moves forward one
            // byte. If forward would reach the end, splitting stops.
            if (candidate - 1 > series.split[static_cast<std::size_t>(pieces - 1)])
                boundary = candidate - 1;
            else if (candidate + 1 < len)
                boundary = candidate + 1;
            else
                break; // the current piece runs to the end
        }
        series.split[static_cast<std::size_t>(pieces)] = boundary;
        candidate = boundary + piece;
    }
    // The count becomes the number of pieces actually made, which can be fewer than requested.
    series.split[static_cast<std::size_t>(pieces)] = len;
    series.count = pieces;
    // One piece forces qrSingle. Up to 16 pieces keep qrConnect or qrPlus and turn qrSingle into
    // qrConnect. More than 16 pieces force qrPlus.
    if (pieces == 1)
        series.mode = qrSingle;
    else if (pieces <= kMaxConnectCount)
        series.mode = series.mode == qrSingle ? qrConnect : series.mode;
    else
        series.mode = qrPlus;
}

// The general ranges are checked first. Empty data must be a single symbol with split[0] and
// split[1] both 0; otherwise the offsets must run from 0 to len.
int CheckSettings(const std::uint8_t* data, const Series& series, int parity) {
    const int len = series.len;
    const int count = series.count;
    const int mode = series.mode;
    if (len < 0)
        fail("Len", len);
    if (count < 1 || count > kMaxCount)
        fail("Count", count);
    if (mode != qrSingle && mode != qrConnect && mode != qrPlus)
        fail("Mode", mode);
    if (series.column < 1 || series.column > kMaxCount)
        fail("Column", series.column);
    if (len == 0) {
        if (count != 1)
            fail("Count", count);
        if (mode != qrSingle)
            fail("Mode", mode);
        if (series.split[0] != 0)
            failOffset(series, 0);
        if (series.split[1] != 0)
            failOffset(series, 1);
    } else {
        if (len < count)
            fail("Count", count);
        if (mode == qrSingle && count != 1)
            fail("Count", count);
        if (mode == qrConnect && (count < 2 || count > kMaxConnectCount))
            fail("Count", count);
        if (mode == qrPlus && count < 2)
            fail("Count", count);
        if (series.split[0] != 0)
            failOffset(series, 0);
        if (series.split[static_cast<std::size_t>(count)] != len)
            failOffset(series, count);
        // A strict rise at each step, together with the fixed ends, means that every symbol gets
        // at least one byte.
        for (int k = 1; k <= count; ++k) {
            if (series.split[static_cast<std::size_t>(k)] <=
                series.split[static_cast<std::size_t>(k - 1)])
                failOffset(series, k);
        }
    }
    // Parity is computed only for qrConnect, and only when the average piece is within
    // kMaxSliceBytes. The bytes 0x41, 0x42 give 0x03.
    if (mode == qrConnect && len / count <= kMaxSliceBytes) {
        int sum = 0;
        for (int i = 0; i < len; ++i)
            sum ^= data[i];
        return sum;
    }
    return parity;
}

} // namespace qrcode
