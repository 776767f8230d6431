#include "app/connect_database.h"

#include "data/dbhouse.h"
#include "data/errors.h"
#include "data/schema.h"
#include "platform/global.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"
#include "platform/prompt.h"

bool connectDatabase(TGlobal& global, Tdbhouse& house) {
    QString key;
    try {
        key = global.databasePassword();
    } catch (const platform::DatabaseKeyError& e) {
        // The settings say which key, but not one we can use: say so rather than "data error".
        platform::reportError(nullptr, QString::fromUtf8(e.what()));
        return false;
    } catch (const platform::IniReadError& e) {
        platform::reportError(nullptr, QString::fromUtf8(e.what()));
        return false;
    }
    try {
        house.openConnection(platform::programFile(QString::fromLatin1(data::kDatabaseFileName)),
                             key);
        return true;
    } catch (const data::ReadOnlyError& e) {
        platform::inform(nullptr, e.message());
        return false;
    } catch (const data::OpenError&) {
        platform::inform(nullptr, QStringLiteral("data error"));
        return false;
    }
}
