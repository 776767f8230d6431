#pragma once

#include "data/dbhouse.h"
#include "data/invoice_record.h"
#include "invoice/save_invoice.h"

#include <QVariant>

// One saved invoice of a query fixture: the fields the query looks at, the rest left empty.
struct SmallInvoice {
    QString code;
    QString date;
    QString payer;
    QString total;
};

inline void addInvoice(Tdbhouse& house, const SmallInvoice& i) {
    invoice::InvoiceTexts texts;
    for (const data::InvoiceColumn& column : data::kInvoiceRecord) {
        if (column.kind == data::ColumnKind::Figure)
            texts[std::string(column.name)] = QStringLiteral("0");
    }
    texts["jdph"] = i.code;
    texts["fpdm"] = i.code;
    texts["kprq"] = i.date;
    texts["fkdw"] = i.payer;
    texts["je"] = i.total;
    texts["je1"] = i.total;
    texts["pm1"] = QStringLiteral("餐费");
    house.execute(sql::kInsertInvoice, invoice::invoiceBindings(texts));
}
