// The entry tab's numbered forms: the seat's next number for a new invoice, a number another
// invoice or a void holds refused on save and print, every print to a printer logged with its
// job and outcome, and a form spoiled in the printer recorded and replaced by the next number.

#include "invoice/ui/entry_tab.h"

#include "forms/forms.h"
#include "forms/ui/numbering.h"
#include "invoice/invoice_report.h"
#include "platform/global.h"
#include "platform/program_folder.h"
#include "platform/prompt.h"
#include "platform/ui/guard.h"
#include "report/ui/preview_window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <memory>

// Falls back to the cashier chosen in ComboBox11 when operatorName is unset or returns an empty
// name.
QString EntryTab::currentOperator() const {
    const QString name = operatorName ? operatorName() : QString();
    return name.isEmpty() ? ComboBox11->currentText() : name;
}

// toLongLong gives 0 for text that is not a number, so such a key counts as a new invoice, just as
// "0" does.
qint64 EntryTab::editedInvoice() const {
    return editiid->text().toLongLong();
}

// When seatNextNumber returns nothing, the code and number already in the fields are left as they
// are.
void EntryTab::fillNextNumber() {
    if (const auto next = forms::ui::seatNextNumber(this, global_, house_, true)) {
        Edit1->setText(next->code);
        Edit48->setText(next->number);
    }
}

// The code is always read. The number is read only when it has typed digits; otherwise it is
// written back empty. A field is rewritten only when its kept text differs from what was typed. A
// failure in the code returns before the number is looked at.
bool EntryTab::codeAndNumberRead() {
    struct Field {
        QLineEdit* edit;
        forms::NumberField field;
        bool required;
    };
    for (const Field& f : {Field{Edit1, forms::NumberField::Code, true},
                           Field{Edit48, forms::NumberField::Number, false}}) {
        QString kept;
        if (f.required || !forms::typedDigits(f.edit->text()).isEmpty()) {
            const forms::NumberReading reading = forms::readNumber(f.edit->text(), f.field);
            if (!reading) {
                platform::inform(this, reading.error);
                f.edit->setFocus(Qt::OtherFocusReason);
                return false;
            }
            kept = reading.number->text();
        }
        if (f.edit->text() != kept)
            f.edit->setText(kept);
    }
    return true;
}

bool EntryTab::numberMayBeUsed(bool saving) {
    if (!codeAndNumberRead())
        return false;
    const forms::ui::NumberCheck check = forms::ui::checkNumber(
        this, global_, house_, Edit1->text(), Edit48->text(), editedInvoice(), saving);
    // An offered number is taken into the fields even when the check reports it not free, so a
    // caller may find a different code and number after a false result.
    if (check.takeOffer) {
        Edit1->setText(check.takeOffer->code);
        Edit48->setText(check.takeOffer->number);
    }
    if (!check.free)
        Edit48->setFocus(Qt::OtherFocusReason);
    return check.free;
}

