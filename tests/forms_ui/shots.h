#pragma once

#include <QDir>
#include <QPixmap>
#include <QWidget>

// With PIAOJU_SHOTS set, the window as drawn is kept there as <name>.png, to be looked at.
inline void keepShot(QWidget* window, const char* name) {
    const QString folder = qEnvironmentVariable("PIAOJU_SHOTS");
    if (!folder.isEmpty())
        window->grab().save(QDir(folder).filePath(QLatin1String(name) + QStringLiteral(".png")));
}
