#pragma once

#include "report/prepared_report.h"

#include <stdexcept>

// A prepared report kept as a file of its own, so that a printed invoice can be reopened later
// exactly as it was: every page's objects with their final texts and the pictures themselves.
namespace report {

inline constexpr const char* kPreparedSuffix = ".rmp";

// Replaces the file atomically; throws platform::FileWriteError.
void savePreparedReport(const PreparedReport& report, const QString& path);
// A saved report that cannot be opened; the message names the file and the problem, in Chinese.
class PreparedFileError : public std::runtime_error {
public:
    PreparedFileError(const QString& path, const QString& problem);
};

// Throws PreparedFileError naming the file and the problem.
PreparedReport loadPreparedReport(const QString& path);

} // namespace report
