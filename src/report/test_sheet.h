#pragma once

#include "report/prepared_report.h"

// The calibration sheet: millimetre rulers along the top and left edges and crosshairs at
// known places, printed on plain paper to measure how far a printer shifts its ink.
namespace report {

// The crosshairs' centres, mm from the paper's corner.
std::vector<QPointF> testSheetCrosshairs(QSizeF paperMm);

PreparedReport testSheet(const Page& page);

} // namespace report
