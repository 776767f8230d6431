#pragma once

#include "report/report_template.h"

#include <QString>
#include <optional>

// What a template may hold. A real invoice form has a few dozen objects of short texts on a
// sheet smaller than A3; the limits leave ample room for that and keep the cost of drawing the
// largest template that passes them to seconds, not minutes, and its memory bounded.
namespace report {

inline constexpr int kMaxObjects = 500;
inline constexpr int kMaxTextCharacters = 1000; // the text of one object, fields included
inline constexpr int kMaxNameCharacters = 64;   // object names, font names, the data set
inline constexpr int kMaxPathCharacters = 255;  // picture and background file names
inline constexpr double kMinPageMm = 10;        // each side of the paper
inline constexpr double kMaxPageMm = 600;       // each side of the paper; A3 is 297 × 420
inline constexpr double kMinFontPoints = 1;
inline constexpr double kMaxFontPoints = 72; // an inch-high character
inline constexpr double kMaxLineWidthMm = 20;
inline constexpr qint64 kMaxTemplateBytes = 4 * 1024 * 1024;
inline constexpr qint64 kMaxPictureBytes = 16 * 1024 * 1024;
inline constexpr qint64 kMaxPicturePixels = 25'000'000; // about 5,000 × 5,000

// The first limit `report` breaks, as a Chinese phrase naming the object and the limit; nothing
// when it keeps them all. The template reader and the designer's save give these same words.
std::optional<QString> templateProblem(const ReportTemplate& report);

// Why a template's smallest font size cannot be used; nothing when it can.
std::optional<QString> minFontSizeProblem(double points);

// The phrase for a template of `count` objects, when that is too many.
QString tooManyObjects(qsizetype count);

// Why a template's picture name is not a file of the program folder (absolute, or climbing out
// with ".."); nothing when it is one. An empty name (no picture) is fine.
std::optional<QString> pictureNameProblem(const QString& name);

} // namespace report
