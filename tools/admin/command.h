#pragma once

#include <QStringList>
#include <QTextStream>

// One subcommand of piaoju-admin. `args` are the words after the subcommand's name; output
// goes to `out` (stdout), diagnostics to `err` (stderr). Returns the exit status;
// kUsageStatus when the words do not fit the command, and then the dispatcher shows the
// command's usage in Chinese.
constexpr int kUsageStatus = 2;

struct AdminCommand {
    const char* name;
    const char* usage;
    int (*run)(const QStringList& args, QTextStream& out, QTextStream& err);
};
