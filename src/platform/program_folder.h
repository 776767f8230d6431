#pragma once

#include <QString>
#include <optional>

// The program works out of one folder, the program folder: settings, database, report
// template, QR image and backups all live there. It is the executable's own folder when that
// can be written (a folder laid out by hand or by ./run); an installed program keeps it in the
// user's data folder instead; `--folder` or PIAOJU_HOME names another one. Tests point it at a
// temporary folder.
namespace platform {

// Where the program folder came from.
enum class FolderSource { CommandLine, Environment, Executable, UserData };

struct FolderChoice {
    QString path;
    FolderSource source;
};

// The program folder of a program started from `executableFolder`: `option` (--folder) when
// given, else `environment` (PIAOJU_HOME) when set, else the executable's folder when it can be
// written and is no package's folder, else the folder "piaoju" in `dataHome`.
FolderChoice chooseProgramFolder(const QString& option, const QString& environment,
                                 const QString& executableFolder, const QString& dataHome);

// The same choice for the running executable, with PIAOJU_HOME and the user's data folder.
FolderChoice chooseProgramFolder(const QString& option);

// The user's data folder: $XDG_DATA_HOME, or ~/.local/share.
QString userDataHome();

// A folder where packages put programs (/usr/..., /opt/apps/...): never a program folder, even
// for root, who could write there.
bool isPackageFolder(const QString& folder);

// Creates the folder of `choice` when it is missing and checks that files can be made in it.
// Returns the Chinese message, with the path, that says why it cannot serve. Folders created
// here that are not used in the end are removed again; the user's data folder is created
// private to the user.
std::optional<QString> makeProgramFolderUsable(const FolderChoice& choice);

// A program folder with the set-group-ID bit is shared by a group: the program's new files are
// made for the group to read and write as well (umask 007). Nothing changes for other folders.
void shareNewFilesWithFolderGroup(const QString& folder);

// Makes `folder` the program folder of the running program; an empty one restores the
// executable's folder.
void setProgramFolder(const QString& folder);

// The program folder, without a trailing separator.
QString programFolder();

// `name` inside the program folder.
QString programFile(const QString& name);

// The executable as the program folder sees it: the program folder with the executable's file
// name. The settings file is named after it.
QString executablePath();

// Makes the program behave as if its executable were `path` and its folder the program folder;
// an empty path restores the real one. For tests and tools only.
void overrideExecutablePath(const QString& path);

// The folder of the delivered files installed with the program (the report template):
// share/piaoju beside the executable's bin folder.
QString deliveredFilesFolder();

} // namespace platform
