#include "app/connect_database.h"

#include "data/dbhouse.h"
#include "data/errors.h"
#include "data/schema.h"
#include "platform/global.h"
#include "platform/ini_file.h"
#include "platform/instance_lock.h"
#include "platform/program_folder.h"
#include "platform/prompt.h"

#include <QDir>
#include <memory>

namespace {

// The program's hold on its folder for as long as it runs: a restore by the admin tool waits
// for it to end instead of replacing the database under it.
bool holdProgramFolder() {
    static std::unique_ptr<platform::InstanceLock> lock;
    static QString folder;
    if (!lock || folder != platform::programFolder()) {
        platform::setProgramInstanceLock(nullptr);
        folder = platform::programFolder();
        lock =
            std::make_unique<platform::InstanceLock>(folder, platform::InstanceLock::Kind::Shared);
    }
    if (!lock->held())
        lock->makeShared();
    if (!lock->held()) {
        platform::inform(
            nullptr,
            QStringLiteral("程序文件夹 %1 正在恢复数据（%2），请稍后再启动本程序。")
                .arg(QDir::toNativeSeparators(folder), platform::InstanceLock::othersText(folder)));
        return false;
    }
    platform::setProgramInstanceLock(lock.get());
    return true;
}

} // namespace

bool connectDatabase(TGlobal& global, Tdbhouse& house) {
    platform::DatabaseSettings settings;
    try {
        settings = global.databaseSettings();
    } catch (const platform::DatabaseSettingsError& e) {
        platform::reportError(nullptr, QString::fromUtf8(e.what()));
        return false;
    } catch (const platform::IniReadError& e) {
        platform::reportError(nullptr, QString::fromUtf8(e.what()));
        return false;
    }
    if (settings.driver == platform::DatabaseSettings::Driver::PostgreSql) {
        // The shared database is the server's: a seat holds no folder lock for it.
        try {
            house.openServer(settings);
            return true;
        } catch (const data::OpenError& e) {
            platform::reportError(nullptr, e.message());
            return false;
        }
    }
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
    if (!holdProgramFolder())
        return false;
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
