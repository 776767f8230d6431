// libFuzzer target over AmountToCapitals: any text, read as UTF-8 and as UTF-16 (lone
// surrogates included), gives a text that is never empty.

#include "check.h"
#include "invoice/amount_capitals.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString utf8 =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString utf16 = utf16Text(data, size);
    for (const QString& text : {utf8, utf16})
        FUZZ_CHECK(!invoice::AmountToCapitals(text).isEmpty());
    return 0;
}
