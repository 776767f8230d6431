// backup PROGRAM_FOLDER DEST_FOLDER and restore PROGRAM_FOLDER BACKUP_FILE: the program's own
// backup and restore, for a scheduled backup or a restore without the window. Exit status 0
// only for a verified backup or a completed restore.

#include "command.h"

#include "data/dbhouse.h"
#include "data/errors.h"
#include "data/schema.h"
#include "maintenance/backup.h"
#include "maintenance/restore.h"
#include "platform/global.h"

#include <QDir>
#include <QFileInfo>

namespace {

struct Program {
    QString folder;
    QString database;
    QString key;
};

// The program folder's database and the key its settings give.
Program programIn(const QString& folder) {
    const QString absolute = QFileInfo(folder).absoluteFilePath();
    const TGlobal settings(QDir(absolute).filePath(QStringLiteral("piaoju")));
    return {absolute, QDir(absolute).filePath(QString::fromLatin1(data::kDatabaseFileName)),
            settings.databasePassword()};
}

// Runs `work` on the database of the program folder `args[0]`, connected as the program
// connects; reports any failure on `err`. Returns the exit status.
template <class Work> int onProgram(const QStringList& args, QTextStream& err, Work work) {
    if (args.size() != 2)
        return kUsageStatus;
    try {
        const Program program = programIn(args[0]);
        Tdbhouse house;
        house.openConnection(program.database, program.key);
        work(program, house);
        return 0;
    } catch (const maintenance::BackupError& e) {
        err << "piaoju-admin: " << e.text() << '\n';
    } catch (const std::exception& e) { // the database or the settings could not be read
        err << "piaoju-admin: " << e.what() << '\n';
    }
    return 1;
}

int backup(const QStringList& args, QTextStream& out, QTextStream& err) {
    return onProgram(args, err, [&](const Program& program, Tdbhouse& house) {
        // A folder named on the command line is where the shell stands, not
        // in the program folder as a name typed into the dialog is.
        const maintenance::Backed backed = maintenance::backupDatabase(
            house, program.key, QFileInfo(args[1]).absoluteFilePath(), program.folder);
        out << maintenance::backedText(backed) << '\n' << "备份文件：" << backed.file << '\n';
    });
}

int restore(const QStringList& args, QTextStream& out, QTextStream& err) {
    return onProgram(args, err, [&](const Program& program, Tdbhouse& house) {
        const maintenance::Restored restored =
            maintenance::restoreDatabase(house, program.database, args[1], program.key);
        out << maintenance::restoredText(restored) << '\n';
    });
}

} // namespace

extern const AdminCommand kBackupCommand{"backup", "PROGRAM_FOLDER DEST_FOLDER", backup};
extern const AdminCommand kRestoreCommand{"restore", "PROGRAM_FOLDER BACKUP_FILE", restore};
