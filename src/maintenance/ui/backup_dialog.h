#pragma once

#include "maintenance/server_backup.h"
#include "maintenance/verified_copy.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TGlobal;
class Tdbhouse;

// The dialog "数据备份与恢复": a verified copy of the database into the default backup folder
// or a chosen one, and the restore of a backup after the user has seen what it holds.
class TFormxtbf : public QDialog {
    Q_OBJECT
public:
    TFormxtbf(TGlobal& global, Tdbhouse& house, QWidget* parent = nullptr);

    // Asks for the backup file to restore, starting in `folder`; empty when the user cancels.
    // Set by tests; the dialog asks with a file dialog.
    std::function<QString(QWidget* parent, const QString& folder)> chooseBackupFile;

    void FormShow();
    void RadioButton1Click();
    void RadioButton2Click();
    void BitBtn1Click(); // "备份"
    void BitBtn2Click(); // "恢复"
    void BitBtn3Click(); // "关闭"
    void BitBtn4Click(); // "..."

    QLabel* Image1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* BitBtn4;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QLabel* Label2; // which store is backed up: the database file or the server's database

signals:
    // The database file was replaced (or closed and opened again): every view of it must
    // read it anew.
    void databaseReplaced();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Edit1KeyPress: only digits, ASCII letters and Backspace are typed into the path.
    bool Edit1KeyPress(QEvent* event);
    void notice(const QString& text);
    // The data are on a server: backed up with its dump, restored from one.
    bool onServer() const;
    void backupServer();
    void restoreServer();
    // A progress window with a cancel button, shown only when the copy takes a while.
    maintenance::CopyProgress progressWindow(const QString& label);
    // The same for the server's tools of a backup or a restore: the window says the step they
    // are at, and keeps painting and taking the cancel while they run.
    maintenance::ServerProgress serverProgressWindow(const QString& label, bool backup);

    TGlobal& global_;
    Tdbhouse& house_;
};
