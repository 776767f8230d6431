#include "platform/ui/widgets.h"

#include <QFont>
#include <QWidget>

namespace platform {

QLabel* labelFor(const QString& text, QWidget* field, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(field);
    QString name = text;
    name.remove(QLatin1Char('&'));
    field->setAccessibleName(name);
    return label;
}

QFont formFont(int pixels) {
    // Qt takes each character from the first family of the list that has it: the Latin face
    // has no Chinese, so Chinese comes from the Song face. AR PL UMing is the Song/Ming face
    // installed with the program; the others stand in.
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("AR PL UMing CN"),
                      QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(pixels);
    return font;
}

} // namespace platform
