#include "maintenance/ui/folder_chooser.h"

#include "platform/prompt.h"
#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr auto kCaption = "澄沐软件提示";
constexpr auto kReadOnly = "光盘是只读的存储器，不能保存!";
constexpr auto kUnwritable = "软盘不可写，请检查软盘是否写保护!";
constexpr auto kNoDisk = "驱动器内没有磁盘!";

// Where the previous chooser was left; the next one opens there.
QString& lastFolder() {
    static QString folder;
    return folder;
}

// Whether a folder can be created and removed again on the medium: a write-protected medium
// mounts read-write and refuses only the write itself. A folder of that name already there
// proves nothing either way.
bool canWriteTo(const QString& folder) {
    const QByteArray probe = QFile::encodeName(QDir(folder).filePath(QStringLiteral("data")));
    if (::mkdir(probe.constData(), 0700) != 0)
        return errno == EEXIST;
    return ::rmdir(probe.constData()) == 0;
}

} // namespace

Tqdljfm::Tqdljfm(std::vector<Volume> volumes, QWidget* parent)
    : QDialog(parent), volumes_(std::move(volumes)) {
    setObjectName(QStringLiteral("qdljfm"));
    setWindowTitle(QStringLiteral("确定路径"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    setFont(platform::formFont(12));

    DriveComboBox1 = platform::named(new QComboBox(this), "DriveComboBox1");
    for (const Volume& volume : volumes_)
        DriveComboBox1->addItem(volume.name);

    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    DirectoryListBox1 = platform::named(new QTreeView(this), "DirectoryListBox1");
    DirectoryListBox1->setModel(folders_);
    for (int column = 1; column < folders_->columnCount(); ++column)
        DirectoryListBox1->hideColumn(column);
    DirectoryListBox1->header()->hide();

    files_ = new QFileSystemModel(this);
    files_->setFilter(QDir::Files);
    files_->setNameFilters({QStringLiteral("*.mdb")});
    files_->setNameFilterDisables(false);
    FileListBox1 = platform::named(new QListView(this), "FileListBox1");
    FileListBox1->setModel(files_);
    FileListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);

    Label1 = platform::named(new QLabel(this), "Label1");
    Label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The frame is fixed: a deep folder's path is cut at the right rather than widening it,
    // and its tool tip holds the whole path.
    Label1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    BitBtn1 = platform::named(new QPushButton(QStringLiteral("新建文件夹(&N)"), this), "BitBtn1");
    BitBtn2 = platform::named(new QPushButton(QStringLiteral("确定&Y"), this), "BitBtn2");
    BitBtn2->setDefault(true);

    auto* lists = new QHBoxLayout;
    auto* treeColumn = new QVBoxLayout;
    treeColumn->addWidget(platform::labelFor(QStringLiteral("驱动器(&D):"), DriveComboBox1, this));
    treeColumn->addWidget(DriveComboBox1);
    treeColumn->addWidget(
        platform::labelFor(QStringLiteral("文件夹(&F):"), DirectoryListBox1, this));
    treeColumn->addWidget(DirectoryListBox1, 1);
    auto* fileColumn = new QVBoxLayout;
    fileColumn->addWidget(
        platform::labelFor(QStringLiteral("已有的数据库(&L):"), FileListBox1, this));
    fileColumn->addWidget(FileListBox1, 1);
    lists->addLayout(treeColumn, 3);
    lists->addLayout(fileColumn, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn2);
    auto* page = new QVBoxLayout(this);
    page->addLayout(lists, 1);
    page->addWidget(Label1);
    page->addLayout(buttons);
    resize(560, 400);
    setAccessibleName(windowTitle());

    using platform::ui::connectGuarded;
    // The tree is read in the background, and each folder read sorts its branch afresh, which
    // moves the rows under the view: the opened folder is shown again once the tree has
    // settled.
    connectGuarded(folders_, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
        const QString branch = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
        if (opened_ == path || opened_.startsWith(branch))
            keepOpenedFolderInView();
    });
    connectGuarded(folders_, &QAbstractItemModel::layoutChanged, this,
                   [this] { keepOpenedFolderInView(); });
    // Enter opens the highlighted folder and does no more: the folder is taken with "确定&Y".
    DirectoryListBox1->installEventFilter(this);
    // Enter and a double click open the highlighted folder.
    connectGuarded(DirectoryListBox1, &QTreeView::activated, this,
                   [this](const QModelIndex& index) { openFolder(folders_->filePath(index)); });
    connectGuarded(DriveComboBox1, &QComboBox::activated, this,
                   [this](int index) { DriveComboBox1Change(index); });
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });

    // Open where the previous chooser was left, on the volume that holds that folder.
    const QString start = QFileInfo(lastFolder()).isDir() ? lastFolder() : QDir::currentPath();
    int best = -1;
    for (int i = 0; i < static_cast<int>(volumes_.size()); ++i) {
        const QString& root = volumes_[static_cast<size_t>(i)].path;
        const bool holds = start == root || root == QLatin1String("/") ||
                           start.startsWith(root + QLatin1Char('/'));
        if (holds && (best < 0 || root.size() > volumes_[static_cast<size_t>(best)].path.size()))
            best = i;
    }
    DirectoryListBox1->setFocus(Qt::OtherFocusReason);
    if (best >= 0 && refusal(volumes_[static_cast<size_t>(best)]).isEmpty()) {
        showVolume(best);
        openFolder(start);
    } else if (!volumes_.empty()) {
        showVolume(0);
    }
}

