#pragma once

#include <QString>

// The program works out of the folder of its executable: settings, database, report template,
// QR image and backups all live there. Tests point it at a temporary folder.
namespace platform {

// Full path of the running executable (or of the one set for tests).
QString executablePath();

// The executable's folder, without a trailing separator.
QString programFolder();

// `name` inside the program folder.
QString programFile(const QString& name);

// Makes the program behave as if its executable were `path`; an empty path restores the real
// one. For tests and tools only.
void overrideExecutablePath(const QString& path);

} // namespace platform
