#pragma once

#include "maintenance/ui/volumes.h"

#include <QDialog>
#include <vector>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QListView;
class QPushButton;
class QTreeView;

// The folder chooser "确定路径": a volume, the folder tree of that volume and the database
// files already in the opened folder. A volume that cannot take a backup (read-only, an
// unwritable medium, no longer there) is refused as it is chosen. "确定&Y" takes the last
// opened folder and closes with Yes.
class Tqdljfm : public QDialog {
    Q_OBJECT
public:
    explicit Tqdljfm(std::vector<Volume> volumes, QWidget* parent = nullptr);

    // The folder taken by "确定&Y"; empty until then.
    QString chosenFolder() const { return chosen_; }
    // The last opened folder.
    QString openedFolder() const { return opened_; }

    // Makes `path` the opened folder: the tree highlights it and the file list shows it.
    void openFolder(const QString& path);

    void BitBtn1Click(); // "新建文件夹"
    void BitBtn2Click(); // "确定&Y"
    void DriveComboBox1Change(int index);

    QComboBox* DriveComboBox1;
    QTreeView* DirectoryListBox1;
    QListView* FileListBox1;
    QLabel* Label1; // the opened folder
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Why the volume cannot take a backup, or an empty text.
    QString refusal(const Volume& volume) const;
    void showVolume(int index);
    void showOpenedFolder();
    // Shows the opened folder again once the view has taken what the tree read meanwhile,
    // unless the user has moved the highlight off the way to it.
    void keepOpenedFolderInView();
    void refuse(const QString& text);

    std::vector<Volume> volumes_;
    QFileSystemModel* folders_;
    QFileSystemModel* files_;
    QString opened_;
    QString chosen_;
    int volume_ = 0;
    bool inViewPending_ = false;
};
