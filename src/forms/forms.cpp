#include "forms/forms.h"

namespace forms {
namespace {

[[noreturn]] void notYet() {
    throw std::logic_error("not yet");
}

} // namespace

long long Roll::size() const {
    return last.toLongLong() - first.toLongLong() + 1;
}

std::vector<Roll> listRolls(Tdbhouse&) {
    notYet();
}
std::optional<Roll> roll(Tdbhouse&, qint64) {
    notYet();
}
qint64 addRoll(Tdbhouse&, const Roll&) {
    notYet();
}
QString closeRoll(Tdbhouse&, qint64, const QString&, const QString&) {
    notYet();
}
std::optional<NextNumber> nextNumber(Tdbhouse&, qint64) {
    notYet();
}
std::optional<Roll> nextRollToOpen(Tdbhouse&, const QString&) {
    notYet();
}
std::optional<Holder> numberHolder(Tdbhouse&, const QString&, const QString&, qint64) {
    notYet();
}
std::optional<Roll> rollOf(Tdbhouse&, const QString&, const QString&) {
    notYet();
}
QString duplicateMessage(const Holder&, const std::optional<NextNumber>&) {
    notYet();
}
QString outsideRollsMessage(const QString&, const QString&) {
    notYet();
}
qint64 logPrint(Tdbhouse&, const PrintLogEntry&) {
    notYet();
}
void setPrintOutcome(Tdbhouse&, qint64, JobOutcome) {
    notYet();
}
std::vector<PrintLogEntry> printLog(Tdbhouse&, qint64) {
    notYet();
}
std::vector<PrintLogEntry> pendingPrints(Tdbhouse&) {
    notYet();
}
QString outcomeText(JobOutcome) {
    notYet();
}
bool outcomeFailed(JobOutcome) {
    notYet();
}
QString voidKindText(VoidKind) {
    notYet();
}
NextNumber spoilAndRenumber(Tdbhouse&, qint64, const QString&, const QString&, qint64) {
    notYet();
}
void voidInvoice(Tdbhouse&, qint64, const QString&, const QString&) {
    notYet();
}
void voidBlank(Tdbhouse&, const QString&, const QString&, const QString&, const QString&) {
    notYet();
}
bool isVoided(Tdbhouse&, qint64) {
    notYet();
}
bool wasPrinted(Tdbhouse&, qint64) {
    notYet();
}
qint64 deleteInvoiceAudited(Tdbhouse&, qint64, const QString&) {
    notYet();
}
qint64 undelete(Tdbhouse&, qint64, const QString&) {
    notYet();
}
std::vector<DeletedInvoice> deletedInvoices(Tdbhouse&) {
    notYet();
}
std::vector<RollUsage> rollReport(Tdbhouse&, QDate, QDate, const QString&) {
    notYet();
}

} // namespace forms
