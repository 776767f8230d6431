#pragma once

#include <QStringList>
#include <QTextStream>

// One subcommand of piaoju-admin. `args` are the words after the subcommand's name; output
// goes to `out` (stdout), diagnostics to `err` (stderr). Returns the exit status.
struct AdminCommand {
    const char* name;
    const char* usage;
    int (*run)(const QStringList& args, QTextStream& out, QTextStream& err);
};
