#pragma once

#include <QString>
#include <functional>

// The steps that put a file in place — a second name, a rename, a flush of a file or of a
// folder's entries — each of which can fail on a real disk (a full USB stick, a file system
// without hard links, a device pulled out). Backup and restore take them only through these
// functions, so that a test can make any one of them fail, or end the process there.
namespace maintenance {

enum class FileStep { Link, Rename, SyncFile, SyncFolder };

// A second name `to` for the file `from`. False on failure (the file system may have no links).
bool linkFile(const QString& from, const QString& to);
// Renames `from` over `to`. False on failure.
bool renameFile(const QString& from, const QString& to);
// Flushes a file, or a folder's entries after a rename, to disk. False on failure.
bool syncToDisk(const QString& path);

// For tests: called before each step with the step and its path; true makes the step fail.
using FileStepFault = std::function<bool(FileStep step, const QString& path)>;
void setFileStepFault(FileStepFault fault);

} // namespace maintenance
