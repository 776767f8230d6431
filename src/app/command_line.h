#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The program's few command-line options: the program folder, help and version. Everything the
// user reads here is Chinese; option names stay as they are typed.
struct CommandLine {
    enum class Action { Run, Help, Version, Wrong };
    Action action = Action::Run;
    QString folder;  // --folder DIR, empty when not given
    QString problem; // what is wrong, for Action::Wrong
};

// The exit statuses of the program, as its manual page lists them.
inline constexpr int kExitOk = 0;
inline constexpr int kExitCannotStart = 1; // data folder or database unusable
inline constexpr int kExitUsage = 2;       // a wrong command line

// Reads the arguments after the program's name, once Qt has taken its own (-platform, ...).
CommandLine readCommandLine(const QStringList& arguments);

// Help or version asked for in the raw arguments: answered before any application is made, so
// that neither needs a display.
std::optional<CommandLine::Action> helpOrVersion(int argc, const char* const* argv);

QString usageText();
QString versionText();
