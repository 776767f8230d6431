#pragma once

#include <QMainWindow>
#include <functional>

class QDialog;
class QTabWidget;
class TGlobal;
class Tdbhouse;
class EntryTab;
class QueryTab;
class BaseDataTab;
class HelpTab;

// The main window: four tabs on one page control. Its first showing lets the operator log in
// and prepares a new invoice.
class TFormmain : public QMainWindow {
    Q_OBJECT
public:
    TFormmain(TGlobal& global, Tdbhouse& house, QWidget* parent = nullptr);

    // Shows the login dialog and returns whether the program may go on. The application
    // uses the login dialog; tests put their own here.
    std::function<bool()> runLogin;

    // The first showing; false when the program ends instead (left at the login, or the
    // database could not be opened).
    bool FormShow();
    void pg1Change(int index);
    void BitBtn5Click();       // "退出"
    void SpeedButton36Click(); // "数据备份"
    // Every tab reads the database anew, after a restore has replaced it; a new invoice is
    // begun, since one being edited belonged to the database that was replaced.
    void refreshAfterRestore();

    // The operator logged in (the login dialog's number); the application sets it.
    std::function<QString()> operatorName;

    // Runs the backup dialog modally. The application shows it; tests put their own here.
    std::function<void(QDialog&)> runBackupDialog;

    QTabWidget* pg1;
    EntryTab* TabSheet1;
    QueryTab* TabSheet2;
    BaseDataTab* TabSheet3;
    HelpTab* TabSheet4;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void endProgram();

    TGlobal& global_;
    Tdbhouse& house_;
    bool shown_ = false;
};
