/*
 * Dates are formatted and read only in the fixed yyyy-MM-dd form. parseDate passes the text
 * through halfWidthFigures, then matches a strict pattern with optional surrounding blanks;
 * readDate wraps it and throws for handlers.
 */
#include "platform/dates.h"

#include "platform/message_text.h"
#include "platform/numbers.h"

#include <QRegularExpression>
#include <stdexcept>

namespace platform {

QString dateText(QDate date) {
    return date.toString(QLatin1String(kDateFormat));
}

QString todayText() {
    return dateText(QDate::currentDate());
}

std::optional<QDate> parseDate(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})\s*$)"));
    const auto match = pattern.match(halfWidthFigures(text));
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    // The pattern accepts any numbers, so a month of 13 or a day of 30 in month 2 still matches;
    // QDate then builds an invalid date, rejected here.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString notADateMessage(const QString& text) {
    return QStringLiteral("“%1”不是有效的日期").arg(quoted(text));
}

QDate readDate(const QString& text) {
    const auto date = parseDate(text);
    // The exception carries the user-facing Chinese message.
    if (!date)
        throw std::runtime_error(notADateMessage(text).toStdString());
    return *date;
}

} // namespace platform
