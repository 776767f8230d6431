// libFuzzer target over the readers of typed figures and dates and the invoice's total: any
// text, read as UTF-8 and as UTF-16, must be read or refused without failing, and whatever is
// read must be written so that it reads back the same.

#include "check.h"
#include "invoice/amount_capitals.h"
#include "invoice/total.h"
#include "platform/dates.h"
#include "platform/numbers.h"

#include <cstddef>
#include <cstdint>

namespace {

void checkNumber(const QString& text) {
    const auto value = platform::parseNumber(text);
    FUZZ_CHECK(value.has_value() == platform::decimalPlaces(text, 15).has_value());
    if (!value)
        return;
    // Within 15 significant digits the written text is the value: it reads back to a value
    // that writes the same text.
    const QString written = platform::numberText(*value);
    const auto back = platform::parseNumber(written);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(platform::numberText(*back) == written);
    if (const auto plain = platform::plainNumberText(*value)) {
        FUZZ_CHECK(!plain->contains(u'E'));
        FUZZ_CHECK(platform::parseNumber(*plain).has_value());
    }
}

void checkDate(const QString& text) {
    const auto date = platform::parseDate(text);
    if (date)
        FUZZ_CHECK(platform::parseDate(platform::dateText(*date)) == date);
}

// The text split at '|' into up to four line amounts.
void checkTotal(const QString& text) {
    std::array<QString, 4> lines;
    const QStringList parts = text.split(u'|');
    for (qsizetype i = 0; i < parts.size() && i < 4; ++i)
        lines[static_cast<std::size_t>(i)] = parts[i];
    const invoice::TotalResult result = invoice::totalOfLines(lines);
    FUZZ_CHECK(result.text.has_value() == result.error.isEmpty());
    if (!result.text)
        return;
    // A plain decimal that the capitals can spell.
    FUZZ_CHECK(!result.text->contains(u'E') && !result.text->contains(u'N'));
    FUZZ_CHECK(platform::parseNumber(*result.text).has_value());
    FUZZ_CHECK(invoice::AmountToCapitals(*result.text) != QString::fromUtf16(invoice::kNoAmount));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* bytes = reinterpret_cast<const char*>(data);
    const QString utf8 = QString::fromUtf8(bytes, static_cast<qsizetype>(size));
    const QString utf16 = utf16Text(data, size);
    for (const QString& text : {utf8, utf16}) {
        checkNumber(text);
        checkDate(text);
        checkTotal(text);
    }
    return 0;
}
