#include "platform/program_folder.h"

#include "platform/atomic_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <sys/stat.h>

namespace platform {
namespace {

QString& overridden() {
    static QString path;
    return path;
}

QString& chosen() {
    static QString path;
    return path;
}

QString absoluteClean(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Who named the folder, for the message that says it cannot serve.
QString namedBy(FolderSource source) {
    switch (source) {
    case FolderSource::CommandLine:
        return QStringLiteral("（由 --folder 指定）");
    case FolderSource::Environment:
        return QStringLiteral("（由环境变量 PIAOJU_HOME 指定）");
    case FolderSource::Executable:
    case FolderSource::UserData:
        break;
    }
    return {};
}

// Creates `path` and the missing folders above it; returns the folders made, outermost first,
// or nothing and removes what it made when one cannot be made.
std::optional<QStringList> makeFolders(const QString& path, mode_t mode) {
    QStringList missing;
    for (QString p = path; !QFileInfo::exists(p); p = QFileInfo(p).path()) {
        missing.prepend(p);
        if (p == QFileInfo(p).path()) // the root itself is missing: nothing can be made
            return std::nullopt;
    }
    QStringList made;
    for (const QString& folder : missing) {
        if (::mkdir(QFile::encodeName(folder).constData(), mode) != 0) {
            for (auto it = made.crbegin(); it != made.crend(); ++it)
                QDir().rmdir(*it);
            return std::nullopt;
        }
        made << folder;
    }
    // Each new folder is named in the one above it: flushed from the outermost's parent in, a
    // power cut leaves the folders the program reported made.
    if (!made.isEmpty())
        flushFolder(QFileInfo(made.first()).path());
    for (const QString& folder : made)
        flushFolder(folder);
    return made;
}

} // namespace

FolderChoice chooseProgramFolder(const QString& option, const QString& environment,
                                 const QString& executableFolder, const QString& dataHome) {
    if (!option.isEmpty())
        return {absoluteClean(option), FolderSource::CommandLine};
    if (!environment.isEmpty())
        return {absoluteClean(environment), FolderSource::Environment};
    const QString exe = absoluteClean(executableFolder);
    if (!isPackageFolder(exe) && QFileInfo(exe).isDir() && QFileInfo(exe).isWritable())
        return {exe, FolderSource::Executable};
    return {absoluteClean(QDir(dataHome).filePath(QStringLiteral("piaoju"))),
            FolderSource::UserData};
}

FolderChoice chooseProgramFolder(const QString& option) {
    return chooseProgramFolder(option, qEnvironmentVariable("PIAOJU_HOME"),
                               QCoreApplication::applicationDirPath(), userDataHome());
}

QString userDataHome() {
    // Qt reads XDG_DATA_HOME and falls back to ~/.local/share as the XDG rules say.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

bool isPackageFolder(const QString& folder) {
    const QString path = absoluteClean(folder);
    return path == QLatin1String("/usr") || path.startsWith(QLatin1String("/usr/")) ||
           path.startsWith(QLatin1String("/opt/apps/"));
}

std::optional<QString> makeProgramFolderUsable(const FolderChoice& choice) {
    const QString& path = choice.path;
    const QString by = namedBy(choice.source);
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        return QStringLiteral("“%1”%2不是文件夹，程序无法在那里保存数据，现在退出。\n"
                              "请用 --folder 指定一个文件夹。")
            .arg(path, by);
    // The XDG rules want the user's data folders private to the user.
    const mode_t mode = choice.source == FolderSource::UserData ? 0700 : 0777;
    const auto made = makeFolders(path, mode);
    if (!made)
        return QStringLiteral("无法建立数据文件夹“%1”%2，程序现在退出。\n"
                              "请检查上级文件夹是否存在、是否允许写入，或用 --folder "
                              "指定另一个文件夹。")
            .arg(path, by);
    // Permission bits do not tell about read-only file systems, or about root: try it.
    QTemporaryFile probe(QDir(path).filePath(QStringLiteral(".piaoju-probe-XXXXXX")));
    if (!probe.open()) {
        for (auto it = made->crbegin(); it != made->crend(); ++it)
            QDir().rmdir(*it);
        return QStringLiteral("数据文件夹“%1”%2无法写入，程序现在退出。\n"
                              "请让管理员给您这个文件夹的写权限，或用 --folder "
                              "指定另一个文件夹。")
            .arg(path, by);
    }
    return std::nullopt;
}

void shareNewFilesWithFolderGroup(const QString& folder) {
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !(st.st_mode & S_ISGID))
        return;
    const mode_t old = ::umask(0);
    ::umask((old | 0007) & ~mode_t(0070));
}

void setProgramFolder(const QString& folder) {
    chosen() = folder.isEmpty() ? QString() : absoluteClean(folder);
}

QString programFolder() {
    if (!overridden().isEmpty())
        return QFileInfo(overridden()).absolutePath();
    if (!chosen().isEmpty())
        return chosen();
    return QCoreApplication::applicationDirPath();
}

QString programFile(const QString& name) {
    return QDir(programFolder()).filePath(name);
}

QString executablePath() {
    if (!overridden().isEmpty())
        return overridden();
    return QDir(programFolder())
        .filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

void overrideExecutablePath(const QString& path) {
    overridden() = path;
}

QString deliveredFilesFolder() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../share/piaoju"));
}

} // namespace platform
