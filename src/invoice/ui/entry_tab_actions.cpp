// The entry tab's two actions that leave the form: saving the invoice and building the
// invoice's QR image.

#include "invoice/ui/entry_tab.h"

#include "data/invoice_record.h"
#include "invoice/qr_image.h"
#include "invoice/qr_payload.h"
#include "platform/encoding.h"
#include "platform/global.h"
#include "platform/numbers.h"
#include "platform/program_folder.h"
#include "platform/prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <stdexcept>

// Walks the invoice record's columns in order and reads each one's control by object name: a line
// edit gives its text, a combo box its current text. Columns without a control are skipped. A
// control name that finds neither kind throws logic_error, so every named control must exist under
// this tab. The map is keyed by column name, and emplace keeps the first text if a name repeats.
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

void EntryTab::BitBtn4Click() {
    // Set before the checks, so even a refused save leaves Edit2 at "1"; after a save it is copied
    // into global_.str_jqbm.
    Edit2->setText(QStringLiteral("1"));
    struct Required {
        QWidget* field;
        QString text;
        const char* message;
    };
    const Required required[] = {
        {Edit1, Edit1->text(), "机打票号不能为空！"},
        {Edit3, Edit3->text(), "收款单位不能为空！"},
        {Edit4, Edit4->text(), "税务登记号不能为空！"},
        {Edit5, Edit5->text(), "开票日期 不能为空！"},
        {ComboBox11, ComboBox11->currentText(), "收款员不能为空！"},
        {Edit45, Edit45->text(), "金额不能为空！"},
    };
    // Checked in the array's order, and only the first empty field is reported; Edit48, the
    // number, is not required here.
    for (const Required& r : required) {
        if (r.text.isEmpty()) {
            platform::inform(this, QString::fromUtf8(r.message));
            // The clerk types the missing value at once.
            r.field->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    global_.strfpdm = Edit1->text();
    global_.str_fkfs = Edit51->text();
    global_.str_hylb = Edit57->text();
    // Runs before invoiceTexts reads the fields, so empty quantities, prices and amounts are saved
    // as "0", and the total has already been recomputed from them.
    zeroEmptyFigures();
    global_.strskfbh = Edit50->text();
    // A non-integer key in editiid throws inside the guarded block, as does a failing save. Either
    // way nothing below runs, so the globals and the fields stay as they were.
    const bool saved = platform::guarded(this, [this] {
        bool isNumber = false;
        const long long iid = editiid->text().toLongLong(&isNumber);
        if (!isNumber)
            throw std::runtime_error(platform::notAnIntegerMessage(editiid->text()).toStdString());
        invoice::saveInvoice(house_, invoiceTexts(), iid);
    });
    if (!saved)
        return;
    global_.str_skdw = Edit3->text();
    global_.str_swdjh = Edit4->text();
    global_.str_jqbm = Edit2->text();
    global_.str_skr = ComboBox11->currentText();
    // The payload belonged to the saved invoice; it is cleared before 重填 resets the form for the
    // next one.
    Edit55->clear();
    BitBtn1->click();
}

bool EntryTab::tobmpClick() {
    return platform::guarded(this, [this] {
        const invoice::PayloadFields fields{
            global_.strbl1, global_.strbl2, global_.strbl3,
            Edit5->text(),  Edit45->text(), Edit1->text(),
            Edit48->text(), Edit50->text(), ComboBox11->currentText()};
        Edit55->setText(invoice::composePayload(fields, printClock()));
        // Emptied first, so that if building the image throws, Image1 holds no picture of a
        // previous invoice.
        Image1 = QImage();
        const invoice::QrImageOptions options{ComboBox1->currentIndex(),
                                              ComboBox2->currentText().toInt(), SpinEdit1->value(),
                                              CheckBox1->isChecked()};
        // The symbol is built from the GB18030 bytes of the payload, the same byte count that the
        // capacity message below reports.
        const invoice::QrImage qr =
            invoice::buildQrImage(platform::toGb18030(Edit55->text()), options);
        Image1 = qr.image;
        invoice::saveBitmap(Image1, platform::programFile(QStringLiteral("555.bmp")));
        if (!qr.carriesPayload) {
            // The image is saved all the same, as before; but the invoice must not be printed
            // believing its code carries the data.
            platform::inform(this, QStringLiteral("二维码内容共 %1 字节，超出了二维码的容量，"
                                                  "已保存的二维码图片不含本张发票的数据。"
                                                  "请缩短变量或票据内容后重新打印。")
                                       .arg(platform::toGb18030(Edit55->text()).size()));
        }
    });
}
