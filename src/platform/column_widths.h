#pragma once

#include <QString>
#include <QStringList>
#include <map>

// The widths the user gives the columns of the grids, kept in the settings file's section
// [GridColumns], one key per column: "<grid>.<field>=<pixels>" (DBGrid2.dwmc=240).
namespace platform {

inline constexpr const char* kColumnWidthsSection = "GridColumns";
// Narrower or wider than this a kept width is not taken: it was not the user's.
inline constexpr int kNarrowestColumn = 16;
inline constexpr int kWidestColumn = 4000;

// The kept widths of those `fields` of the grid `grid` that have one in the settings file at
// `iniPath`, by field. Values that are not a width are left out. Throws platform::IniReadError
// when the file cannot be read.
std::map<QString, int> columnWidths(const QString& iniPath, const QString& grid,
                                    const QStringList& fields);

// Keeps `widths` for the grid `grid`, leaving every other section and key of the file as it
// was. Throws platform::IniReadError or platform::IniWriteError.
void setColumnWidths(const QString& iniPath, const QString& grid,
                     const std::map<QString, int>& widths);

} // namespace platform
