// The entry tab's printing: the invoice staged, its QR image drawn, the template loaded afresh
// and the preview opened; and the designer on the template.

#include "invoice/ui/entry_tab.h"

#include "data/invoice_record.h"
#include "invoice/invoice_report.h"
#include "invoice/print_staging.h"
#include "platform/program_folder.h"
#include "platform/prompt.h"
#include "report/pdf_export.h"
#include "report/template_file.h"
#include "report/ui/designer_window.h"
#include "report/ui/preview_window.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <map>

namespace {

// The template's path, or an empty text after the user was told that it is missing.
QString templateOrMessage(QWidget* parent) {
    const QString path = invoice::templatePath(platform::programFolder());
    if (!QFileInfo(path).isFile()) {
        platform::inform(parent, QStringLiteral("报表模板没有找到！"));
        return {};
    }
    return path;
}

} // namespace

void EntryTab::BitBtn2Click() {
    Edit2->setText(QStringLiteral("1"));
    struct Required {
        QLineEdit* field;
        const char* message;
    };
    const Required required[] = {
        {Edit1, "机打票号不能为空！"},   {Edit3, "收款单位不能为空！"},
        {Edit4, "税务登记号不能为空！"}, {Edit5, "开票日期 不能为空！"},
        {Edit45, "金额不能为空！"},
    };
    for (const Required& r : required) {
        if (r.field->text().isEmpty()) {
            platform::inform(this, QString::fromUtf8(r.message));
            r.field->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    zeroEmptyFigures();
    // A number another invoice or a void holds is not printed.
    bool mayUse = false;
    if (!platform::guarded(this, [&] { mayUse = numberMayBeUsed(false); }) || !mayUse)
        return;
    if (!platform::guarded(this, [this] { invoice::stagePrint(house_, invoiceTexts()); }))
        return;
    if (!tobmpClick())
        return;
    if (templateOrMessage(this).isEmpty())
        return;
    platform::guarded(this, [this] {
        // Pages are prepared before the window opens: a template or picture that cannot be
        // used is reported and no empty preview is shown.
        auto* preview =
            new PreviewWindow(invoice::prepareInvoice(house_, platform::programFolder()), this);
        preview->setDocumentName(report::documentName(Edit1->text(), Edit48->text()));
        std::map<QString, QString> titles;
        for (const data::InvoiceColumn& column : data::kInvoiceRecord)
            titles[QString::fromLatin1(column.name.data(), qsizetype(column.name.size()))] =
                QString::fromUtf8(column.chinese.data(), qsizetype(column.chinese.size()));
        preview->setFieldTitles(std::move(titles));
        watchPrints(preview, Edit1->text(), Edit48->text());
        preview->show();
        preview->fitPage();
        preview->activateWindow();
    });
}

void EntryTab::BitBtn3Click() {
    const QString path = templateOrMessage(this);
    if (path.isEmpty())
        return;
    platform::guarded(this, [this, &path] {
        auto* designer = new DesignerWindow(report::loadTemplate(path, invoice::qkdstFields()),
                                            path, invoice::qkdstFields(), this);
        designer->setFieldMeanings(invoice::qkdstMeanings());
        designer->show();
        designer->activateWindow();
    });
}
