/*
 * Lets the operator back up the data into the program's default backup folder or a folder they
 * type or choose, and offers the restore and close buttons. The constructor builds the widgets and
 * layouts, connects each signal through connectGuarded, and calls FormShow to fill in the path.
 * The backup button picks the route from the store. A server database goes through
 * maintenance::backupServer with a progress window that names each step; a local file goes through
 * backupDatabase with a plain percentage. Either result is shown by notice, and the dialog is
 * accepted only when a backup completes; a BackupError's text is shown and the dialog stays open.
 */
#include "maintenance/ui/backup_dialog.h"

#include "data/dbhouse.h"
#include "data/schema.h"
#include "maintenance/backup.h"
#include "maintenance/server_backup.h"
#include "maintenance/ui/folder_chooser.h"
#include "maintenance/ui/volumes.h"
#include "platform/global.h"
#include "platform/program_folder.h"
#include "platform/prompt.h"
#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

TFormxtbf::TFormxtbf(TGlobal& global, Tdbhouse& house, QWidget* parent)
    : QDialog(parent), global_(global), house_(house) {
    setObjectName(QStringLiteral("Formxtbf"));
    setWindowTitle(QStringLiteral("数据备份与恢复"));
    // The dialog is fixed in size, and its title bar has only the close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    setFont(platform::formFont(12));

    Image1 = platform::named(new QLabel(this), "Image1");
    Image1->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32, 32));
    Image1->setFixedSize(32, 32);
    RadioButton1 = platform::named(new QRadioButton(QStringLiteral("备份到系统默认路径(&M)"), this),
                                   "RadioButton1");
    RadioButton2 = platform::named(new QRadioButton(QStringLiteral("备份到指定路径(&Z)"), this),
                                   "RadioButton2");
    // This is checked before the toggled signals are connected, so RadioButton1Click does not run
    // here; FormShow fills the path instead.
    RadioButton1->setChecked(true);
    Edit1 = platform::named(new QLineEdit(this), "Edit1");
    Edit1->setEnabled(false);
    Edit1->setMinimumWidth(320);
    // What is typed is checked key by key; nothing may arrive around that check.
    Edit1->setContextMenuPolicy(Qt::NoContextMenu);
    Edit1->setAcceptDrops(false);
    Edit1->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Key presses on the path field come to eventFilter first, so Edit1KeyPress can refuse them
    // before QLineEdit sees them.
    Edit1->installEventFilter(this);
    Label1 = platform::labelFor(QStringLiteral("路径:"), Edit1, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    BitBtn4 = platform::named(new QPushButton(QStringLiteral("..."), this), "BitBtn4");
    BitBtn4->setEnabled(false);
    BitBtn4->setAccessibleName(QStringLiteral("选择路径"));
    BitBtn4->setFixedWidth(32);
    BitBtn1 = platform::named(new QPushButton(QStringLiteral("备份"), this), "BitBtn1");
    BitBtn2 = platform::named(new QPushButton(QStringLiteral("恢复..."), this), "BitBtn2");
    BitBtn3 = platform::named(new QPushButton(QStringLiteral("关闭"), this), "BitBtn3");
    BitBtn1->setDefault(true);
    Label2 = platform::named(new QLabel(this), "Label2");
    Label2->setWordWrap(true);
    // When a service is set and the port is 0 or the name is empty, the target is described by the
    // service alone. Otherwise the host (shown as 本机 when empty), the port and the name are shown.
    if (onServer()) {
        const platform::DatabaseSettings server = global_.databaseSettings();
        if (!server.service.isEmpty() && (server.port == 0 || server.name.isEmpty()))
            Label2->setText(QStringLiteral("备份对象：服务“%1”所指的数据库服务器上的数据库")
                                .arg(server.service));
        else
            Label2->setText(
                QStringLiteral("备份对象：数据库服务器 %1 端口 %2 上的数据库 %3")
                    .arg(server.host.isEmpty() ? QStringLiteral("（本机）") : server.host)
                    .arg(server.port)
                    .arg(server.name));
    } else {
        Label2->setText(QStringLiteral("备份对象：本机的数据库文件 %1")
                            .arg(QLatin1String(data::kDatabaseFileName)));
    }

    auto* choices = new QVBoxLayout;
    choices->addWidget(RadioButton1);
    choices->addWidget(RadioButton2);
    auto* top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(choices, 1);
    auto* path = new QHBoxLayout;
    path->addWidget(Label1);
    path->addWidget(Edit1, 1);
    path->addWidget(BitBtn4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    auto* page = new QVBoxLayout(this);
    page->addLayout(top);
    page->addSpacing(8);
    page->addLayout(path);
    page->addWidget(Label2);
    page->addSpacing(8);
    page->addLayout(buttons);
    setAccessibleName(windowTitle());

    using platform::ui::connectGuarded;
    // toggled fires both for the button turning on and for its partner turning off; acting only on
    // `on` makes each choice run once.
    connectGuarded(RadioButton1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton1Click();
    });
    connectGuarded(RadioButton2, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton2Click();
    });
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connectGuarded(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connectGuarded(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    FormShow();
}

void TFormxtbf::FormShow() {
    Edit1->setText(maintenance::defaultBackupFolder(platform::programFolder()));
}

void TFormxtbf::RadioButton1Click() {
    // Going back to the default route throws away any typed path and locks the field and the
    // browse button again.
    Edit1->setText(maintenance::defaultBackupFolder(platform::programFolder()));
    Edit1->setEnabled(false);
    BitBtn4->setEnabled(false);
}

void TFormxtbf::RadioButton2Click() {
    Edit1->setEnabled(true);
    BitBtn4->setEnabled(true);
    // After the arrow key that chose this button has put the focus on it.
    QTimer::singleShot(
        0, this, platform::ui::guard(this, [this] { Edit1->setFocus(Qt::OtherFocusReason); }));
}

bool TFormxtbf::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::KeyPress)
        return platform::ui::guardedEvent(this, [&] { return Edit1KeyPress(event); });
    return QDialog::eventFilter(watched, event);
}

