#pragma once

#include "maintenance/backup.h"
#include "maintenance/restore.h"
#include "data/invoice_record.h"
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
        for (const data::InvoiceColumn& column : data::kInvoiceRecord) {
            const QString name = QLatin1Char(':') + QLatin1String(column.name);
            QVariant value = column.spot.line > 0 ? QVariant() : QVariant(QString());
            if (column.name == "kprq")
                value = date;
            else if (column.name == "je")
                value = 10.5;
            else if (column.name == "jdph" || column.name == "fphm")
                value = number;
            bindings.emplace_back(name, value);
        }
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
