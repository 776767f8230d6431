#pragma once

#include "data/staged_database.h"
#include "maintenance/file_steps.h"

#include <QString>
#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

struct sqlite3;

namespace maintenance {

// Told the steps done so far and the steps in all; answers false to cancel the copy.
using CopyProgress = std::function<bool(qint64 done, qint64 total)>;

// A copy of a database that is known to be sound, waiting in a temporary file beside the file
// it is meant to replace. Removed with the object unless it has been put in place. While the
// object lives the file is locked, so that the clean-up of another backup leaves it alone.
class VerifiedCopy {
public:
    // Reserves a new temporary file in `folder`, named as removeStaleTemporaries knows them,
    // readable only as privateFileMode allows. Throws maintenance::CopyError.
    static VerifiedCopy reserve(const QString& folder);

    const QString& path() const { return staged_.path(); }
    // Renames the copy over `target`, then flushes the folder's entries. Throws
    // maintenance::CopyError when the rename fails (nothing changed); once it has happened, returns
    // whether the new name reached the disk (false: it is in place, but a power cut now could
    // undo it).
    [[nodiscard]] bool replace(const QString& target);

private:
    explicit VerifiedCopy(data::StagedDatabase staged) : staged_(std::move(staged)) {}
    data::StagedDatabase staged_;
};

// A copy that could not be made, verified or put in place; the text says why.
class CopyError : public std::runtime_error {
public:
    explicit CopyError(const QString& cause) : std::runtime_error(cause.toStdString()) {}
    QString cause() const { return QString::fromStdString(what()); }
};

// Copies the database open on `source` page by page (a consistent copy even while it is in
// use) into a new temporary file in `folder`, keyed with `key`, flushes it to disk, opens it
// again with the key and has the engine check it. nullopt when `progress` cancelled; throws
// CopyError for any failure. Nothing is left in `folder` unless a copy is returned.
std::optional<VerifiedCopy> makeVerifiedCopy(sqlite3* source, const QString& folder,
                                             const QString& key, const CopyProgress& progress);

// The copy a restore puts in place: a new database of the current schema in a temporary file
// in `folder`, made by this program, that takes the rows of the backup `file` (a private
// snapshot that the inspection process has accepted: never a file straight from outside), table by table with their keys and autonumbers; flushed,
// reopened and checked like any verified copy. nullopt when cancelled; throws CopyError.
std::optional<VerifiedCopy> makeRestoredCopy(const QString& file, const QString& folder,
                                             const QString& key, const CopyProgress& progress);

// A table's key counter on a copy of a database (a restore's, another store's): past every key
// the original has handed out, deleted rows' keys included (its counter: a file's
// sqlite_sequence, a server's identity sequence), and past every key the copy holds. A void or
// a print log keeps a deleted invoice's key; handed out again, it would name another invoice.
inline qint64 keptKeyCounter(qint64 originalCounter, qint64 highestKey) {
    return std::max(originalCounter, highestKey);
}

// Opens `path` with `key` and throws CopyError unless the engine finds the file sound and it
// holds the tables of the program. A file from outside is opened only to be read.
void verifyDatabase(const QString& path, const QString& key, bool readOnly = false);

// Temporary files that interrupted backups and restores left in a folder (a power cut, a
// killed process) and that the last clean-up removed.
struct Freed {
    int files = 0;
    qint64 bytes = 0;
};

// Removes the temporary copies of ours in `folder` that nobody is working on: only files named
// as VerifiedCopy names them (with the program's own suffix) and their journals, regular files
// of this user whose lock no running copy holds, at once, however new. Never anything else:
// not a file that merely looks like ours (`.kbwDemo-backup.tmp`), nor one of an older name form.
Freed removeStaleTemporaries(const QString& folder);

// "已清除以前中断时留下的 2 个临时文件（共 1.5 MB）。", or empty when nothing was freed.
QString freedText(const Freed& freed);

} // namespace maintenance
