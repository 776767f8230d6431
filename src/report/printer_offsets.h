#pragma once

#include <QPointF>
#include <QString>

// How far a printer puts its ink from where it is asked to, corrected per printer: a
// horizontal and a vertical offset in mm (0.1 mm steps, either sign), kept in the settings
// file's section [PrinterOffsets], one key per printer name, value "x,y".
namespace report {

inline constexpr const char* kOffsetsSection = "PrinterOffsets";
inline constexpr double kLargestOffset = 50.0; // mm, either way

// The offsets of `printer` in the settings file at `iniPath`; (0, 0) when none are kept or the
// value cannot be read. Throws platform::IniReadError when the file cannot be read.
QPointF printerOffset(const QString& iniPath, const QString& printer);
// Keeps the offsets of `printer`, leaving every other section and key of the file as it was.
// Throws platform::IniReadError or platform::IniWriteError.
void setPrinterOffset(const QString& iniPath, const QString& printer, QPointF offsetMm);

// The settings file of the running program.
QString settingsFile();

} // namespace report
