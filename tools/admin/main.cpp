// piaoju-admin: small administration commands over the program's own libraries.

#include "command.h"

#include <QApplication>
#include <QCoreApplication>
#include <array>
#include <cstdio>
#include <memory>

// The subcommands, each defined in a file of its own beside this one.
extern const AdminCommand kNewDatabaseCommand;
extern const AdminCommand kCapitalsCommand;
extern const AdminCommand kPinyinCommand;
extern const AdminCommand kQrPbmCommand;
extern const AdminCommand kGlossaryCommand;
extern const AdminCommand kBackupCommand;
extern const AdminCommand kRestoreCommand;
extern const AdminCommand kRenderPdfCommand;
extern const AdminCommand kPrintCommand;
extern const AdminCommand kTestSheetCommand;
extern const AdminCommand kSeedInvoicesCommand;
extern const AdminCommand kQueryCommand;
extern const AdminCommand kExportXlsCommand;
bool adminCommandDraws(const char* name);

static const std::array kCommands{
    kNewDatabaseCommand,  kCapitalsCommand, kPinyinCommand,    kQrPbmCommand,
    kGlossaryCommand,     kBackupCommand,   kRestoreCommand,   kRenderPdfCommand,
    kPrintCommand,        kTestSheetCommand, kSeedInvoicesCommand, kQueryCommand,
    kExportXlsCommand,
};

static void printUsage(QTextStream& err) {
    err << "usage: piaoju-admin COMMAND [ARGS...]\n\ncommands:\n";
    for (const AdminCommand& command : kCommands)
        err << "  " << command.name << ' ' << command.usage << '\n';
}

int main(int argc, char** argv) {
    std::unique_ptr<QCoreApplication> application;
    if (argc > 1 && adminCommandDraws(argv[1])) {
        // Drawing needs fonts, not a screen: without a display the offscreen platform serves.
        if (qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication& app = *application;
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
