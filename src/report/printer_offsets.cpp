#include "report/printer_offsets.h"

#include "platform/global.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"
#include "report/report_template.h"

#include <QUrl>
#include <cmath>

namespace report {

QByteArray offsetKey(const QString& printer) {
    return QUrl::toPercentEncoding(printer, kKeyKeeps);
}

QPointF printerOffset(const QString& iniPath, const QString& printer) {
    const auto value = platform::IniFile::load(iniPath).value(kOffsetsSection, offsetKey(printer));
    if (!value)
        return {};
    const QList<QByteArray> parts = value->split(',');
    if (parts.size() != 2)
        return {};
    bool okX = false;
    bool okY = false;
    const double x = parts[0].trimmed().toDouble(&okX);
    const double y = parts[1].trimmed().toDouble(&okY);
    if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y) || std::abs(x) > kLargestOffset ||
        std::abs(y) > kLargestOffset)
        return {};
    return {roundMm(x), roundMm(y)};
}

void setPrinterOffset(const QString& iniPath, const QString& printer, QPointF offsetMm) {
    platform::IniFile file = platform::IniFile::load(iniPath);
    file.setValue(kOffsetsSection, offsetKey(printer),
                  QByteArray::number(roundMm(offsetMm.x()), 'f', 1) + ',' +
                      QByteArray::number(roundMm(offsetMm.y()), 'f', 1));
    file.save(iniPath);
}

QString settingsFile() {
    return TGlobal::settingsPathFor(platform::executablePath());
}

} // namespace report
