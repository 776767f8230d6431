#pragma once

#include <QByteArray>
#include <QPointF>
#include <QString>

// How far a printer puts its ink from where it is asked to, corrected per printer: a
// horizontal and a vertical offset in mm (0.1 mm steps, either sign), kept in the settings
// file's section [PrinterOffsets], one key per printer name, value "x,y".
namespace report {

inline constexpr const char* kOffsetsSection = "PrinterOffsets";
inline constexpr double kLargestOffset = 50.0; // mm, either way
// A printer's name as its key, readable in the file: Chinese and other non-ASCII characters as
// the file's text (GB18030), ASCII letters, digits and these characters as they are, and every
// other ASCII character as %XX ('=', ';', '[' and blanks mean something to the file format).
inline constexpr const char* kKeyKeeps = "()-_.~+@";
QByteArray offsetKey(const QString& printer);
// The key older versions wrote: every byte of the name's UTF-8 text other than ASCII letters,
// digits and kKeyKeeps as %XX. Still read, for the offsets calibrated before.
QByteArray legacyOffsetKey(const QString& printer);

// What the settings glossary says of the section, beside the limits above.
struct OffsetsNote {
    const char* chinese;
    const char* key;
    const char* meaning;
};
inline constexpr OffsetsNote kOffsetsNote{
    "打印机偏移", "the printer's CUPS name, as the print dialog lists it",
    "everything printed on that printer moves x to the right and y down (negative: left, up); "
    "typed in the calibration dialog (打印机校准) after measuring its test sheet; no key or an "
    "unreadable value: 0,0"};

// The offsets of `printer` in the settings file at `iniPath`; (0, 0) when none are kept or the
// value cannot be read. Throws platform::IniReadError when the file cannot be read.
QPointF printerOffset(const QString& iniPath, const QString& printer);
// Keeps the offsets of `printer`, leaving every other section and key of the file as it was.
// Throws platform::IniReadError or platform::IniWriteError.
void setPrinterOffset(const QString& iniPath, const QString& printer, QPointF offsetMm);

// The settings file of the running program.
QString settingsFile();

// The printer the invoice was last printed on ([Printing] InvoicePrinter), empty when none.
// Throws platform::IniReadError.
QString invoicePrinter(const QString& iniPath);
// Keeps `printer` as the invoice's printer. Throws platform::IniReadError or IniWriteError.
void setInvoicePrinter(const QString& iniPath, const QString& printer);

// An offset as the clerk reads it: "向右 1.5 mm，向下 -0.8 mm".
QString offsetText(QPointF offsetMm);

} // namespace report
