// The invoice's QR image: the payload composed from the fields, drawn and saved as 555.bmp for
// the printed form.

#include "invoice/ui/entry_tab.h"

#include "invoice/qr_image.h"
#include "invoice/qr_payload.h"
#include "platform/encoding.h"
#include "platform/global.h"
#include "platform/program_folder.h"
#include "platform/prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

bool EntryTab::tobmpClick() {
    return platform::guarded(this, [this] {
        const invoice::PayloadFields fields{
            global_.strbl1, global_.strbl2, global_.strbl3,
            Edit5->text(),  Edit45->text(), Edit1->text(),
            Edit48->text(), Edit50->text(), ComboBox11->currentText()};
        Edit55->setText(invoice::composePayload(fields, printClock()));
        Image1 = QImage();
        const invoice::QrImageOptions options{ComboBox1->currentIndex(),
                                              ComboBox2->currentText().toInt(), SpinEdit1->value(),
                                              CheckBox1->isChecked()};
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
