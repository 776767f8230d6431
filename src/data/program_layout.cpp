#include "data/program_layout.h"

#include "data/schema.h"
#include "platform/atomic_file.h"
#include "platform/global.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>
#include <sys/stat.h>

namespace data {
namespace {

void makeFolder(const QDir& folder, const QString& name) {
    if (!folder.mkpath(name))
        throw std::runtime_error(
            QStringLiteral("无法建立文件夹“%1”。").arg(folder.filePath(name)).toStdString());
}

// The template is copied as bytes rather than with its permissions: the copy belongs to the
// user, who edits it in the designer.
void copyTemplate(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("无法读取报表模板“%1”。").arg(from).toStdString());
    try {
        platform::writeFileAtomically(to, source.readAll());
    } catch (const platform::FileWriteError&) {
        throw std::runtime_error(QStringLiteral("无法写入报表模板“%1”。").arg(to).toStdString());
    }
}

bool sharedWithGroup(const QString& folder) {
    struct stat st {};
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0 && (st.st_mode & S_ISGID);
}

} // namespace

bool isNewProgramFolder(const QString& folder) {
    const QDir dir(folder);
    return !QFileInfo::exists(dir.filePath(QString::fromLatin1(kDatabaseFileName))) &&
           !QFileInfo::exists(dir.filePath(QStringLiteral("backup")));
}

void layOutProgramFolder(const QString& folder, const QString& executable,
                         const QString& deliveredTemplate) {
    const QDir dir(folder);
    makeFolder(dir, QStringLiteral("report"));
    const QString templateFile = dir.filePath(QStringLiteral("report/st.rmf"));
    if (!QFileInfo::exists(templateFile) && QFileInfo::exists(deliveredTemplate))
        copyTemplate(deliveredTemplate, templateFile);
    // The roll report's template is delivered beside the invoice's.
    const QString rollReport = dir.filePath(QStringLiteral("report/fpsy.rmf"));
    const QString deliveredRollReport =
        QFileInfo(deliveredTemplate).dir().filePath(QStringLiteral("fpsy.rmf"));
    if (!QFileInfo::exists(rollReport) && QFileInfo::exists(deliveredRollReport))
        copyTemplate(deliveredRollReport, rollReport);

    // Written first, so that a key an administrator put there is the one the database gets.
    const TGlobal settings(executable);
    if (const auto& problem = settings.loadProblem())
        throw std::runtime_error(problem->toStdString());
    settings.save();

    const QString database = dir.filePath(QString::fromLatin1(kDatabaseFileName));
    if (!QFileInfo::exists(database)) {
        createDeliveredDatabase(database, settings.databasePassword());
        // The engine makes its files 0644 whatever the umask allows: in a folder shared by a
        // group the others must be able to write the database too.
        if (sharedWithGroup(folder))
            QFile::setPermissions(database, QFile::permissions(database) | QFileDevice::ReadGroup |
                                                QFileDevice::WriteGroup);
    }
    // Last: until the database is there the folder stays new, and the next start tries again.
    makeFolder(dir, QStringLiteral("backup"));
}

} // namespace data
