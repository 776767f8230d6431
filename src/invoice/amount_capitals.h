#pragma once

#include <QString>
#include <QStringView>

namespace invoice {

// The total in Chinese capital numerals (金额大写), spelt digit by digit from its decimal text:
// 1010.05 gives 壹仟零壹拾圆零伍分, 0 gives 圆整, the empty text 整.
//
// Text that is not quite a plain amount is read as a person would: surrounding blanks and
// leading zeros are ignored, a minus sign gives 负, digits past 分 are rounded half up, and
// integer parts past 亿 keep going (壹佰亿, 壹万亿). Any other text (letters, grouping commas,
// a second point) is no amount and gives the empty text rather than capitals for a figure
// nobody typed.
QString AmountToCapitals(QStringView amount);

} // namespace invoice
