// libFuzzer target over the encoder core: the first bytes choose the settings, the rest is the
// text. Conversion, split, check and encoding of every symbol must never crash, read out of
// range or throw.

#include "qrcode/core/encoder.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6)
        return 0;
    qrcode::Encoder encoder;
    encoder.setVersion(1 + data[0] % 40);
    encoder.setEclevel(data[1] % 4);
    encoder.setEmode(data[2] % 5 - 1);
    encoder.setMasktype(data[3] % 9 - 1);
    encoder.setUsejis((data[4] & 1) != 0);
    encoder.setBinaryOperation((data[4] & 2) != 0);
    encoder.setCount(1 + data[5] % 8);
    encoder.setMode(data[4] >> 2 & 3); // 3 is refused
    encoder.setCode(std::string_view(reinterpret_cast<const char*>(data + 6), size - 6));
    encoder.SplitData();
    encoder.CheckSettings();
    for (int k = 1; k <= encoder.Count(); ++k) {
        if (!encoder.EncodeSymbol(k))
            break;
    }
    return 0;
}
