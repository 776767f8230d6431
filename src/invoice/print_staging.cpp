#include "invoice/print_staging.h"

#include "data/invoice_record.h"
#include "platform/numbers.h"

#include <cmath>
#include <stdexcept>

namespace invoice {
namespace {

long double number(const QString& text) {
    const auto value = platform::parseNumber(text);
    if (!value)
        throw std::runtime_error(platform::notANumberMessage(text).toStdString());
    return *value;
}

} // namespace

QString printedFigure(long double value) {
    const long double rounded = std::round(value * 100.0L) / 100.0L;
    return QString::number(static_cast<double>(rounded), 'f', 2);
}

Bindings printBindings(const InvoiceTexts& texts) {
    using data::ColumnKind;
    using data::LinePart;
    // Lines whose amount reads as 0 print no figures; the amounts are read first, in order.
    bool lineHasFigures[5] = {};
    for (int line = 1; line <= 4; ++line)
        lineHasFigures[line] =
            number(columnText(texts, data::lineColumn(line, LinePart::Amount)->name)) != 0;
    return recordBindings(texts,
                          [&](const data::InvoiceColumn& column, const QString& text) -> QVariant {
                              if (column.kind != ColumnKind::Figure)
                                  return text;
                              const int line = column.spot.line;
                              if (line == 0)
                                  return printedFigure(number(text)); // the total
                              if (!lineHasFigures[line])
                                  return QString(""); // bound as empty text, not as null
                              if (column.spot.part == LinePart::Quantity)
                                  // The quantity as a number, in its shortest text ("2", not
                                  // "2.0"), as the text column of the staging table keeps it.
                                  return platform::numberText(number(text));
                              return printedFigure(number(text));
                          });
}

void stagePrint(Tdbhouse& house, const InvoiceTexts& texts) {
    house.execute(sql::kClearPrintStaging);
    house.execute(sql::kInsertPrintStaging, printBindings(texts));
}

} // namespace invoice
