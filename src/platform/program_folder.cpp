#include "platform/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {
namespace {
QString& overridden() {
    static QString path;
    return path;
}
} // namespace

QString executablePath() {
    if (!overridden().isEmpty())
        return overridden();
    return QCoreApplication::applicationFilePath();
}

QString programFolder() {
    return QFileInfo(executablePath()).absolutePath();
}

QString programFile(const QString& name) {
    return QDir(programFolder()).filePath(name);
}

void overrideExecutablePath(const QString& path) {
    overridden() = path;
}

} // namespace platform
