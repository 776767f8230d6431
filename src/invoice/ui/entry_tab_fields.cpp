// What the entry tab's actions share: the invoice read off the fields, and the empty figures
// filled in before saving or printing. Calls nothing of the tab's other files.

#include "invoice/ui/entry_tab.h"

#include "data/invoice_record.h"

#include <QComboBox>
#include <QLineEdit>
#include <stdexcept>

invoice::InvoiceTexts EntryTab::invoiceTexts() const {
    invoice::InvoiceTexts texts;
    for (const data::InvoiceColumn& column : data::kInvoiceRecord) {
        if (column.control.empty())
            continue; // derived when the invoice is saved
        const QString name = QString::fromLatin1(column.control.data(), column.control.size());
        const QWidget* control = findChild<QWidget*>(name);
        QString text;
        if (const auto* edit = qobject_cast<const QLineEdit*>(control))
            text = edit->text();
        else if (const auto* combo = qobject_cast<const QComboBox*>(control))
            text = combo->currentText();
        else
            throw std::logic_error("the entry tab has no field " + name.toStdString());
        texts.emplace(std::string(column.name), text);
    }
    return texts;
}

void EntryTab::zeroEmptyFigures() {
    for (const ItemLine& line : lines) {
        for (QLineEdit* figure : {line.qty, line.price}) {
            if (figure->text().isEmpty())
                figure->setText(QStringLiteral("0"));
        }
    }
    for (const ItemLine& line : lines) {
        if (line.amount->text().isEmpty())
            line.amount->setText(QStringLiteral("0"));
    }
}
