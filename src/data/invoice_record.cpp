/*
 * Gathers the record's columns that have a grid position above zero, sorted by that position, for
 * the query grid.
 */
#include "data/invoice_record.h"

#include <algorithm>

namespace data {

std::vector<const InvoiceColumn*> invoiceGridColumns() {
    std::vector<const InvoiceColumn*> listed;
    for (const InvoiceColumn& column : kInvoiceRecord) {
        if (column.grid.position > 0)
            listed.push_back(&column);
    }
    std::ranges::sort(listed, {}, [](const InvoiceColumn* c) { return c->grid.position; });
    return listed;
}

} // namespace data
