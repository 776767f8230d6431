#pragma once

#include <QString>
#include <QStringView>

namespace invoice {

// The total in Chinese capital numerals (金额大写), spelt digit by digit from its decimal text:
// 1010.05 gives 壹仟零壹拾圆零伍分, 0 gives 圆整, the empty text 整.
//
// Text that is not quite a plain amount is read as a person would: surrounding blanks and
// leading zeros are ignored, full-width figures count as their ASCII forms, a minus sign gives
// 负, digits past 分 are rounded half up, and integer parts past 亿 keep going (壹佰亿, 壹万亿).
//
// The result is never empty. Any other text (letters, grouping commas, a second point, an
// exponent as in 1E15, a point or sign without digits) is no amount: it gives kNoAmount, which
// says so plainly, rather than capitals for a figure nobody typed or an empty field that would
// look like a missing total on a printed invoice.
QString AmountToCapitals(QStringView amount);

// The capitals of a text that is no amount.
inline constexpr auto kNoAmount = u"（非有效金额）";

} // namespace invoice
