#pragma once

#include <QString>
#include <QStringList>

// The lines the workload puts into the recorder's log when the program has told the user that
// something is done: "<shop> <event> [<invoice number>]".
namespace durability {

// The two program folders of the run: one made by its first start, one an administrator
// prepared with the shop's database key in its settings.
inline constexpr auto kFreshShop = "fresh";
inline constexpr auto kShop = "shop";
inline constexpr auto kShopKey = "shop-key-7731";

// The checks read the saves and the backups; every line also makes a crash point right after it
// and names that moment in a failure's report.
inline constexpr auto kStarted = "started"; // the first start laid the folder out
inline constexpr auto kSaved = "saved";     // an invoice saved, its number following
inline constexpr auto kBackedUp = "backed-up";
inline constexpr auto kRestored = "restored";
inline constexpr auto kSettingsWritten = "settings-written";

inline QString markText(const QString& shop, const char* event, const QString& number = {}) {
    QStringList words{shop, QString::fromLatin1(event)};
    if (!number.isEmpty())
        words << number;
    return words.join(QLatin1Char(' '));
}

} // namespace durability
