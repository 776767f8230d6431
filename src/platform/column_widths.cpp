/*
 * Stores each grid's column widths in one INI section under the key "grid.field". Reading keeps
 * only whole numbers from kNarrowestColumn to kWidestColumn; writing loads the file, sets the
 * given keys and saves it, so other entries stay.
 */
#include "platform/column_widths.h"

#include "platform/ini_file.h"

namespace platform {
namespace {

QByteArray keyOf(const QString& grid, const QString& field) {
    return (grid + QLatin1Char('.') + field).toUtf8();
}

} // namespace

std::map<QString, int> columnWidths(const QString& iniPath, const QString& grid,
                                    const QStringList& fields) {
    const IniFile file = IniFile::load(iniPath);
    std::map<QString, int> widths;
    for (const QString& field : fields) {
        const auto value = file.value(kColumnWidthsSection, keyOf(grid, field));
        bool ok = false;
        // A missing key or text such as "wide" leaves ok false, so that field is left out of the
        // result.
        const int width = value ? value->trimmed().toInt(&ok) : 0;
        if (ok && width >= kNarrowestColumn && width <= kWidestColumn)
            widths[field] = width;
    }
    return widths;
}

void setColumnWidths(const QString& iniPath, const QString& grid,
                     const std::map<QString, int>& widths) {
    // Loading first keeps widths of other grids and fields, which would otherwise be lost on save.
    IniFile file = IniFile::load(iniPath);
    for (const auto& [field, width] : widths)
        file.setValue(kColumnWidthsSection, keyOf(grid, field), QByteArray::number(width));
    file.save(iniPath);
}

} // namespace platform
