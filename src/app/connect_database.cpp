#include "app/connect_database.h"

#include "data/dbhouse.h"
#include "data/errors.h"
#include "data/schema.h"
#include "platform/global.h"
#include "platform/program_folder.h"
#include "platform/prompt.h"

bool connectDatabase(TGlobal& global, Tdbhouse& house) {
    try {
        house.openConnection(platform::programFile(QString::fromLatin1(data::kDatabaseFileName)),
                             global.databasePassword());
        return true;
    } catch (const data::ReadOnlyError& e) {
        platform::inform(nullptr, e.message());
        return false;
    } catch (const data::OpenError&) {
        platform::inform(nullptr, QStringLiteral("data error"));
        return false;
    }
}
