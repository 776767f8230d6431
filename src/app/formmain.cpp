/*
 * Builds the main window from four tabs on one page control and wires them to each other: the
 * entry tab gets date, payer and item pickers, the query tab's copy request moves an invoice into
 * the entry tab, and the help tab's backup request opens the backup dialog. Login and the database
 * connection wait for the first showing, where FormShow runs them and ends the program when either
 * fails. After a restore replaces the database, every tab is refreshed.
 */
#include "app/formmain.h"

#include "app/connect_database.h"
#include "app/help_tab.h"
#include "data/dbhouse.h"
#include "forms/ui/roll_report_window.h"
#include "forms/ui/rolls_dialog.h"
#include "invoice/ui/entry_tab.h"
#include "maintenance/ui/backup_dialog.h"
#include "platform/prompt.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"
#include "query/ui/export_grid.h"
#include "query/ui/query_tab.h"
#include "reference/ui/base_data_tab.h"
#include "reference/ui/lookups.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

TFormmain::TFormmain(TGlobal& global, Tdbhouse& house, QWidget* parent)
    : QMainWindow(parent), global_(global), house_(house) {
    setObjectName(QStringLiteral("Formmain"));
    setFont(platform::formFont(12));
    resize(991, 656);
    // Centred on the primary screen's free area; without a screen the window keeps Qt's placement.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    pg1 = platform::named(new QTabWidget(this), "pg1");
    TabSheet1 = new EntryTab(global, house, pg1);
    TabSheet2 = new QueryTab(house, pg1);
    TabSheet3 = new BaseDataTab(global, house, pg1);
    TabSheet4 = new HelpTab(pg1);
    pg1->addTab(TabSheet1, QStringLiteral("单据录入"));
    pg1->addTab(TabSheet2, QStringLiteral("单据查询"));
    pg1->addTab(TabSheet3, QStringLiteral("基础数据管理"));
    pg1->addTab(TabSheet4, QStringLiteral("在线帮助"));
    setCentralWidget(pg1);
    using platform::ui::connectGuarded;
    connectGuarded(pg1, &QTabWidget::currentChanged, this, [this](int index) { pg1Change(index); });
    TabSheet1->pickDate = [](QWidget* owner) { return TBrDateForm::pick(owner); };
    connectGuarded(TabSheet1, &EntryTab::exitRequested, this, [this] { BitBtn5Click(); });
    TabSheet1->pickPayer = [&house](QWidget* owner) { return TFormdcdwxx::pick(owner, house); };
    TabSheet1->pickItem = [&house](QWidget* owner) { return TFormdcsp::pick(owner, house); };
    connectGuarded(TabSheet3, &BaseDataTab::operatorsChanged, this,
                   [this] { TabSheet1->reloadCashiers(); });
    connectGuarded(TabSheet4, &HelpTab::backupRequested, this, [this] { SpeedButton36Click(); });
    TabSheet2->pickDate = [](QWidget* owner) { return TBrDateForm::pick(owner); };
    TabSheet2->chooseExportFile = chooseXlsFile;
    // Reads operatorName at call time, so the application may set it after construction; unset, it
    // gives an empty name.
    const auto who = [this] { return operatorName ? operatorName() : QString(); };
    TabSheet1->operatorName = who;
    TabSheet2->operatorName = who;
    TabSheet3->openRolls = [this, &global, &house, who](QWidget* owner) {
        RollsDialog dialog(global, house, who(), owner);
        dialog.exec();
        // A roll chosen for this seat gives the invoice being begun its number.
        if (TabSheet1->editiid->text() == QLatin1String("0") && TabSheet1->Edit48->text().isEmpty())
            TabSheet1->BitBtn1Click();
    };
    TabSheet3->openRollReport = [&house](QWidget* owner) {
        auto* window = new RollReportWindow(house, owner);
        window->chooseExportFile = chooseXlsFile;
        window->show();
        window->activateWindow();
    };
    connectGuarded(TabSheet2, &QueryTab::copyRequested, this, [this](const QVariantMap& invoice) {
        // The entry tab is neither the query nor the base-data tab, so this switch refreshes
        // nothing in pg1Change.
        pg1->setCurrentWidget(TabSheet1);
        TabSheet1->copyInvoice(invoice);
    });
}

void TFormmain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Later showings, such as after a minimise, must not run the login again.
    if (shown_)
        return;
    shown_ = true;
    // After the window is on screen, so that the login dialog stands in front of it.
    QTimer::singleShot(0, this, platform::ui::guard(this, [this] {
                           // A failed login or connection ends the program instead of leaving an
                           // empty main window.
                           if (!FormShow())
                               endProgram();
                       }));
}

bool TFormmain::FormShow() {
    // Without runLogin there is no login step; a refused or abandoned login ends here, before any
    // connection is tried.
    if (runLogin && !runLogin())
        return false;
    // Only connected when the login has not already opened the database.
    if (!house_.connected() && !connectDatabase(global_, house_))
        return false;
    platform::guarded(this, [this] { TabSheet1->fillForFirstShowing(); });
    TabSheet2->setDefaultDates();
    {
        const QSignalBlocker quiet(pg1); // the entry tab comes first without any refresh
        pg1->setCurrentWidget(TabSheet1);
    }
    setWindowTitle(platform::applicationTitle());
    // The clerk starts typing the first invoice at once.
    activateWindow();
    TabSheet1->focusFirstField();
    return true;
}

void TFormmain::pg1Change(int index) {
    // Each switch rereads the base data or reruns the query; the entry and help tabs keep their
    // state.
    QWidget* page = pg1->widget(index);
    if (page == TabSheet3)
        TabSheet3->refresh();
    else if (page == TabSheet2)
        TabSheet2->runQuery();
}

void TFormmain::SpeedButton36Click() {
    // The dialog lives on the stack, so the restore connection ends with this call.
    TFormxtbf Formxtbf(global_, house_, this);
    platform::ui::connectGuarded(&Formxtbf, &TFormxtbf::databaseReplaced, this,
                                 [this] { refreshAfterRestore(); });
    if (runBackupDialog)
        runBackupDialog(Formxtbf);
    else
        Formxtbf.exec();
}

void TFormmain::refreshAfterRestore() {
    // Begins a new invoice, since one being edited came from the replaced database.
    TabSheet1->BitBtn1Click();
    TabSheet3->refresh();
    // A query tab not on view reruns its query when next chosen, through pg1Change.
    if (pg1->currentWidget() == TabSheet2)
        TabSheet2->runQuery();
}

void TFormmain::BitBtn5Click() {
    close();
}

void TFormmain::endProgram() {
    // Quitting only ends the event loop in main; hiding first takes the window off screen at once.
    hide();
    QCoreApplication::quit();
}
