#pragma once

#include "report/report_template.h"

#include <QStringList>
#include <stdexcept>

// The template file: our own JSON, {"format": "piaoju-report", "version": 2, ...}. Every field
// is read by name and checked; a field this program does not know is an error, so that a
// template written by a newer program is never half understood. Version 2 added the smallest
// font size ("minFontSize"); a version 1 file is read with the default.
namespace report {

inline constexpr const char* kTemplateFormat = "piaoju-report";
// Version 2 places the background scan (its x and y) and holds the smallest size a text
// shrinks to (minFontSize); a version 1 file reads as it always did.
inline constexpr int kTemplateVersion = 2;
inline constexpr int kOldestTemplateVersion = 1;

// A template that cannot be used; the message names the file and the problem, in Chinese.
class TemplateError : public std::runtime_error {
public:
    TemplateError(const QString& path, const QString& problem);
    // The problem alone, without the file.
    const QString& problem() const { return problem_; }

private:
    QString problem_;
};

// Reads and checks a template. `fields` are the columns of the data set; a [field] that is
// not among them is an error. An empty list skips that check.
ReportTemplate loadTemplate(const QString& path, const QStringList& fields = {});
ReportTemplate parseTemplate(const QByteArray& json, const QString& path,
                             const QStringList& fields = {});

QByteArray serializeTemplate(const ReportTemplate& report);
// Writes a temporary file beside `path` and renames it; throws platform::FileWriteError.
void saveTemplate(const ReportTemplate& report, const QString& path);

} // namespace report
