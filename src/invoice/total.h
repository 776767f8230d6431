#pragma once

#include <QString>
#include <array>
#include <optional>

namespace invoice {

// The invoice's total from the texts of its four line amounts, or why there is none.
// Exactly one of the two is set: `text` holds the total as it is shown, `error` the conversion
// message to show instead (the total then keeps its previous text).
struct TotalResult {
    std::optional<QString> text;
    QString error;
};

// Adds the line amounts in line order. An empty text counts as 0; a text that is no number
// gives its conversion message (the first such, in line order). The sum is rounded to the most
// decimal places any amount carries as typed (at most 15), so that 0.1 + 0.2 is 0.3 and
// 0.1 + 0.2 - 0.3 is 0, and written as the shortest plain decimal of at most 15 significant
// digits. A sum that cannot be written so (1E15 and above) is refused with the conversion
// message of its own text: the total never holds an exponent or an infinity.
TotalResult totalOfLines(const std::array<QString, 4>& amounts);

} // namespace invoice
