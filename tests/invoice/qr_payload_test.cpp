/*
 * Checks composePayload, which joins PayloadFields and a clock time into the QR text. The text has
 * seven parts and six bars, the second part being variable two, the date digits, the time and
 * variable three. A date it cannot read is thrown as std::runtime_error carrying the message the
 * tab shows.
 */
#include "invoice/qr_payload.h"

#include <gtest/gtest.h>
#include <stdexcept>

using invoice::PayloadFields;

TEST(QrPayload, PiecesJoinInTheirOrderWithSixBars) {
    const QTime at(14, 7, 9);
    PayloadFields f{QStringLiteral("A"),          QStringLiteral("B"),     QStringLiteral("C"),
                    QStringLiteral("2024-03-05"), QStringLiteral("150.5"), QStringLiteral("K01"),
                    QStringLiteral("N02"),        QStringLiteral("P03"),   QStringLiteral("甲")};
    struct Case {
        void (*change)(PayloadFields&);
        const char* payload;
    };
    // Each case changes one field of f. Variables and cashier may be empty, the total goes through
    // as typed, and an unpadded date is still written as eight digits. A bar inside a field is not
    // escaped, so it adds a part.
    const Case cases[] = {
        {[](PayloadFields&) {}, "A|B20240305140709C|150.5|K01|N02|P03|甲"},
        {[](PayloadFields& p) { p.variable1 = p.variable2 = p.variable3 = QString(); },
         "|20240305140709|150.5|K01|N02|P03|甲"},
        {[](PayloadFields& p) { p.cashier = QString(); }, "A|B20240305140709C|150.5|K01|N02|P03|"},
        {[](PayloadFields& p) { p.total = QStringLiteral("12.346"); },
         "A|B20240305140709C|12.346|K01|N02|P03|甲"},
        {[](PayloadFields& p) { p.dateText = QStringLiteral("2024-3-5"); },
         "A|B20240305140709C|150.5|K01|N02|P03|甲"},
        {[](PayloadFields& p) { p.invoiceCode = QStringLiteral("K|1"); },
         "A|B20240305140709C|150.5|K|1|N02|P03|甲"},
    };
    for (const Case& c : cases) {
        PayloadFields changed = f;
        c.change(changed);
        EXPECT_EQ(invoice::composePayload(changed, at), QString::fromUtf8(c.payload));
    }
    EXPECT_EQ(invoice::composePayload(f, QTime(0, 0, 0)),
              QStringLiteral("A|B20240305000000C|150.5|K01|N02|P03|甲"));
}

TEST(QrPayload, DateThatIsNotADateIsAConversionError) {
    // Every other field is left empty, and the error names only the date.
    PayloadFields f;
    f.dateText = QStringLiteral("2024/03/05");
    try {
        invoice::composePayload(f, QTime(1, 2, 3));
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "“2024/03/05”不是有效的日期");
    }
}
