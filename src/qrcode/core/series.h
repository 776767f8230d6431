#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

// The text as data bytes, and the data cut into the symbols of a series.
namespace qrcode {

// One symbol; a structured-append series of 2 to 16 symbols; a plain series of 2 to 1024.
enum TQRMode : int { qrSingle = 0, qrConnect = 1, qrPlus = 2 };

inline constexpr int kMaxCount = 1024;
inline constexpr int kMaxConnectCount = 16;

// Bad series settings, with the message "Illegal <item> : <value>".
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Converts `code` into data bytes. With `binaryOperation`, "~hh…~" writes bytes in hexadecimal
// and "~~" a tilde; a malformed escape leaves the text as it stands and switches
// `binaryOperation` off. `binary` tells whether an escape gave a byte of the binary set.
// Returns the number of data bytes.
int ConvertCode(std::string_view code, bool& binaryOperation, bool& binary,
                std::vector<std::uint8_t>& data);

// How the data bytes are shared among the symbols of a series. split[k − 1] is the offset of
// the first byte of symbol k and split[k] the offset just past its last.
struct Series {
    int len = 0;
    int count = 1;
    int mode = qrSingle;
    int column = 16;
    std::array<int, kMaxCount + 1> split{};
};

// Cuts the data into `count` pieces of nearly equal size without splitting a double-byte
// character of the code page, then sets `count` to the pieces made and `mode` to suit them.
void SplitData(const std::uint8_t* data, Series& series);

// Throws SettingsError for the first setting out of range. For qrConnect returns the parity of
// the whole data (exclusive-or of every byte); otherwise returns `parity` unchanged.
int CheckSettings(const std::uint8_t* data, const Series& series, int parity);

} // namespace qrcode
