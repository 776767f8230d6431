#pragma once

#include <QString>
#include <functional>
#include <optional>

struct sqlite3;

namespace data {

// Told the pages copied so far and the pages in all; answers false to cancel the copy.
using CopyProgress = std::function<bool(qint64 done, qint64 total)>;

// A copy of a database that is known to be sound, waiting in a temporary file beside the file
// it is meant to replace. Removed with the object unless it has been put in place.
class VerifiedCopy {
public:
    explicit VerifiedCopy(QString path) : path_(std::move(path)) {}
    VerifiedCopy(VerifiedCopy&& other) noexcept;
    VerifiedCopy& operator=(VerifiedCopy&&) = delete;
    ~VerifiedCopy();

    const QString& path() const { return path_; }
    // Renames the copy over `target` and makes the rename durable. Throws data::CopyError.
    void replace(const QString& target);

private:
    QString path_;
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

// Opens `path` with `key` and throws CopyError unless the engine finds the file sound and it
// holds the tables of the program.
void verifyDatabase(const QString& path, const QString& key);

// Flushes a file, or a folder's entries after a rename, to disk. False on failure.
bool syncToDisk(const QString& path);

} // namespace data
