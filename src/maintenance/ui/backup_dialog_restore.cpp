// The restore of the backup dialog: a backup file is chosen, looked at, confirmed and put in
// place of the database.

#include "data/dbhouse.h"
#include "data/schema.h"
#include "maintenance/restore.h"
#include "maintenance/server_backup.h"
#include "maintenance/ui/backup_dialog.h"
#include "platform/global.h"
#include "platform/program_folder.h"
#include "platform/prompt.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace {

// A server's backups are offered as .dump files and a database file's as .mdb, each with "all
// files" as a second filter; Qt's own dialog is used rather than the platform's.
QString askForBackupFile(QWidget* parent, const QString& folder, bool server) {
    return QFileDialog::getOpenFileName(
        parent, QStringLiteral("选择要恢复的备份文件"), folder,
        server ? QStringLiteral("数据库服务器的备份 (*.dump);;所有文件 (*)")
               : QStringLiteral("数据库备份 (*.mdb);;所有文件 (*)"),
        nullptr, QFileDialog::DontUseNativeDialog);
}

// What inspectBackup found in the backup is put into the question. An empty date shows as "无", as
// in a backup with no invoices.
QString question(const QString& file, const maintenance::BackupSummary& summary) {
    const QString none = QStringLiteral("无");
    return QStringLiteral("备份文件：%1\n单据数：%2 张\n最早开票日期：%3\n最晚开票日期：%4\n\n"
                          "恢复后，当前的数据库将被这个备份代替；\n"
                          "当前的数据库会先另存一份在它旁边。\n\n确定要恢复吗？")
        .arg(QDir::toNativeSeparators(file))
        .arg(summary.invoices)
        .arg(summary.firstDate.isEmpty() ? none : summary.firstDate,
             summary.lastDate.isEmpty() ? none : summary.lastDate);
}

} // namespace

// The chooser starts in Edit1's folder when that text names an existing folder; otherwise it
// starts in the program's folder. Tests replace the file dialog through chooseBackupFile.
void TFormxtbf::BitBtn2Click() {
    const QString folder = QFileInfo(Edit1->text().trimmed()).isDir() ? Edit1->text().trimmed()
                                                                      : platform::programFolder();
    const QString file = chooseBackupFile ? chooseBackupFile(this, folder)
                                          : askForBackupFile(this, folder, onServer());
    if (file.isEmpty())
        return;
    // A server backup is not inspected first: the user confirms only the file name and is warned
    // that the other seats must quit.
    if (onServer()) {
        if (!platform::confirm(
                this,
                QStringLiteral("备份文件：%1\n\n恢复后，数据库服务器上的数据将被这个备份代替，"
                               "恢复前其他座席都要退出本程序。\n\n确定要恢复吗？")
                    .arg(QDir::toNativeSeparators(file))))
            return;
        try {
            const maintenance::ServerRestored restored = maintenance::restoreServer(
                house_, global_.databaseSettings(), file,
                serverProgressWindow(QStringLiteral("正在用备份恢复数据库服务器上的数据..."),
                                     false));
            // A cancel that took effect leaves the server's data as they were, so no view is told
            // to read them again.
            if (restored.outcome == maintenance::Outcome::Cancelled) {
                notice(QStringLiteral("数据恢复已取消，当前数据库没有改变。"));
                return;
            }
            emit databaseReplaced();
            // cancelTooLate means the cancel came after the restore had finished: the data are
            // replaced, and the user is told so.
            notice(restored.cancelTooLate ? QStringLiteral("取消得太晚了：数据已经恢复完毕。")
                                          : QStringLiteral("数据恢复完毕。"));
            accept();
        } catch (const maintenance::BackupError& e) {
            notice(e.text());
        }
        return;
    }
    // The backup is read with the current database's password. It is inspected before the user is
    // asked, so a BackupError from inspectBackup is shown and ends the restore without any
    // question.
    const QString key = global_.databasePassword();
    const QString database = platform::programFile(QString::fromLatin1(data::kDatabaseFileName));
    maintenance::BackupSummary summary;
    try {
        summary = maintenance::inspectBackup(file, key, database);
    } catch (const maintenance::BackupError& e) {
        notice(e.text());
        return;
    }
    if (!platform::confirm(this, question(file, summary)))
        return;
    try {
        // The progress window's cancel can stop the restore. A cancelled restore leaves the
        // current database as it was.
        const maintenance::Restored restored = maintenance::restoreDatabase(
            house_, database, file, key, progressWindow(QStringLiteral("正在恢复数据库...")));
        if (restored.outcome == maintenance::Outcome::Cancelled) {
            notice(QStringLiteral("数据恢复已取消，当前数据库没有改变。"));
            return;
        }
        emit databaseReplaced();
        notice(maintenance::restoredText(restored));
        accept();
    } catch (const maintenance::BackupError& e) {
        // The connection may have been closed and opened again around a failed replacement.
        emit databaseReplaced();
        notice(e.text());
    }
}