void EntryTab::watchPrints(PreviewWindow* preview, const QString& code, const QString& number) {
    preview->mayPrint = [this, preview, code, number] {
        // The log entries and spoil records use the code and number the preview was made with, so
        // printing is refused once the fields differ from them.
        if (Edit1->text() != code || Edit48->text() != number) {
            platform::inform(preview,
                             QStringLiteral("发票代码或号码已经改过，预览的不是现在的发票。"
                                            "\n请关闭预览，重新打印预览。"));
            return false;
        }
        if (numberMayBeUsed(false))
            return true;
        // The number taken instead is printed from a preview of its own.
        if (Edit1->text() != code || Edit48->text() != number) {
            preview->close();
            QTimer::singleShot(0, this, [this] { BitBtn2->click(); });
        }
        return false;
    };
    // The log entries of this preview's jobs, by job id.
    auto logged = std::make_shared<std::map<int, qint64>>();
    // logged is shared by both handlers: printed stores the row id returned by logPrint under the
    // job id, and jobStateRead looks the job up there to update that row. Every print with job id
    // 0 shares one key, so only the latest of them is kept.
    platform::ui::connectGuarded(
        preview, &PreviewWindow::printed, this,
        [this, preview, logged, code, number](const QString& printer, int copies, int jobId) {
            forms::PrintLogEntry entry;
            entry.invoiceIid = editedInvoice();
            entry.code = code;
            entry.number = number;
            entry.printer = printer;
            entry.copies = copies;
            entry.operatorName = currentOperator();
            entry.time = QDateTime::currentDateTime();
            entry.cupsJobId = jobId;
            entry.templateChecksum =
                forms::ui::templateFileChecksum(invoice::templatePath(platform::programFolder()));
            // Only a job without an id is checked against the printer. For example, jobId 0 on a
            // printer that refuses jobs logs Aborted and asks nothing. jobId 0 otherwise logs
            // Unknown. Any nonzero id logs Pending until its state is read.
            const bool refused = jobId == 0 && !report::printerAcceptsJobs(printer);
            entry.outcome = jobId     ? forms::JobOutcome::Pending
                            : refused ? forms::JobOutcome::Aborted
                                      : forms::JobOutcome::Unknown;
            (*logged)[jobId] = forms::logPrint(house_, entry);
            // Nothing reached the paper when the queue refused the job: there is nothing to ask.
            if (!refused)
                askPrintedCorrectly(preview, entry.code, entry.number);
        });
    platform::ui::connectGuarded(
        preview, &PreviewWindow::jobStateRead, this,
        [this, preview, logged](int jobId, report::JobState state) {
            const forms::JobOutcome outcome = forms::ui::outcomeOf(state);
            // A job id this preview did not log still updates the label and may warn, but changes
            // no log row.
            if (const auto log = logged->find(jobId); log != logged->end())
                forms::setPrintOutcome(house_, log->second, outcome);
            preview->jobLabel->setText(
                QStringLiteral("打印任务 %1：%2").arg(jobId).arg(forms::outcomeText(outcome)));
            if (forms::outcomeFailed(outcome))
                platform::inform(preview,
                                 QStringLiteral("打印任务 %1 %2，发票可能没有打印出来。\n请检查"
                                                "打印机和纸张；没有打印好的发票请重新打印。")
                                     .arg(jobId)
                                     .arg(forms::outcomeText(outcome)));
        });
}

void EntryTab::askPrintedCorrectly(PreviewWindow* preview, const QString& code,
                                   const QString& number) {
    // A yes leaves everything as printed; only a no spoils the form.
    if (platform::confirm(preview, QStringLiteral("发票打印是否正确？")))
        return;
    // Cancelling the reason dialog still spoils the form, with the default reason 打印错误.
    const QString reason =
        forms::ui::askReason(preview, QStringLiteral("打印作废"), QStringLiteral("作废原因："),
                             QStringLiteral("打印错误"))
            .value_or(QStringLiteral("打印错误"));
    // The form's own roll continues; a number outside every roll continues on the seat's.
    const qint64 rollIid = forms::rollOf(house_, code, number) ? 0 : forms::ui::seatRoll(global_);
    forms::NextNumber next;
    try {
        // A saved invoice (nonzero key) is spoiled and renumbered through its key; an unsaved one
        // only has its code and number recorded as spoiled. Either way, next is the number the
        // invoice continues with.
        next = editedInvoice() != 0
                   ? forms::spoilAndRenumber(house_, editedInvoice(), reason, currentOperator(),
                                             rollIid)
                   : forms::spoilNumber(house_, code, number, reason, currentOperator(), rollIid);
    } catch (const forms::FormsError& e) {
        // On a FormsError the fields keep the spoiled number and the preview stays open.
        platform::inform(preview, QString::fromUtf8(e.what()));
        return;
    }
    Edit1->setText(next.code);
    Edit48->setText(next.number);
    platform::inform(preview, QStringLiteral("发票号码 %1 已记为打印作废（%2）。\n本张发票改用"
                                             "号码 %3，可以立即重新打印。")
                                  .arg(number, reason, next.number));
    // The invoice is printed again from a preview of its new number.
    preview->close();
    // Deferred with a zero timer, as in mayPrint, so the new preview opens once this handler has
    // returned.
    QTimer::singleShot(0, this, [this] { BitBtn2->click(); });
}
