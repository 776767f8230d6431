#pragma once

#include "maintenance/backup.h"
#include "maintenance/restore.h"
#include "data/statements.h"

#include "support/files.h"
#include "support/test_database.h"

#include <QDir>
#include <QFileInfo>

// A program folder with a delivered database and the helpers the backup tests share.
struct BackupFixture {
    TestDatabase db;
    const QString key = QString::fromLatin1(kDeliveredKey);

    QString folder() const { return db.program.folder(); }
    QString defaultBackup() const { return folder() + QStringLiteral("/backup/kbwDemo.mdb"); }

    // Saves an invoice through the data module, as the entry tab does.
    void saveInvoice(const QString& number, const QString& date = QStringLiteral("2026-12-01")) {
        Bindings bindings;
        for (const char* column :
             {"jdph", "jqbm", "skdw", "swdjh", "sky", "fwxm", "jedx", "skm", "fkdw", "fkdwpyzjh",
              "fphm", "fkfbh", "skfbh", "fpdm", "fphmr", "fkfs", "hylb"})
            bindings.emplace_back(QLatin1Char(':') + QLatin1String(column), QString());
        for (const char* line : {"pm", "gg", "dw", "sl", "dj", "je"})
            for (int i = 1; i <= 4; ++i)
                bindings.emplace_back(QStringLiteral(":%1%2").arg(QLatin1String(line)).arg(i),
                                      QVariant());
        bindings.emplace_back(QStringLiteral(":kprq"), date);
        bindings.emplace_back(QStringLiteral(":je"), 10.5);
        for (auto& [name, value] : bindings)
            if (name == QLatin1String(":jdph") || name == QLatin1String(":fphm"))
                value = number;
        db.house.execute(sql::kInsertInvoice, bindings);
    }

    // The invoice numbers in a database file, in order.
    QStringList numbersIn(const QString& path) const {
        RawConnection file(path);
        QStringList numbers;
        for (const QVariant& v : file.exec(QStringLiteral("select jdph from sw_djb order by iid")))
            numbers << v.toString();
        return numbers;
    }

    // What else than the database and its backups lies in a folder: temporary files left behind.
    static QStringList strays(const QString& path) {
        QStringList names = QDir(path).entryList(QDir::Files | QDir::Hidden);
        names.removeIf([](const QString& name) {
            return name == QLatin1String("kbwDemo.mdb") ||
                   name.startsWith(QLatin1String("kbwDemo-")) ||
                   name == QLatin1String(".piaoju.lock");
        });
        return names;
    }
};
