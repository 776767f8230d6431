#include "app/style.h"

#include "platform/ui/widgets.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

void applyStyle(QApplication& app) {
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // A calm blue-grey office look with clear contrast for long typing sessions.
    QPalette p;
    const QColor window(0xE8, 0xEE, 0xF4);
    const QColor base(0xFF, 0xFF, 0xFF);
    const QColor text(0x1A, 0x1A, 0x1A);
    const QColor button(0xDC, 0xE6, 0xF0);
    const QColor highlight(0x2F, 0x6E, 0xB5);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0xF2, 0xF6, 0xFA));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    app.setPalette(p);
    app.setFont(platform::songFont(12));
}
