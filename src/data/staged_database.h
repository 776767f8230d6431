#pragma once

#include <QString>
#include <utility>

namespace data {

class OpenError;

// A database file made under a temporary name beside the one it is to take, and given that name
// only once it is whole and on disk: a power cut or a kill while it is made leaves either no
// database there or a complete one, never an empty file that counts as the shop's database.
//
// The temporary name is hidden, `.kbwDemo-XXXXXX.piaoju-tmp`: a name of the program's own, that
// nobody types by chance. The file is locked from the moment it is made while the object lives,
// so that a clean-up of interrupted copies (which removes every unlocked file of that name form
// at once) passes it by.
class StagedDatabase {
public:
    // Reserves a new empty file in `folder`, private as platform::privateFileMode says. Throws
    // OpenError (in Chinese, with the folder and the reason).
    static StagedDatabase reserve(const QString& folder);
    StagedDatabase(StagedDatabase&& other) noexcept;
    StagedDatabase& operator=(StagedDatabase&&) = delete;
    // Removes the file and its journal unless it was placed or released.
    ~StagedDatabase();

    const QString& path() const { return path_; }

    // Flushes the file, gives it the name `target` only while no file has that name (never
    // replacing one, also when another program makes one at the same moment), and flushes the
    // folder, so that the new name survives a power cut. Throws OpenError when `target` exists
    // or the file cannot be put in place; nothing is changed then.
    void placeAt(const QString& target);

    // Gives up the file without removing it: its holder has put it in place by other means.
    void release();

private:
    StagedDatabase(QString path, int lock) : path_(std::move(path)), lock_(lock) {}
    void unlock();
    QString path_;
    int lock_ = -1;
};

// The refusal to make a database where a file already has its name.
OpenError databaseExists(const QString& target);

// The names StagedDatabase gives its files, and the engine's journals beside them (the
// captured part is "-journal" for a journal).
QString stagedDatabaseTemplate();
bool isStagedDatabaseName(const QString& name, bool* journal = nullptr);

} // namespace data
