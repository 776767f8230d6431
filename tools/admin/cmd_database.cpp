// new-database PATH: a new delivered database, keyed as the program in that folder will open it.

#include "command.h"

#include "data/schema.h"
#include "platform/global.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace {

int newDatabase(const QStringList& args, QTextStream&, QTextStream& err) {
    if (args.size() != 1)
        return kUsageStatus;
    const QFileInfo target(args.first());
    // The key is the one the program beside the file will use: its settings, or the delivered.
    const TGlobal settings(target.absoluteDir().filePath(QStringLiteral("piaoju")));
    try {
        data::createDeliveredDatabase(target.absoluteFilePath(), settings.databasePassword());
    } catch (const std::exception& e) { // the database refused, or the key cannot be read
        err << "piaoju-admin: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

} // namespace

extern const AdminCommand kNewDatabaseCommand{"new-database", "PATH", newDatabase};
