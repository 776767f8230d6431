#include "invoice/total.h"

#include "platform/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace invoice {
namespace {

// Money has a few decimals; fifteen is far past any amount and keeps every rounded sum below
// 1E15 a plain decimal of bounded length.
constexpr int kMaxDecimals = 15;

TotalResult refused(long double sum) {
    return {std::nullopt, platform::notANumberMessage(platform::numberText(sum))};
}

} // namespace

TotalResult totalOfLines(const std::array<QString, 4>& amounts) {
    long double sum = 0;
    int decimals = 0;
    for (const QString& amount : amounts) {
        if (amount.isEmpty())
            continue;
        const auto value = platform::parseNumber(amount);
        if (!value)
            return {std::nullopt, platform::notANumberMessage(amount)};
        sum += *value;
        decimals = std::max(decimals, platform::decimalPlaces(amount, kMaxDecimals).value_or(0));
    }
    // Past 1E16 rounding cannot bring the sum under 1E15; the check also keeps the printed
    // form below short.
    if (!std::isfinite(sum) || std::fabs(sum) >= 1e16L)
        return refused(sum);
    // Rounding through the decimal text drops the binary noise of the sum (0.30000000000000004)
    // at the precision the amounts were typed with.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*Lf", decimals, sum);
    const long double rounded = std::strtold(buf, nullptr);
    if (auto text = platform::plainNumberText(rounded))
        return {std::move(text), {}};
    return refused(rounded);
}

} // namespace invoice
