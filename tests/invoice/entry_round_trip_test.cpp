#include "entry_fixture.h"

#include "data/invoice_record.h"
#include "platform/ui/grid.h"
#include "query/ui/query_tab.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <map>

namespace {

// The text a control shows, whatever its kind.
QString shown(const QWidget* control) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    return qobject_cast<const QComboBox*>(control)->currentText();
}

} // namespace

// Every field the record names is typed with a text of its own, the invoice is saved, found in
// the query tab and copied back: each field shows its text again. Two columns sent to the wrong
// fields (the payer's and the payee's numbers swapped, say) would show up here.
TEST(EntryRoundTrip, EveryTypedTextComesBackFromTheQueryTab) {
    EntryFixture f;
    f.fill();
    std::map<QString, QString> typed; // control → text
    int n = 0;
    for (const data::InvoiceColumn& column : data::kInvoiceRecord) {
        if (column.control.empty())
            continue;
        const QString control = QString::fromLatin1(column.control.data(), column.control.size());
        if (typed.contains(control))
            continue; // the code and the number feed two columns each
        QString text;
        if (control == QLatin1String("Edit45") || control == QLatin1String("Edit2"))
            continue; // the total follows the lines; the machine code is always 1
        if (control == QLatin1String("Edit1") || control == QLatin1String("Edit48"))
            text = QString::number(++n).rightJustified(8, u'0'); // codes and numbers are digits
        else if (column.kind == data::ColumnKind::Figure)
            text = QStringLiteral("%1.25").arg(++n);
        else if (column.kind == data::ColumnKind::Date)
            text = QStringLiteral("2026-11-%1").arg(++n, 2, 10, QLatin1Char('0'));
        else
            text = QStringLiteral("文字%1").arg(++n);
        auto* widget = f.tab.findChild<QWidget*>(control);
        ASSERT_NE(widget, nullptr) << control.toStdString();
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            edit->setText(text);
        else
            qobject_cast<QComboBox*>(widget)->setEditText(text);
        typed[control] = text;
    }
    const QString total = f.tab.Edit45->text();
    ASSERT_FALSE(total.isEmpty());
    f.tab.BitBtn4Click();
    ASSERT_TRUE(f.prompt->texts().isEmpty()) << f.prompt->texts().join('\n').toStdString();
    ASSERT_EQ(f.tab.Edit6->text(), QString()); // saved: the form starts a new invoice

    QueryTab query(f.db.house);
    QObject::connect(&query, &QueryTab::copyRequested, &f.tab, &EntryTab::copyInvoice);
    query.Edit11->setText(QStringLiteral("2026-01-01"));
    query.Edit12->setText(QStringLiteral("2026-12-31"));
    query.Edit10->setText(typed.at(QStringLiteral("Edit1")));
    query.BitBtn7->click();
    ASSERT_EQ(f.db.house.qdjcx.rowCount(), 1);
    query.DBGrid1->setCurrentIndex(f.db.house.qdjcx.index(0, 2));
    query.BitBtn8->click();

    for (const auto& [control, text] : typed)
        EXPECT_EQ(shown(f.tab.findChild<QWidget*>(control)), text) << control.toStdString();
    EXPECT_EQ(f.tab.Edit45->text(), total);
    EXPECT_EQ(f.tab.Edit2->text(), QStringLiteral("1"));
    EXPECT_NE(f.tab.editiid->text(), QStringLiteral("0"));
}
