#include "data/program_layout.h"

#include "data/errors.h"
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

// The engine's rollback journal begins with these eight bytes; the database's size in pages
// before the transaction stands at byte 16, big-endian.
constexpr char kJournalMagic[] = "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7";
constexpr qint64 kJournalHeaderSize = 28;
constexpr int kJournalOriginalPagesAt = 16;

void makeFolder(const QDir& folder, const QString& name) {
    if (!folder.mkpath(name))
        throw std::runtime_error(
            QStringLiteral("无法建立文件夹“%1”。").arg(folder.filePath(name)).toStdString());
    // The new folder's name is durable once the folder that holds it is flushed.
    platform::flushFolder(folder.path());
}

// A database that a power cut or a kill left unmade holds nothing: it goes, with its journal, so
// that a new one takes its place.
void removeUnmadeDatabase(const QString& folder, const QString& database) {
    if (!isUnmadeDatabase(database))
        return;
    const QString journal = database + QStringLiteral("-journal");
    if ((QFileInfo::exists(journal) && !QFile::remove(journal)) || !QFile::remove(database))
        throw std::runtime_error(
            QStringLiteral("无法删除未建成的数据库“%1”。").arg(database).toStdString());
    platform::flushFolder(folder);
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

bool isUnmadeDatabase(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    if (info.size() == 0)
        return true;
    // A journal left by the first transaction of an empty file rolls the file back to nothing.
    QFile journal(path + QStringLiteral("-journal"));
    if (!journal.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = journal.read(kJournalHeaderSize);
    return head.size() == kJournalHeaderSize && head.startsWith(kJournalMagic) &&
           head.mid(kJournalOriginalPagesAt, 4) == QByteArray(4, '\0');
}

bool isNewProgramFolder(const QString& folder) {
    const QDir dir(folder);
    const QString database = dir.filePath(QString::fromLatin1(kDatabaseFileName));
    if (isUnmadeDatabase(database))
        return true;
    return !QFileInfo::exists(database) &&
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
    removeUnmadeDatabase(folder, database);
    if (!QFileInfo::exists(database)) {
        try {
            createDeliveredDatabase(database, settings.databasePassword());
        } catch (const OpenError&) {
            // Another user's first start on the same shared folder made it meanwhile.
            if (!QFileInfo::exists(database) || isUnmadeDatabase(database))
                throw;
        }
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
