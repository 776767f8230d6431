#include "platform/dates.h"

#include <QRegularExpression>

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
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace platform
