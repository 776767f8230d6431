// copy-database FROM_FOLDER TO_FOLDER: every table of the store one program folder's settings
// name copied into the empty store the other's name, in one transaction, checked by row counts
// and checksums read back from the target.

#include "command.h"
#include "folder_database.h"
#include "maintenance/copy_database.h"

namespace {

int copyDatabase(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 2 || args[0].startsWith(QLatin1String("--")) ||
        args[1].startsWith(QLatin1String("--")))
        return kUsageStatus;
    return reporting(err, [&] {
        const maintenance::CopyOutcome outcome = maintenance::copyDatabase(args[0], args[1]);
        qint64 rows = 0;
        for (const maintenance::CopiedTable& table : outcome.tables) {
            out << QStringLiteral("  %1：%2 行，SHA-256 %3")
                       .arg(table.name)
                       .arg(table.rows)
                       .arg(QString::fromLatin1(table.checksum.toHex()))
                << '\n';
            rows += table.rows;
        }
        out << QStringLiteral("已把%1的 %2 张表共 %3 行复制到%4，行数和校验和核对无误。")
                   .arg(outcome.from)
                   .arg(outcome.tables.size())
                   .arg(rows)
                   .arg(outcome.to)
            << '\n';
        return 0;
    });
}

} // namespace

extern const AdminCommand kCopyDatabaseCommand{"copy-database", "FROM_FOLDER TO_FOLDER",
                                               copyDatabase};
