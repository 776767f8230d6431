#include "app/message_box_prompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QSpacerItem>
#include <algorithm>

namespace {

// Room a window manager's title bar takes besides the title: the window's icon, its buttons
// and their spacing.
constexpr int kTitleBarExtras = 130;

// The width a title bar needs to show `caption` whole. The window manager draws the title in a
// face of its own, often bold and larger than the program's: measured generously.
int captionWidth(const QString& caption) {
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPixelSize(std::max(font.pixelSize(), 14));
    return QFontMetrics(font).horizontalAdvance(caption) + kTitleBarExtras;
}

// A message box is as narrow as its text; a short text would have its caption cut. Last before
// showing: setting the icon or the buttons lays the box out anew.
void fitCaption(QMessageBox& box) {
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(captionWidth(box.windowTitle()), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

platform::Answer MessageBoxPrompt::message(QWidget* parent, platform::MessageKind kind,
                                           const QString& caption, const QString& text) {
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (kind) {
    case platform::MessageKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case platform::MessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case platform::MessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case platform::MessageKind::Question:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
        fitCaption(box);
        return box.exec() == QMessageBox::Yes ? platform::Answer::Yes : platform::Answer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    fitCaption(box);
    box.exec();
    return platform::Answer::Ok;
}

std::optional<QString> MessageBoxPrompt::input(QWidget* parent, const QString& caption,
                                               const QString& label, const QString& initial) {
    QInputDialog dialog(parent ? parent : QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    dialog.setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    dialog.setLabelText(label);
    dialog.setTextValue(initial);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}
