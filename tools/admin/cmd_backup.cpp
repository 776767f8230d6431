// backup PROGRAM_FOLDER DEST_FOLDER and restore PROGRAM_FOLDER BACKUP_FILE: the program's own
// backup and restore, for a scheduled backup or a restore without the window. Exit status 0
// only for a verified backup or a completed restore.

#include "command.h"

#include "data/dbhouse.h"
#include "data/errors.h"
#include "data/schema.h"
#include "maintenance/backup.h"
#include "maintenance/restore.h"
#include "maintenance/server_backup.h"
#include "platform/global.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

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

// The server's settings when the program folder's say postgresql.
std::optional<platform::DatabaseSettings> serverOf(const QString& folder) {
    const TGlobal settings(
        QDir(QFileInfo(folder).absoluteFilePath()).filePath(QStringLiteral("piaoju")));
    platform::DatabaseSettings database = settings.databaseSettings();
    if (database.driver != platform::DatabaseSettings::Driver::PostgreSql)
        return std::nullopt;
    return database;
}

// Runs `work` on the server database of a program folder's settings, connected as a seat.
template <class Work>
int onServer(const platform::DatabaseSettings& server, QTextStream& err, Work work) {
    try {
        Tdbhouse house;
        house.openServer(server);
        work(house);
        return 0;
    } catch (const maintenance::BackupError& e) {
        err << "piaoju-admin: " << e.text() << '\n';
    } catch (const std::exception& e) {
        err << "piaoju-admin: " << e.what() << '\n';
    }
    return 1;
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

// Runs `onItsServer` when the settings of the program folder `args[0]` name a server, else
// `onItsFile` on its database file; reports any failure on `err`. Returns the exit status.
template <class ServerWork, class FileWork>
int onStore(const QStringList& args, QTextStream& err, ServerWork onItsServer, FileWork onItsFile) {
    if (args.size() != 2)
        return kUsageStatus;
    std::optional<platform::DatabaseSettings> server;
    try {
        server = serverOf(args[0]);
    } catch (const std::exception& e) {
        err << "piaoju-admin: " << e.what() << '\n';
        return 1;
    }
    if (server)
        return onServer(*server, err, [&](Tdbhouse& house) { onItsServer(*server, house); });
    return onProgram(args, err, onItsFile);
}

int backup(const QStringList& args, QTextStream& out, QTextStream& err) {
    return onStore(
        args, err,
        [&](const platform::DatabaseSettings& server, Tdbhouse& house) {
            const maintenance::ServerBacked backed =
                maintenance::backupServer(house, server, QFileInfo(args[1]).absoluteFilePath(),
                                          QFileInfo(args[0]).absoluteFilePath());
            out << maintenance::serverBackedText(backed) << '\n';
        },
        [&](const Program& program, Tdbhouse& house) {
            // A folder named on the command line is where the shell stands, not
            // in the program folder as a name typed into the dialog is.
            const maintenance::Backed backed = maintenance::backupDatabase(
                house, program.key, QFileInfo(args[1]).absoluteFilePath(), program.folder);
            out << maintenance::backedText(backed) << '\n' << "备份文件：" << backed.file << '\n';
        });
}

int restore(const QStringList& args, QTextStream& out, QTextStream& err) {
    return onStore(
        args, err,
        [&](const platform::DatabaseSettings& server, Tdbhouse& house) {
            maintenance::restoreServer(house, server, QFileInfo(args[1]).absoluteFilePath());
            out << QStringLiteral("已用备份恢复数据库服务器上的数据。") << '\n';
        },
        [&](const Program& program, Tdbhouse& house) {
            const maintenance::Restored restored =
                maintenance::restoreDatabase(house, program.database, args[1], program.key);
            out << maintenance::restoredText(restored) << '\n';
        });
}

} // namespace

extern const AdminCommand kBackupCommand{"backup", "PROGRAM_FOLDER DEST_FOLDER", backup};
extern const AdminCommand kRestoreCommand{"restore", "PROGRAM_FOLDER BACKUP_FILE", restore};
