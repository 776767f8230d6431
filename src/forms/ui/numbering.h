#pragma once

#include "forms/forms.h"
#include "report/cups_jobs.h"

#include <QString>
#include <optional>

class QWidget;
class TGlobal;
class Tdbhouse;

// What the clerk is asked and told about the numbered forms, shared by the entry tab, the query
// tab and the rolls dialog.
namespace forms::ui {

// The key of the roll this seat prints on (the setting str_fpj); 0 for none.
qint64 seatRoll(const TGlobal& global);

// The code and next number of the seat's roll for a new invoice. Nullopt when the seat has no
// roll; when the roll is used up or closed, nullopt after the clerk was told (when `tell`) which
// roll to open next, or to record a new one.
std::optional<NextNumber> seatNextNumber(QWidget* parent, const TGlobal& global, Tdbhouse& house,
                                         bool tell);

// The number to offer instead of a taken one: the next of the taken number's roll, else of the
// seat's roll; nullopt when neither has one.
std::optional<NextNumber> offerFor(const TGlobal& global, Tdbhouse& house, const QString& code,
                                   const QString& number);

// Checks a code and number before a save or a print. Free: a number outside every roll is
// warned about when `warnOutside` and the shop has recorded rolls at all. Held by another invoice
// or a void: the refusal names the holder and, when there is a next free number, asks whether to
// take it.
struct NumberCheck {
    bool free = true;                    // the invoice may go on with its number
    std::optional<NextNumber> takeOffer; // the clerk took the number offered (not free then)
};
NumberCheck checkNumber(QWidget* parent, const TGlobal& global, Tdbhouse& house,
                        const QString& code, const QString& number, qint64 exceptInvoiceIid,
                        bool warnOutside);

// Asks for a reason; nullopt when the clerk cancels. An empty answer is asked again.
std::optional<QString> askReason(QWidget* parent, const QString& caption, const QString& label,
                                 const QString& initial = {});

// The log's outcome of a job state the scheduler reported.
JobOutcome outcomeOf(report::JobState state);

// The print log's checksum of a template file; empty when the file cannot be read.
QString templateFileChecksum(const QString& path);

} // namespace forms::ui
