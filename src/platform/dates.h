#pragma once

#include <QDate>
#include <QString>
#include <optional>

// Dates are shown, typed and stored as yyyy-MM-dd, whatever the user's locale says.
namespace platform {

inline constexpr auto kDateFormat = "yyyy-MM-dd";

QString dateText(QDate date);
QString todayText();

// Reads yyyy-MM-dd (also with one-digit month or day, as people type them); nullopt when the
// text is not a real date.
std::optional<QDate> parseDate(const QString& text);

// parseDate for handlers: a text that is not a date throws std::runtime_error with the
// conversion message the user sees ("'x' is not a valid date").
QDate readDate(const QString& text);

} // namespace platform
