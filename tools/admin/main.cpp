// piaoju-admin: small administration commands over the program's own libraries.

#include "command.h"

#include <QCoreApplication>
#include <array>
#include <cstdio>

// The subcommands, each defined in a file of its own beside this one.
extern const AdminCommand kNewDatabaseCommand;
extern const AdminCommand kCapitalsCommand;
extern const AdminCommand kPinyinCommand;
extern const AdminCommand kQrPbmCommand;
extern const AdminCommand kGlossaryCommand;
extern const AdminCommand kSeedInvoicesCommand;
extern const AdminCommand kQueryCommand;
extern const AdminCommand kExportXlsCommand;

static const std::array kCommands{
    kNewDatabaseCommand, kCapitalsCommand,     kPinyinCommand, kQrPbmCommand,
    kGlossaryCommand,    kSeedInvoicesCommand, kQueryCommand,  kExportXlsCommand,
};

static void printUsage(QTextStream& err) {
    err << "usage: piaoju-admin COMMAND [ARGS...]\n\ncommands:\n";
    for (const AdminCommand& command : kCommands)
        err << "  " << command.name << ' ' << command.usage << '\n';
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        printUsage(err);
        return 2;
    }
    const QString name = args.takeFirst();
    for (const AdminCommand& command : kCommands) {
        if (name == QLatin1String(command.name))
            return command.run(args, out, err);
    }
    err << "piaoju-admin: unknown command " << name << "\n\n";
    printUsage(err);
    return 2;
}
