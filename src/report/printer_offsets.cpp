/*
 * Reads and writes each printer's position correction and the invoice printer's name in an INI
 * settings file. Each call loads the whole file afresh, and each write saves it back. Offsets are
 * looked up first under the current key form and then under the legacy percent-encoded one, but
 * they are always written under the current form. Values are rounded to 0.1 mm both when read and
 * when written. A stored value that cannot be parsed or lies beyond kLargestOffset reads as (0,
 * 0).
 */
#include "report/printer_offsets.h"

#include "platform/encoding.h"
#include "platform/global.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"
#include "report/report_template.h"

#include <QUrl>
#include <cmath>

namespace report {

QByteArray offsetKey(const QString& printer) {
    QByteArray key;
    // The loop walks UTF-16 units. An ASCII unit is percent-encoded with kKeyKeeps left as is, so
    // a blank becomes %20. Any other character is converted to GB18030 bytes.
    for (qsizetype at = 0; at < printer.size(); ++at) {
        const QChar c = printer[at];
        if (c.unicode() < 0x80) {
            key += QUrl::toPercentEncoding(QString(c), kKeyKeeps);
            continue;
        }
        // A character outside the basic plane is two halves that are encoded together.
        const qsizetype length = c.isHighSurrogate() && at + 1 < printer.size() ? 2 : 1;
        key += platform::toGb18030(QStringView(printer).mid(at, length));
        // This skips the low surrogate already consumed. A high surrogate at the very end of the
        // name has no partner and is encoded alone.
        at += length - 1;
    }
    return key;
}

QByteArray legacyOffsetKey(const QString& printer) {
    return QUrl::toPercentEncoding(printer, kKeyKeeps);
}

QPointF printerOffset(const QString& iniPath, const QString& printer) {
    const platform::IniFile file = platform::IniFile::load(iniPath);
    // The current key is tried before the legacy one, so a printer that has both keys gets the
    // newer value.
    auto value = file.value(kOffsetsSection, offsetKey(printer));
    if (!value)
        value = file.value(kOffsetsSection, legacyOffsetKey(printer));
    if (!value)
        return {};
    const QList<QByteArray> parts = value->split(',');
    // For example, "1.5, -0.8" splits into two parts that read as 1.5 and -0.8 once blanks are
    // trimmed, while "1.5" or "1,2,3" gives (0, 0).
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

QString invoicePrinter(const QString& iniPath) {
    const auto value = platform::IniFile::load(iniPath).value(platform::kPrintingSection,
                                                              platform::kInvoicePrinterKey);
    if (!value)
        return {};
    return platform::fromGb18030(*value).value_or(QString::fromUtf8(*value));
}

void setInvoicePrinter(const QString& iniPath, const QString& printer) {
    platform::IniFile file = platform::IniFile::load(iniPath);
    // Stored bytes that already match the new name skip the save, so the file is not rewritten
    // needlessly.
    if (file.value(platform::kPrintingSection, platform::kInvoicePrinterKey) ==
        platform::toGb18030(printer))
        return;
    file.setValue(platform::kPrintingSection, platform::kInvoicePrinterKey,
                  platform::toGb18030(printer));
    file.save(iniPath);
}

QString offsetText(QPointF offsetMm) {
    return QStringLiteral("向右 %1 mm，向下 %2 mm")
        .arg(roundMm(offsetMm.x()), 0, 'f', 1)
        .arg(roundMm(offsetMm.y()), 0, 'f', 1);
}

} // namespace report
