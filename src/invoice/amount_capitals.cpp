#include "invoice/amount_capitals.h"

#include "platform/numbers.h"

#include <algorithm>
#include <optional>

namespace invoice {
namespace {

constexpr char16_t kDigitNames[] = u"零壹贰叁肆伍陆柒捌玖";
constexpr char16_t kSmallUnits[] = {u'拾', u'佰', u'仟'};
constexpr char16_t kYuan = u'圆';
constexpr char16_t kWan = u'万';
constexpr char16_t kYi = u'亿';
constexpr char16_t kJiao = u'角';
constexpr char16_t kFen = u'分';
constexpr char16_t kZheng = u'整';
constexpr char16_t kNegative = u'负';

// Unit of integer place p, counted from the units place: 圆 拾 佰 仟 万 拾 佰 仟 亿 拾, and on
// in the same cycle for longer amounts.
char16_t placeUnit(qsizetype p) {
    if (p == 0)
        return kYuan;
    if (p % 8 == 0)
        return kYi;
    if (p % 4 == 0)
        return kWan;
    return kSmallUnits[p % 4 - 1];
}

struct Digits {
    bool negative = false;
    bool point = false;
    QString integer;
    QString fraction;
};

bool allDigits(QStringView text) {
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

std::optional<Digits> parse(QStringView typed) {
    const QString ascii = platform::halfWidthFigures(typed);
    QStringView text = QStringView(ascii).trimmed();
    Digits digits;
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        digits.negative = text.front() == u'-';
        text = text.mid(1);
        if (text.isEmpty())
            return std::nullopt;
    }
    const qsizetype point = text.indexOf(u'.');
    digits.point = point >= 0;
    const QStringView integer = digits.point ? text.left(point) : text;
    const QStringView fraction = digits.point ? text.mid(point + 1) : QStringView{};
    if (!allDigits(integer) || !allDigits(fraction))
        return std::nullopt;
    // A point alone carries no digit; only the empty text is the empty amount.
    if (digits.point && integer.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    digits.integer = integer.toString();
    digits.fraction = fraction.toString();
    return digits;
}

// Leading zeros say nothing; a single 0 before the point stays, as in 0.5.
void dropLeadingZeros(QString& integer) {
    qsizetype zeros = 0;
    while (zeros + 1 < integer.size() && integer[zeros] == u'0')
        ++zeros;
    integer.remove(0, zeros);
}

// Only 角 and 分 have units: round the fraction half up to two digits, carrying leftwards.
void roundToFen(Digits& digits) {
    if (digits.fraction.size() <= 2)
        return;
    const bool up = digits.fraction[2] >= u'5';
    digits.fraction.truncate(2);
    if (!up)
        return;
    for (QString* part : {&digits.fraction, &digits.integer}) {
        for (qsizetype i = part->size() - 1; i >= 0; --i) {
            QChar& c = (*part)[i];
            if (c != u'9') {
                c = QChar(c.unicode() + 1);
                return;
            }
            c = u'0';
        }
    }
    digits.integer.prepend(u'1');
}

bool isZero(const Digits& digits) {
    const auto zero = [](QStringView part) {
        return std::all_of(part.begin(), part.end(), [](QChar c) { return c == u'0'; });
    };
    return zero(digits.integer) && zero(digits.fraction);
}

QChar digitName(QChar digit) {
    return QChar(kDigitNames[digit.unicode() - u'0']);
}

} // namespace

QString AmountToCapitals(QStringView amount) {
    std::optional<Digits> digits = parse(amount);
    if (!digits)
        return QString::fromUtf16(kNoAmount);
    dropLeadingZeros(digits->integer);
    roundToFen(*digits);

    const qsizetype n = digits->integer.size();
    QString result;
    result.reserve(2 * (n + digits->fraction.size()) + 2);
    // A zero read and not yet written: one 零 stands for a run of zeros, written only in front
    // of the next non-zero digit. It carries over from the integer part into the fraction.
    bool pendingZero = false;

    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype place = n - 1 - i;
        const QChar digit = digits->integer[i];
        if (digit != u'0') {
            if (pendingZero)
                result += QChar(kDigitNames[0]);
            result += digitName(digit);
            result += QChar(placeUnit(place));
            pendingZero = false;
            continue;
        }
        pendingZero = true;
        // 万, 亿 and 圆 close their groups even when their own digit is 0; 万 is left out when
        // nothing stands between it and the 亿 before it.
        if (place % 8 == 4) {
            if (!result.endsWith(QChar(kYi)))
                result += QChar(kWan);
        } else if (place % 8 == 0 && place > 0) {
            result += QChar(kYi);
        } else if (place == 0) {
            result += QChar(kYuan);
        }
    }

    for (qsizetype i = 0; i < digits->fraction.size(); ++i) {
        const QChar digit = digits->fraction[i];
        if (digit == u'0') {
            pendingZero = true;
            continue;
        }
        // No 零 between 圆 and the 角 digit: 10.50 is 壹拾圆伍角.
        if (pendingZero && i > 0)
            result += QChar(kDigitNames[0]);
        result += digitName(digit);
        result += QChar(i == 0 ? kJiao : kFen);
        pendingZero = false;
    }

    if (!result.contains(QChar(kJiao)) && !result.contains(QChar(kFen)))
        result += QChar(kZheng);
    if (digits->negative && !isZero(*digits))
        result.prepend(QChar(kNegative));
    return result;
}

} // namespace invoice