bool TFormxtbf::Edit1KeyPress(QEvent* event) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Backspace and the keys that edit or leave the field rather than type into it; Enter
    // still presses the dialog's default button.
    static constexpr int kEditingKeys[] = {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return,
                                           Qt::Key_Enter,     Qt::Key_Escape, Qt::Key_Tab,
                                           Qt::Key_Backtab};
    // Paste is refused whole, because text that arrives by paste never passes the per-key check
    // below.
    if (key->matches(QKeySequence::Paste)) {
        QApplication::beep(); // a pasted text would pass around the check
        return true;
    }
    // Keys that carry no text (arrows, Home, modifiers) and the editing keys listed above reach
    // the field unchecked.
    if (key->text().isEmpty() ||
        std::ranges::find(kEditingKeys, key->key()) != std::end(kEditingKeys))
        return false;
    const QString text = key->text();
    // Every character must be an ASCII digit or letter. For example, "a1" is let through, while
    // "/", "-", a space or "é" is refused with a beep.
    const bool allowed = std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    });
    if (allowed)
        return false;
    QApplication::beep();
    return true;
}

void TFormxtbf::BitBtn4Click() {
    Tqdljfm qdljfm(mountedVolumes(), this);
    // The chosen folder replaces the path only when the chooser answers Yes; any other answer
    // leaves the field as it was.
    if (qdljfm.exec() == static_cast<int>(platform::Answer::Yes))
        Edit1->setText(qdljfm.chosenFolder());
}

void TFormxtbf::BitBtn3Click() {
    reject();
}

void TFormxtbf::notice(const QString& text) {
    platform::prompt().message(this, platform::MessageKind::Information, QStringLiteral("提示"),
                               text);
}

namespace {

// The progress window of a backup or a restore, over `dialog`: Esc and Enter cancel, as its one
// button does.
std::shared_ptr<QProgressDialog> newProgressWindow(QDialog* dialog, const QString& label) {
    // The range is 0 to 1000, so progress is shown in thousandths. The empty cancel text is
    // replaced by the button made below.
    auto window = std::make_shared<QProgressDialog>(label, QString(), 0, 1000, dialog);
    auto* cancel = new QPushButton(QStringLiteral("取消"), window.get());
    cancel->setDefault(true);
    window->setCancelButton(cancel);
    // Esc closes the window wherever the focus is in it; closed is cancelled.
    QObject::connect(window.get(), &QDialog::rejected, window.get(), &QProgressDialog::cancel);
    window->setWindowTitle(dialog->windowTitle());
    window->setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    window->setWindowModality(Qt::WindowModal);
    window->setMinimumDuration(500); // a small database is done before it would show
    // Reaching 1000 does not reset or close the window; it stays until the callback holding it is
    // destroyed.
    window->setAutoReset(false);
    window->setMinimumWidth(420);
    return window;
}

} // namespace

