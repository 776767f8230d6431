#pragma once

#include "report/prepared_report.h"

#include <QPointF>

class QPrinter;

// Printing prepared pages through the system's printers (CUPS).
namespace report {

// Sets the printer up for `page`: the template's paper size sent as the job's media, the
// page's origin at the paper's corner, and CUPS's fit-to-page scaling turned off, so that
// every field lands where the template puts it.
void setUpPrinter(QPrinter& printer, const Page& page);

// Prints every page with the printer's offsets added. Throws std::runtime_error with a
// message for the user when the printer cannot be opened.
void printReport(QPrinter& printer, const PreparedReport& report, QPointF offsetMm);

// Whether a printer (a CUPS queue) of that name is installed.
bool printerExists(const QString& name);

// What the clerk is told when no printer is installed: how to add one, and that the invoice
// can be kept as PDF meanwhile.
QString noPrinterMessage();

} // namespace report
