#pragma once

#include <QString>
#include <QStringList>

namespace maintenance {

// What a copy found: for each table, the rows and the checksum on each side.
struct CopiedTable {
    QString name;
    qint64 rows = 0;
    QByteArray checksum; // SHA-256 of the rows in key order, rendered canonically
};

struct CopyOutcome {
    QString from; // the stores, said for the clerk: "数据库文件 …" or "服务器 …"
    QString to;
    std::vector<CopiedTable> tables;
};

// Copies every table of the store that the program folder `fromFolder`'s settings name into
// the store `toFolder`'s settings name (a database file or a server database), in one
// transaction on the target: keys kept, each table's key counter set past every key the source
// has handed out (deleted rows' included) and past the highest key copied (keptKeyCounter), a
// server's pinyin sort keys computed from the names, a file target keyed with its folder's
// key (made new and delivered when there is none). The target must be empty: no row in any
// table but the one delivered operator. The target's rows are read back inside the transaction
// and their counts and checksums compared with the source's before it is committed.
// Throws std::runtime_error (data::OpenError, data::StatementError) with the reason in Chinese;
// nothing is stored on the target then.
CopyOutcome copyDatabase(const QString& fromFolder, const QString& toFolder);

// The checksum of a table's rows as copyDatabase computes it on either store, for tests.
QByteArray tableChecksum(const QString& folder, const QString& table);

} // namespace maintenance
