#pragma once

#include "report/prepared_report.h"

// The calibration sheet: millimetre rulers along the top and left edges and crosshairs at
// known places, printed on plain paper to measure how far a printer shifts its ink.
namespace report {

// The crosshairs' centres, mm from the paper's corner.
std::vector<QPointF> testSheetCrosshairs(QSizeF paperMm);

// The one rule of calibration, printed on the sheet and shown in the calibration dialog.
QString calibrationRule();

// The sheet on the paper `page` describes, saying which printer it is for and the offsets it
// is printed with (the printer's current ones, which the printing adds).
PreparedReport testSheet(const Page& page, const QString& printer = {}, QPointF offsetMm = {});

// The offset that corrects a printer whose sheet, printed with `current`, put its crosshairs
// `measured` away from their marks (right and down positive): the measured difference is taken
// off the current offset, so that calibrating again adds to what was calibrated before.
QPointF correctedOffset(QPointF current, QPointF measured);

} // namespace report