bool Tqdljfm::eventFilter(QObject* watched, QEvent* event) {
    if (watched != DirectoryListBox1 || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    return platform::ui::guardedEvent(
        this,
        [this] {
            openFolder(folders_->filePath(DirectoryListBox1->currentIndex()));
            return true;
        },
        true);
}

QString Tqdljfm::refusal(const Volume& volume) const {
    if (!QFileInfo(volume.path).isDir())
        return QString::fromUtf8(kNoDisk);
    if (volume.readOnly)
        return QString::fromUtf8(kReadOnly);
    if (volume.removable && !canWriteTo(volume.path))
        return QString::fromUtf8(kUnwritable);
    return {};
}

void Tqdljfm::refuse(const QString& text) {
    platform::prompt().message(this, platform::MessageKind::Error, QString::fromUtf8(kCaption),
                               text);
}

void Tqdljfm::showVolume(int index) {
    volume_ = index;
    {
        const QSignalBlocker quiet(DriveComboBox1);
        DriveComboBox1->setCurrentIndex(index);
    }
    const QString& root = volumes_[static_cast<size_t>(index)].path;
    DirectoryListBox1->setRootIndex(folders_->setRootPath(root));
    openFolder(root);
}

void Tqdljfm::DriveComboBox1Change(int index) {
    if (index < 0 || index >= static_cast<int>(volumes_.size()))
        return;
    const QString why = refusal(volumes_[static_cast<size_t>(index)]);
    if (why.isEmpty()) {
        showVolume(index);
        return;
    }
    // Back to the first volume, the system's own, as the list was before.
    showVolume(0);
    refuse(why);
}

void Tqdljfm::openFolder(const QString& path) {
    const QFileInfo info(path);
    if (!info.isDir())
        return;
    opened_ = info.absoluteFilePath();
    lastFolder() = opened_;
    showOpenedFolder();
    FileListBox1->setRootIndex(files_->setRootPath(opened_));
    Label1->setText(QStringLiteral("当前文件夹：%1").arg(QDir::toNativeSeparators(opened_)));
    Label1->setToolTip(QDir::toNativeSeparators(opened_));
}

void Tqdljfm::showOpenedFolder() {
    const QModelIndex index = folders_->index(opened_);
    if (!index.isValid())
        return;
    DirectoryListBox1->setCurrentIndex(index);
    DirectoryListBox1->expand(index);
    DirectoryListBox1->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void Tqdljfm::keepOpenedFolderInView() {
    // Only while the highlight has not left the way to the opened folder: the user may
    // already be moving through the tree.
    const QString current = folders_->filePath(DirectoryListBox1->currentIndex());
    const bool onTheWay = current.isEmpty() || current == opened_ ||
                          current == QLatin1String("/") ||
                          opened_.startsWith(current + QLatin1Char('/'));
    if (!onTheWay || inViewPending_)
        return;
    // After the view has laid out the rows that came: before, it scrolls to where they were.
    inViewPending_ = true;
    QTimer::singleShot(0, this, platform::ui::guard(this, [this] {
                           inViewPending_ = false;
                           showOpenedFolder();
                       }));
}

void Tqdljfm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    keepOpenedFolderInView();
}

void Tqdljfm::BitBtn1Click() {
    const std::optional<QString> name = platform::prompt().input(
        this, QStringLiteral("新建文件夹"), QStringLiteral("新文件夹名称："), QString());
    if (!name || name->isEmpty())
        return;
    // One level inside the opened folder: a name that climbs out or goes deeper is no name.
    const bool plain = !name->contains(QLatin1Char('/')) && *name != QLatin1String(".") &&
                       *name != QLatin1String("..");
    if (!plain || !QDir(opened_).mkdir(*name)) {
        refuse(QStringLiteral("不能在 %1 中新建文件夹“%2”。")
                   .arg(QDir::toNativeSeparators(opened_), *name));
        return;
    }
    openFolder(opened_); // the new folder shows in the tree at once
}

void Tqdljfm::BitBtn2Click() {
    chosen_ = opened_;
    done(static_cast<int>(platform::Answer::Yes));
}
