// The recorded run: what a shop does with its program folders, through the program's own code,
// with a line in the recorder's log each time the program tells the user that something is
// done. Run under the recorder by the power-cut test; alone it runs the same steps unlogged.
//
//   durability_workload FRESH_FOLDER SHOP_FOLDER
//
// FRESH_FOLDER does not exist yet: its first start makes it and the folders above it, and one
// invoice is saved there. SHOP_FOLDER holds the settings an administrator prepared (the shop's
// database key) and nothing else: its first start, saves, two backups into its backup folder with
// saves between, a restore of the last backup (which leaves out the save after it), a save, and the
// settings written back as at the program's exit.

#include "durability_marks.h"

#include "app/connect_database.h"
#include "app/program_start.h"
#include "data/dbhouse.h"
#include "data/schema.h"
#include "invoice/save_invoice.h"
#include "maintenance/backup.h"
#include "maintenance/restore.h"
#include "platform/global.h"
#include "platform/program_folder.h"

#include "crash_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <dlfcn.h>
#include <stdexcept>

namespace {

void mark(const QString& text) {
    using Mark = void (*)(const char*);
    static const auto recorder = reinterpret_cast<Mark>(dlsym(RTLD_DEFAULT, CRASH_RECORD_MARK));
    if (recorder)
        recorder(text.toUtf8().constData());
}

[[noreturn]] void fail(const QString& what) {
    QTextStream(stderr) << "durability_workload: " << what << '\n';
    std::exit(1);
}

// A shop's program folder, started as the program starts and connected as its main window is.
struct Shop {
    QString folder;
    QString name;
    TGlobal* global = nullptr;
    Tdbhouse house;

    Shop(QString path, QString shopName) : folder(std::move(path)), name(std::move(shopName)) {
        platform::overrideExecutablePath(QDir(folder).filePath(QStringLiteral("piaoju")));
        if (!prepareProgramFolder(folder))
            fail(QStringLiteral("the first start of %1 failed").arg(folder));
        mark(durability::markText(name, durability::kStarted));
        global = new TGlobal(platform::executablePath());
        if (!connectDatabase(*global, house))
            fail(QStringLiteral("%1 does not open").arg(folder));
    }
    ~Shop() { delete global; }
    Shop(const Shop&) = delete;
    Shop& operator=(const Shop&) = delete;

    // An invoice saved as the entry tab saves it, told once the save returned.
    void save(const QString& number) {
        invoice::InvoiceTexts texts = invoice::blankInvoiceTexts();
        texts["jdph"] = texts["fphm"] = number;
        texts["fpdm"] = QStringLiteral("144031900111");
        texts["kprq"] = QStringLiteral("2026-12-01");
        texts["skdw"] = QStringLiteral("平安餐饮店");
        texts["fkdw"] = QStringLiteral("深圳市华强电子有限公司");
        texts["pm1"] = QStringLiteral("餐费");
        texts["je1"] = texts["je"] = QStringLiteral("120.5");
        try {
            invoice::saveInvoice(house, texts, 0);
        } catch (const std::exception& e) {
            fail(QStringLiteral("saving %1: %2").arg(number, QString::fromUtf8(e.what())));
        }
        mark(durability::markText(name, durability::kSaved, number));
    }

    void backup() {
        try {
            const maintenance::Backed backed =
                maintenance::backupDatabase(house, global->databasePassword(),
                                            maintenance::defaultBackupFolder(folder), folder);
            if (backed.outcome != maintenance::Outcome::Done)
                fail(QStringLiteral("the backup was cancelled"));
            // Without the folder on disk the program says so instead of a plain "done".
            if (backed.durable)
                mark(durability::markText(name, durability::kBackedUp));
        } catch (const maintenance::BackupError& e) {
            fail(e.text());
        }
    }

    void restore(const QString& file) {
        try {
            const maintenance::Restored restored = maintenance::restoreDatabase(
                house, QDir(folder).filePath(QString::fromLatin1(data::kDatabaseFileName)), file,
                global->databasePassword());
            if (restored.outcome != maintenance::Outcome::Done)
                fail(QStringLiteral("the restore was cancelled"));
            if (restored.durable)
                mark(durability::markText(name, durability::kRestored));
        } catch (const maintenance::BackupError& e) {
            fail(e.text());
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        fail(QStringLiteral("usage: durability_workload FRESH_FOLDER SHOP_FOLDER"));
    {
        Shop fresh(args[1], QString::fromLatin1(durability::kFreshShop));
        fresh.save(QStringLiteral("10000001"));
    }
    Shop shop(args[2], QString::fromLatin1(durability::kShop));
    shop.save(QStringLiteral("20000001"));
    shop.save(QStringLiteral("20000002"));
    shop.backup();
    shop.save(QStringLiteral("20000003"));
    shop.backup(); // the first backup is kept as the previous one
    shop.save(QStringLiteral("20000004"));
    shop.restore(QDir(maintenance::defaultBackupFolder(shop.folder))
                     .filePath(QString::fromLatin1(data::kDatabaseFileName)));
    shop.save(QStringLiteral("20000005"));
    // As the main window writes the settings back at the program's exit.
    try {
        shop.global->save();
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
    }
    mark(durability::markText(shop.name, durability::kSettingsWritten));
    return 0;
}
