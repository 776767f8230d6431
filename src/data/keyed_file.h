#pragma once

#include <QSqlDatabase>
#include <QString>

struct sqlite3;

namespace data {

// A database file opened with a key on a connection of its own, outside the data module:
// the source and target of a backup, and a backup file being looked at before a restore.
// The connection goes away with the object. Throws data::OpenError when the file cannot be
// opened with the key (missing, not a database, a wrong key).
class KeyedFile {
public:
    // ReadOnly: a file from outside, looked at and read, never written.
    enum class Mode { Existing, Create, ReadOnly };
    KeyedFile(const QString& path, const QString& key, Mode mode = Mode::Existing);
    ~KeyedFile();
    KeyedFile(const KeyedFile&) = delete;
    KeyedFile& operator=(const KeyedFile&) = delete;

    QSqlDatabase database() const;
    sqlite3* handle() const;

private:
    QString name_;
};

// The engine's handle behind a connection of our driver.
sqlite3* engineHandle(const QSqlDatabase& db);

} // namespace data
