// piaoju-admin: small administration commands over the program's own libraries.

#include "command.h"
#include "help.h"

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
extern const AdminCommand kRollsCommand;
extern const AdminCommand kDeletedCommand;
extern const AdminCommand kUndeleteCommand;
extern const AdminCommand kCopyDatabaseCommand;
bool adminCommandDraws(const char* name);

static const std::array kCommands{
    kNewDatabaseCommand, kCopyDatabaseCommand, kCapitalsCommand, kPinyinCommand,    kQrPbmCommand,
    kGlossaryCommand,    kBackupCommand,       kRestoreCommand,  kRenderPdfCommand, kPrintCommand,
    kTestSheetCommand,   kSeedInvoicesCommand, kQueryCommand,    kExportXlsCommand, kRollsCommand,
    kDeletedCommand,     kUndeleteCommand,
};

// Where a command reads its program folder: as its first word (PROGRAM_FOLDER ...), as an
// optional last word (... [PROGRAM_FOLDER]), or nowhere.
enum class FolderWord { None, First, Last };

static FolderWord folderWord(const AdminCommand& command) {
    const QLatin1String usage(command.usage);
    if (usage.startsWith(QLatin1String("PROGRAM_FOLDER")))
        return FolderWord::First;
    if (usage.endsWith(QLatin1String("[PROGRAM_FOLDER]")))
        return FolderWord::Last;
    return FolderWord::None;
}

// Puts the folder of `--folder DIR` (anywhere among the words) where the command reads its
// program folder; without it the folder's word is where it always was. There is no default
// folder: with one word missing, `backup DIR` would back another folder up into DIR.
static QStringList withProgramFolder(QStringList args, FolderWord where) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString folder;
        if (args[i] == QLatin1String("--folder") && i + 1 < args.size()) {
            folder = args[i + 1];
            args.remove(i, 2);
        } else if (args[i].startsWith(QLatin1String("--folder="))) {
            folder = args[i].mid(9);
            args.remove(i);
        } else {
            continue;
        }
        if (where == FolderWord::First)
            args.prepend(folder);
        else
            args.append(folder);
        break;
    }
    return args;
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
        printUsage(kCommands, err);
        return kUsageStatus;
    }
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
        printHelp(kCommands, out);
        return 0;
    }
    if (name == QLatin1String("--version")) {
        out << "piaoju-admin " << PIAOJU_VERSION << '\n';
        return 0;
    }
    for (const AdminCommand& command : kCommands) {
        if (name != QLatin1String(command.name))
            continue;
        if (!args.isEmpty() &&
            (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
            printCommandHelp(command, out);
            return 0;
        }
        const FolderWord where = folderWord(command);
        const int status = command.run(
            where == FolderWord::None ? args : withProgramFolder(args, where), out, err);
        if (status == kUsageStatus)
            printCommandUsage(command, err);
        return status;
    }
    err << "piaoju-admin：没有命令 " << name << "\n\n";
    printUsage(kCommands, err);
    return kUsageStatus;
}
