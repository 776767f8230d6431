// libFuzzer target over the roll report's counting: a roll's bounds, the number its closing
// starts from and the numbers stored for it, anything a damaged or restored database may hold.
// Whatever they are, the report is made without reading outside the roll, counts every number
// of a roll once, and lists what is no number instead of counting it.
//
// The input, read as UTF-8 and as UTF-16, split at '|': first number, last number, the number a
// closing starts from (empty: open), then the stored numbers, each led by one character that
// picks its use and its date.

#include "check.h"
#include "forms/roll_usage.h"

#include <QSet>
#include <cstddef>
#include <cstdint>

namespace {

const QDate kFrom(2026, 12, 1);
const QDate kTo(2026, 12, 31);

forms::UsedNumber usedNumber(const QString& field) {
    static const QString dates[] = {QStringLiteral("2026-11-30"), QStringLiteral("2026-12-15"),
                                    QStringLiteral("2027-01-01 08:00:00")};
    forms::UsedNumber used;
    const unsigned lead = field.isEmpty() ? 0 : field.front().unicode();
    used.use = static_cast<forms::UsedNumber::Use>(lead % 3);
    used.date = dates[(lead / 3) % 3];
    used.number = field.mid(1);
    return used;
}

void checkReport(const QString& text) {
    const QStringList fields = text.split(u'|');
    forms::Roll roll;
    roll.code = QStringLiteral("0110");
    roll.first = fields.value(0);
    roll.last = fields.value(1);
    roll.closedFrom = fields.value(2);
    if (!roll.closedFrom.isEmpty())
        roll.closedAt = QDateTime(QDate(2026, 12, 10), QTime(9, 0));
    std::vector<forms::UsedNumber> used;
    for (qsizetype i = 3; i < fields.size(); ++i)
        used.push_back(usedNumber(fields[i]));

    const forms::RollUsage usage = forms::rollUsage(roll, used, kFrom, kTo);
    const QString note = forms::malformedNote(usage);
    FUZZ_CHECK(!note.contains(u'\t') && !note.contains(u'\n'));
    const auto bounds = forms::rollBounds(roll);
    FUZZ_CHECK(usage.malformedBounds == !bounds);
    if (!bounds) {
        FUZZ_CHECK(usage.received == 0 && usage.unused == 0 && usage.gaps.isEmpty());
        return;
    }
    FUZZ_CHECK(usage.received == bounds->last - bounds->first + 1);
    FUZZ_CHECK(usage.received <= forms::kLargestRoll);
    FUZZ_CHECK(usage.earlier + usage.printed + usage.spoiled + usage.voided + usage.unused ==
               usage.received);
    // What is listed is no number (or a closing of another width); what is a number of the roll
    // and used by the period's end is counted as used.
    for (const QString& listed : usage.malformed)
        FUZZ_CHECK(!forms::storedNumber(listed) || listed == roll.closedFrom);
    QSet<qint64> counted;
    for (const forms::UsedNumber& u : used) {
        const auto n = forms::storedNumber(u.number);
        if (n && bounds->holds(*n) && u.date.left(10) <= kTo.toString(Qt::ISODate))
            counted.insert(n->value);
        if (!n)
            FUZZ_CHECK(usage.malformed.contains(u.number));
    }
    FUZZ_CHECK(usage.unused <= usage.received - counted.size());
    for (const QString& gap : usage.gaps) {
        for (const QString& end : gap.split(u'-')) {
            const auto n = forms::storedNumber(end);
            FUZZ_CHECK(n && bounds->holds(*n));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* bytes = reinterpret_cast<const char*>(data);
    checkReport(QString::fromUtf8(bytes, static_cast<qsizetype>(size)));
    checkReport(utf16Text(data, size));
    return 0;
}
