#include "app/message_box_prompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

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
        return box.exec() == QMessageBox::Yes ? platform::Answer::Yes : platform::Answer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
    return platform::Answer::Ok;
}

std::optional<QString> MessageBoxPrompt::input(QWidget* parent, const QString& caption,
                                               const QString& label, const QString& initial) {
    QInputDialog dialog(parent ? parent : QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    dialog.setLabelText(label);
    dialog.setTextValue(initial);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}
