#include "forms/roll_usage.h"

#include "platform/message_text.h"

#include <algorithm>

namespace forms {

long long Roll::size() const {
    const auto bounds = rollBounds(*this);
    return bounds ? bounds->last - bounds->first + 1 : 0;
}

std::optional<RollBounds> rollBounds(const Roll& r) {
    const auto first = storedNumber(r.first);
    const auto last = storedNumber(r.last);
    if (!first || !last || first->width != last->width || first->value > last->value ||
        last->value - first->value >= kLargestRoll)
        return std::nullopt;
    return RollBounds{first->value, last->value, first->width};
}

RollUsage rollUsage(const Roll& r, const std::vector<UsedNumber>& used, QDate from, QDate to) {
    RollUsage usage;
    usage.roll = r;
    const auto bounds = rollBounds(r);
    if (!bounds) {
        usage.malformedBounds = true;
        return usage;
    }
    // What became of each number by the end of the period, and whether before the period.
    enum State : unsigned char { Unused, Printed, Spoiled, Voided };
    constexpr unsigned char kEarlier = 0x10;
    const QString first = from.isValid() ? from.toString(Qt::ISODate) : QString();
    const QString last = to.isValid() ? to.toString(Qt::ISODate) : QString();
    const auto after = [&](const QString& date) { return !last.isEmpty() && date.left(10) > last; };
    const auto earlier = [&](const QString& date) -> unsigned char {
        return !first.isEmpty() && date.left(10) < first ? kEarlier : 0;
    };
    std::vector<unsigned char> state(static_cast<size_t>(bounds->last - bounds->first + 1), Unused);
    // The place of a stored number in `state`; nullopt for one that is no number, listed then.
    // A number of another width or outside the roll is not the roll's: the rows are the roll's
    // range as texts, so only a number that is none can be among them.
    const auto place = [&](const QString& text) -> std::optional<size_t> {
        const auto n = storedNumber(text);
        if (!n) {
            if (!usage.malformed.contains(text))
                usage.malformed << text;
            return std::nullopt;
        }
        if (!bounds->holds(*n))
            return std::nullopt;
        return static_cast<size_t>(n->value - bounds->first);
    };

    for (const bool voids : {true, false}) {
        for (const UsedNumber& u : used) {
            if ((u.use != UsedNumber::Use::Printed) != voids)
                continue;
            // A number that is none is listed whatever its date: it is to be corrected.
            const auto at = place(u.number);
            if (!at || after(u.date))
                continue;
            if (voids)
                state[*at] = static_cast<unsigned char>(
                    (u.use == UsedNumber::Use::Spoiled ? Spoiled : Voided) | earlier(u.date));
            else if (state[*at] == Unused)
                state[*at] = static_cast<unsigned char>(Printed | earlier(u.date));
        }
    }
    if (!r.closedFrom.isEmpty()) {
        const QString date = r.closedAt.date().toString(Qt::ISODate);
        const auto closed = storedNumber(r.closedFrom);
        if (!closed || closed->width != bounds->width) {
            if (!usage.malformed.contains(r.closedFrom))
                usage.malformed << r.closedFrom;
        } else if (r.closedAt.isValid() && !after(date) && closed->value <= bounds->last) {
            for (size_t at =
                     static_cast<size_t>(std::max(closed->value, bounds->first) - bounds->first);
                 at < state.size(); ++at) {
                if (state[at] == Unused)
                    state[at] = static_cast<unsigned char>(Voided | earlier(date));
            }
        }
    }

    usage.received = static_cast<long long>(state.size());
    long long highest = -1;
    for (size_t at = 0; at < state.size(); ++at) {
        const unsigned char s = state[at];
        if (s != Unused)
            highest = static_cast<long long>(at);
        if (s & kEarlier) {
            ++usage.earlier;
            continue;
        }
        switch (s) {
        case Unused:
            ++usage.unused;
            break;
        case Printed:
            ++usage.printed;
            break;
        case Spoiled:
            ++usage.spoiled;
            break;
        default:
            ++usage.voided;
            break;
        }
    }
    const auto numberAt = [&](long long at) {
        return FormNumber{bounds->first + at, bounds->width}.text();
    };
    for (long long at = 0; at < highest; ++at) {
        if (state[static_cast<size_t>(at)] != Unused)
            continue;
        long long end = at;
        while (end + 1 < highest && state[static_cast<size_t>(end + 1)] == Unused)
            ++end;
        usage.gaps << (end == at ? numberAt(at) : numberAt(at) + u'-' + numberAt(end));
        at = end;
    }
    return usage;
}

QString malformedNote(const RollUsage& usage) {
    if (usage.malformedBounds)
        return QStringLiteral("起止号码格式不对，未统计");
    if (usage.malformed.isEmpty())
        return {};
    // A damaged file may hold anything: each value cut short and made visible, a long list
    // shortened.
    constexpr qsizetype kShown = 20;
    QStringList shown;
    for (const QString& number : usage.malformed.first(std::min(usage.malformed.size(), kShown))) {
        // A tab or a line break would break a line of the admin's table.
        QString visible = platform::quoted(number, 24);
        for (QChar& c : visible) {
            if (!c.isPrint() && !c.isSurrogate())
                c = u'?';
        }
        shown << visible;
    }
    QString note = QStringLiteral("号码格式不对：%1").arg(shown.join(QStringLiteral("，")));
    if (usage.malformed.size() > kShown)
        note += QStringLiteral(" 等 %1 个").arg(usage.malformed.size());
    return note;
}

} // namespace forms
