#pragma once

#include "data/dbhouse.h"
#include "forms/roll_usage.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <vector>

// The numbered paper forms the shop prints invoices on: the rolls (or books) received, the next
// number of the roll a seat prints on, who already holds a code and number, the print log, the
// forms spoiled in the printer and the invoices and blank forms voided, the audit table that
// keeps a deleted invoice whole, and the report that accounts for every number of a roll.
//
// An invoice's code is its fpdm (the same text as jdph), its number its fphm (the same text as
// fphmr). Numbers are texts of digits: a roll's first and last number have the same width, and
// a number keeps its leading zeros and that width. A code or number the clerk typed is read by
// readNumber (form_numbers.h): full-width digits count, anything else is refused; one the
// database holds counts only when storedNumber reads it.
//
// Every function that changes data runs in one transaction of its own: it is done whole or not
// at all. Every function throws FormsError with the Chinese message the clerk sees for a
// refusal, and data::StatementError when the engine fails.
namespace forms {

// A refusal or failure with the message the clerk sees (Chinese).
struct FormsError : std::runtime_error {
    explicit FormsError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Every roll, by code, then first number.
std::vector<Roll> listRolls(Tdbhouse&);
// The roll with that key; nullopt when there is none.
std::optional<Roll> roll(Tdbhouse&, qint64 rollIid);
// Records a roll and returns its key, its code and numbers as readNumber reads them. Refuses an
// empty code, a code or numbers that are not digits (readNumber's messages), a
// first and last number of different widths or in the wrong order, a roll of more than a
// million numbers, and a roll whose numbers overlap another roll of the same code (the message
// names that roll: its numbers and when it was received).
qint64 addRoll(Tdbhouse&, const Roll&);
// Closes a roll early: its numbers from the next number on (after the highest one printed,
// spoiled or voided) are voided as blank forms with `reason`. Refuses an empty reason, a roll
// already closed and a roll used up. Returns the number the closing starts from.
QString closeRoll(Tdbhouse&, qint64 rollIid, const QString& reason, const QString& operatorName);

// The seat's roll: which roll this PC prints on is the setting TGlobal::str_fpj (the key of
// the roll as text, empty for none; platform/global.h), so that the glossary lists it.
struct NextNumber {
    QString code, number;
    qint64 rollIid = 0;
};
// The code and the next number of the roll: one after the highest number of the roll that an
// invoice or a void holds (the first number of an unused roll), with the roll's width. Nullopt
// when the roll is used up, closed or unknown. One index probe into the invoices and one into
// the voids.
std::optional<NextNumber> nextNumber(Tdbhouse&, qint64 rollIid);
// The roll to tell the clerk to open when the seat's roll is used up: of the code (any code when
// empty), the roll received first (then of the lowest numbers) that is neither closed nor used
// up. Nullopt when there is none.
std::optional<Roll> nextRollToOpen(Tdbhouse&, const QString& code);

// Who already holds a code and number: another invoice (isVoid when that invoice was voided),
// or a void without an invoice: a spoiled form, a blank form voided, a number of a roll closed
// early (voidKind says which, reason why).
struct Holder {
    QString code, number;
    bool isVoid = false;
    qint64 invoiceIid = 0; // 0: no invoice holds the number
    QString date, payer;   // the invoice's date (yyyy-MM-dd) and payer
    double total = 0;
    QString voidKind, reason;
};
// Nullopt when no invoice but `exceptInvoiceIid` (the invoice being saved) and no void holds
// the number. One index probe into each table. An empty code or number is held by nothing.
std::optional<Holder> numberHolder(Tdbhouse&, const QString& code, const QString& number,
                                   qint64 exceptInvoiceIid = 0);
// The roll whose numbers include the number (same code, same width); nullopt: outside every
// roll (allowed, with a warning: shops may not record their rolls at first).
std::optional<Roll> rollOf(Tdbhouse&, const QString& code, const QString& number);
// The Chinese refusal for a number already held, naming the holder and offering `offer`.
QString duplicateMessage(const Holder&, const std::optional<NextNumber>& offer);
// The Chinese warning for a number outside every recorded roll.
QString outsideRollsMessage(const QString& code, const QString& number);

// Print log: every print to a printer (not the preview, not a PDF file).
enum class JobOutcome { Pending, Completed, Aborted, Cancelled, Unknown };
struct PrintLogEntry {
    qint64 invoiceIid = 0;
    QString code, number, printer;
    int copies = 1;
    QString operatorName;
    QDateTime time;
    int cupsJobId = 0; // 0: the job's id is not known
    QString templateChecksum;
    JobOutcome outcome = JobOutcome::Pending;
    qint64 iid = 0; // set by logPrint and printLog
};
// Logs a print and returns the entry's key. An invoice printed before it is saved has no key
// yet: its entry has invoiceIid 0, and its code and number say which form it was.
qint64 logPrint(Tdbhouse&, const PrintLogEntry&);
// The checksum of a template as the print log keeps it: SHA-256 of the file's bytes, in
// lower-case hex.
QString templateChecksum(const QByteArray& templateBytes);
void setPrintOutcome(Tdbhouse&, qint64 logIid, JobOutcome);
// The prints of an invoice, oldest first: those logged under its key, and those logged without
// a key (printed before it was saved) under its code and number.
std::vector<PrintLogEntry> printLog(Tdbhouse&, qint64 invoiceIid);
// The entries whose outcome is still pending, oldest first (for reading back from CUPS).
std::vector<PrintLogEntry> pendingPrints(Tdbhouse&);
QString outcomeText(JobOutcome); // 已完成 / 已中止 / 已取消 / 等待中 / 未知
// Whether an outcome means the form may not have been printed (the clerk is told).
bool outcomeFailed(JobOutcome);

// The kinds of void, as the void table keeps them.
enum class VoidKind { Invoice = 1, Spoiled = 2, Blank = 3 };
QString voidKindText(VoidKind); // 作废 / 打印作废 / 空白作废

// The invoice's form was spoiled in the printer: its code and number are recorded as spoiled
// (with the reason, 打印错误 when empty) and the invoice takes the next number of the roll
// `rollIid` (0: the roll of its number), all in one transaction; returns the new number.
// Refuses a voided invoice and a roll used up or closed (naming the roll to open next).
NextNumber spoilAndRenumber(Tdbhouse&, qint64 invoiceIid, const QString& reason,
                            const QString& operatorName, qint64 rollIid);
// A form spoiled in the printer for an invoice not saved yet: the code and number are recorded
// as spoiled (no invoice) and the next number of the roll `rollIid` (0: the roll of the number)
// is returned for the invoice, in one transaction. Refuses a number already held (naming the
// holder) and a roll used up or closed (naming the roll to open next): then nothing is recorded.
NextNumber spoilNumber(Tdbhouse&, const QString& code, const QString& number, const QString& reason,
                       const QString& operatorName, qint64 rollIid);
// Voids an invoice: it stays in the database, its number is held by the void. Refuses an empty
// reason, an unknown invoice and one already voided.
void voidInvoice(Tdbhouse&, qint64 invoiceIid, const QString& reason, const QString& operatorName);
// Voids a blank form (lost or damaged paper). Refuses an empty reason and a number already held.
void voidBlank(Tdbhouse&, const QString& code, const QString& number, const QString& reason,
               const QString& operatorName);
// Whether the invoice is voided.
bool isVoided(Tdbhouse&, qint64 invoiceIid);
// Whether the print log has a print of the invoice (as printLog finds them).
bool wasPrinted(Tdbhouse&, qint64 invoiceIid);

// The invoice query's rows end with a status column (query::kStatusColumn, "zfzt"): 作废 for a
// voided invoice, empty otherwise; the query's total leaves voided invoices out and its summary
// counts them (query/invoice_query.h).

// Delete keeps the whole row in an audit table, with who deleted it and when; an administrator
// can bring it back. With a `voidReason`, the invoice is voided first in the same transaction
// (its number stays accounted for; brought back, the invoice is voided still). Returns the
// audit entry's key. Refuses an unknown invoice.
qint64 deleteInvoiceAudited(Tdbhouse&, qint64 invoiceIid, const QString& operatorName,
                            const QString& voidReason = {});
// Brings a deleted invoice back, under its old key when that is free, and marks the audit entry
// restored; returns the invoice's key. Refuses an unknown or already restored entry and an
// invoice whose code and number another invoice or a void holds now (naming it).
qint64 undelete(Tdbhouse&, qint64 auditIid, const QString& operatorName);
struct DeletedInvoice {
    qint64 auditIid = 0, invoiceIid = 0;
    QString code, number, date, payer;
    double total = 0;
    QString deletedBy;
    QDateTime deletedAt;
    QString restoredBy; // empty while not restored
    QDateTime restoredAt;
};
// The audit table, newest first.
std::vector<DeletedInvoice> deletedInvoices(Tdbhouse&);

// The roll report (发票使用情况): per roll of the code (every code when empty) received on or
// before `to`, by code and first number, its usage over the period (rollUsage).
std::vector<RollUsage> rollReport(Tdbhouse&, QDate from, QDate to, const QString& code);

} // namespace forms
