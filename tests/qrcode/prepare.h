#pragma once

#include "qrcode/core/encoder.h"

#include <string_view>

namespace qrtest {

// Sets the text, then splits and checks as a paint does before it encodes.
inline void prepare(qrcode::Encoder& encoder, std::string_view code) {
    encoder.setCode(code);
    encoder.SplitData();
    encoder.CheckSettings();
}

// Prepares the text and encodes its first symbol.
inline bool encodeFirst(qrcode::Encoder& encoder, std::string_view code) {
    prepare(encoder, code);
    return encoder.EncodeSymbol(1);
}

} // namespace qrtest
