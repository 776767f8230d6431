#pragma once

#include <QDate>
#include <QString>
#include <optional>

// Dates are shown, typed and stored as yyyy-MM-dd, whatever the user's locale says.
namespace platform {

inline constexpr auto kDateFormat = "yyyy-MM-dd";

QString dateText(QDate date);
QString todayText();

// Reads yyyy-MM-dd (also with one-digit month or day, as people type them; full-width digits
// and hyphens count as their ASCII forms); nullopt when the text is not a real date.
std::optional<QDate> parseDate(const QString& text);

// The message shown for a text that is not a date: “x”不是有效的日期.
QString notADateMessage(const QString& text);

// parseDate for handlers: a text that is not a date throws std::runtime_error with
// notADateMessage.
QDate readDate(const QString& text);

} // namespace platform