maintenance::CopyProgress TFormxtbf::progressWindow(const QString& label) {
    auto window = newProgressWindow(this, label);
    // The lambda holds the shared_ptr, so the window lives exactly as long as the callback does.
    return [window](qint64 done, qint64 total) {
        // The product is formed in qint64 before the division. For example, 3 of 12 gives 250, and
        // a total of 0 gives 0.
        window->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
        return !window->wasCanceled();
    };
}

maintenance::ServerProgress TFormxtbf::serverProgressWindow(const QString& label, bool backup) {
    auto window = newProgressWindow(this, label);
    // The timer is shared with the callback so it can tell when the window's 500 ms delay has
    // passed.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    return [window, started, label, backup](maintenance::ServerStep step, qint64 done,
                                            qint64 total) {
        using maintenance::ServerStep;
        // A backup's steps are its dump and then its check; a restore's is the restore.
        const QString what =
            step == ServerStep::Dump ? QStringLiteral("第 1 步，共 3 步：导出数据...")
            : step == ServerStep::Restore
                ? (backup ? QStringLiteral("第 2 步，共 3 步：核对备份，把它还原到临时数据库...")
                          : QStringLiteral("正在读入备份，恢复各表..."))
            : step == ServerStep::Count ? QStringLiteral("第 3 步，共 3 步：核对各表行数...")
                                        : QStringLiteral("正在完成...");
        const QString text = label + QLatin1Char('\n') + what;
        if (window->labelText() != text)
            window->setLabelText(text);
        // The value is clamped to the total, since a reported count can run past it. For example,
        // 600 of 400 shows 1000, not 1500.
        window->setValue(total > 0 ? static_cast<int>(std::min(done, total) * 1000 / total) : 0);
        // The tools run beside the program: once the window shows (a small database is done
        // before it would), it paints and takes Esc and clicks while they work, whether they
        // have got further or not. Until then the dialog beneath it takes no input.
        if (!window->isVisible() && started->elapsed() >= window->minimumDuration())
            window->show();
        // Before the window shows, user input is held back, so the dialog beneath cannot be
        // clicked while a tool runs.
        QCoreApplication::processEvents(window->isVisible() ? QEventLoop::AllEvents
                                                            : QEventLoop::ExcludeUserInputEvents);
        return !window->wasCanceled();
    };
}

bool TFormxtbf::onServer() const {
    // This choice decides the backup route and the target text in Label2.
    return house_.store() == sql::Store::Server;
}

void TFormxtbf::backupServer() {
    try {
        const maintenance::ServerBacked backed = maintenance::backupServer(
            house_, global_.databaseSettings(), Edit1->text(), platform::programFolder(),
            serverProgressWindow(QStringLiteral("正在备份数据库服务器上的数据..."), true));
        // A cancelled backup leaves the previous one in place; the dialog stays open so the
        // operator can try again.
        if (backed.outcome == maintenance::Outcome::Cancelled) {
            notice(QStringLiteral("数据备份已取消，原来的备份没有改变。"));
            return;
        }
        notice(maintenance::serverBackedText(backed));
        // The dialog closes only after a completed backup has been reported.
        accept();
    } catch (const maintenance::BackupError& e) {
        // Failures from any step, including a missing server tool or a mismatch in the check,
        // arrive here as BackupError and are shown as their text.
        notice(e.text());
    }
}

void TFormxtbf::BitBtn1Click() {
    // Server databases take their own route; the local route below is never reached for them.
    if (onServer()) {
        backupServer();
        return;
    }
    try {
        const maintenance::Backed backed = maintenance::backupDatabase(
            house_, global_.databasePassword(), Edit1->text(), platform::programFolder(),
            progressWindow(QStringLiteral("正在备份数据库...")));
        if (backed.outcome == maintenance::Outcome::Cancelled) {
            notice(QStringLiteral("数据备份已取消，原来的备份没有改变。"));
            return;
        }
        notice(maintenance::backedText(backed));
        accept();
    } catch (const maintenance::BackupError& e) {
        notice(e.text());
    }
}
