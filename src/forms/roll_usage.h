#pragma once

#include "forms/form_numbers.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// A roll of numbered forms and the account of its numbers over a period, computed from plain
// values: the roll report reads the rows and this part counts them, so that the counting can be
// fed anything a database may hold.
namespace forms {

// A roll larger than this is a typing mistake; the roll report keeps one byte per number.
inline constexpr long long kLargestRoll = 1'000'000;

// A roll (or book) of numbered forms received: one invoice code, first and last number as texts
// with their leading zeros (same width), when received, by whom. A roll closed early keeps the
// number its closing starts from (closedFrom: it and every number after it up to the last are
// voided as blank forms), the reason, who closed it and when; closedFrom is empty for an open
// roll.
struct Roll {
    qint64 iid = 0;
    QString code, first, last;
    QDate received;
    QString operatorName;
    QString closedFrom;
    QString closeReason;
    QString closedBy;
    QDateTime closedAt;
    // How many numbers the roll has (last - first + 1); 0 when its bounds are no roll (below).
    long long size() const;
};

// A roll's first and last number as values. Nullopt when the texts the database holds are no
// roll: not numbers, of different widths, in the wrong order, or more than kLargestRoll numbers
// (a roll recorded before these checks, or a file restored from elsewhere).
struct RollBounds {
    qint64 first = 0, last = 0;
    int width = 0;
    // Whether a number is one of the roll's: its width, and between first and last.
    bool holds(const FormNumber& n) const {
        return n.width == width && n.value >= first && n.value <= last;
    }
};
std::optional<RollBounds> rollBounds(const Roll&);

// The roll report (发票使用情况) of one roll: its numbers (received); those printed in the
// period (held by an invoice dated in it and not voided by its end), spoiled in the period,
// voided in the period (invoices, blank forms, and the numbers of a roll closed in it); those
// used before the period (earlier); those unused at its end; and the gaps: runs of unused
// numbers below the highest number used by the end of the period ("00000005" or
// "00000005-00000009"). Every number is counted once: received = earlier + printed + spoiled +
// voided + unused. What the database holds for the roll that is no number is counted nowhere and
// listed in `malformed`, so that it is found and corrected; a roll whose bounds are no roll
// (malformedBounds) counts nothing.
struct RollUsage {
    Roll roll;
    long long received = 0, earlier = 0, printed = 0, spoiled = 0, voided = 0, unused = 0;
    QStringList gaps;
    QStringList malformed; // as stored, each once
    bool malformedBounds = false;
};

// A number the roll's range holds in the database, as stored: an invoice's (printed) with its
// date, or a void's with its time (yyyy-MM-dd first).
struct UsedNumber {
    enum class Use { Printed, Spoiled, Voided };
    QString number;
    QString date;
    Use use = Use::Printed;
};

// The report of one roll for the period from `from` to `to` (either invalid: open): a void of a
// number comes before an invoice of it; anything after the period is left out.
RollUsage rollUsage(const Roll&, const std::vector<UsedNumber>& used, QDate from, QDate to);

// What the report says of a roll's malformed entries, for its status: "起止号码格式不对，未统计",
// or "号码格式不对：0000001O，0000001２"; empty when there are none.
QString malformedNote(const RollUsage&);

} // namespace forms
