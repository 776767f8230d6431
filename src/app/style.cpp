#include "app/style.h"

#include "platform/ui/widgets.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

// The keyboard focus must be seen at a glance across the room: a solid frame in the highlight
// colour instead of the faint dotted one, on tabs, buttons, check boxes and list rows alike.
class ClearFocusStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // A drop-down list shows its current row by colour; a frame would hide its text.
        const bool dropDown = widget && widget->inherits("QComboBoxListView");
        if (element != PE_FrameFocusRect || dropDown) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        drawFocusFrame(option->rect, option->palette, painter);
    }

    // The tab bar marks its focused tab with nothing of its own in this style.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element == CE_TabBarTabLabel && (option->state & State_HasFocus))
            drawFocusFrame(option->rect.adjusted(2, 2, -2, -1), option->palette, painter);
    }

private:
    static void drawFocusFrame(const QRect& rect, const QPalette& palette, QPainter* painter) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(palette.color(QPalette::Highlight), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(1, 1, -1, -1));
        painter->restore();
    }
};

} // namespace

void applyStyle(QApplication& app) {
    app.setStyle(new ClearFocusStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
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
    // Rows of drop-down lists: high enough for the Song face, and the row under the keyboard
    // or the mouse in the highlight colour.
    app.setStyleSheet(QStringLiteral(
        "QComboBox QAbstractItemView::item { min-height: 22px; padding-left: 2px; }"
        "QComboBox QAbstractItemView::item:selected { background: #2F6EB5; color: white; }"));

    app.setFont(platform::formFont(12));
}
