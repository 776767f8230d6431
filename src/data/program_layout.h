#pragma once

#include <QString>

namespace data {

// A database file that was never made: empty, or a journal beside it that rolls it back to
// empty (a power cut or a kill while an earlier version of the program made it in place). It
// holds no tables and no rows; nothing is lost when it is made anew.
bool isUnmadeDatabase(const QString& path);

// A program folder that has never served: it holds neither a database nor a backup folder, or
// its database is unmade. A folder that has lost its database but kept its backups is not new:
// the program says "data error" there, and the backups stay at hand for a restore.
bool isNewProgramFolder(const QString& folder);

// Lays out a new program folder as the delivered program comes, as scripts/lay-out-program
// lays out program/: report/ with the delivered template `deliveredTemplate` (when there is
// one), backup/, a new delivered database keyed as the settings of `executable` (the program folder
// with the executable's name) say, and the settings file with every key. Nothing already there is
// replaced, but an unmade database is made anew; every name made is flushed with its folder. Throws
// data::OpenError when the database cannot be made, platform::IniReadError, platform::IniWriteError
// or platform::DatabaseKeyError for the settings, and std::runtime_error (in Chinese, with the
// path) for a folder or the template.
void layOutProgramFolder(const QString& folder, const QString& executable,
                         const QString& deliveredTemplate);

} // namespace data
