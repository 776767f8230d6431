// One seat of the shared-server test: saves invoices on the numbers of one roll, taking the next
// free number as the entry tab does, with payers and items that the other seats list too, and
// reads the payer list between saves. Prints nothing; exits 0 when every save was stored.
//
//   server_seat_worker SEAT COUNT ROLL   (the server from PIAOJU_TEST_PG_HOST, _PORT, _NAME,
//                                         _USER and PGPASSWORD)

#include "data/dbhouse.h"
#include "forms/forms.h"
#include "invoice/save_invoice.h"

#include <QCoreApplication>
#include <QTextStream>
#include <stdexcept>

namespace {

struct Taken : std::runtime_error {
    Taken() : std::runtime_error("taken") {}
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() != 4)
        return 2;
    const int seat = args[1].toInt();
    const int count = args[2].toInt();
    const qint64 roll = args[3].toLongLong();
    platform::DatabaseSettings settings;
    settings.driver = platform::DatabaseSettings::Driver::PostgreSql;
    settings.host = qEnvironmentVariable("PIAOJU_TEST_PG_HOST");
    settings.port = qEnvironmentVariableIntValue("PIAOJU_TEST_PG_PORT");
    settings.name = qEnvironmentVariable("PIAOJU_TEST_PG_NAME");
    settings.user = qEnvironmentVariable("PIAOJU_TEST_PG_USER");
    settings.sslMode = QStringLiteral("disable");
    try {
        Tdbhouse house;
        house.openServer(settings);
        for (int i = 0; i < count; ++i) {
            invoice::InvoiceTexts texts;
            for (const data::InvoiceColumn& column : data::kInvoiceRecord) {
                if (column.kind == data::ColumnKind::Figure)
                    texts[std::string(column.name)] = QStringLiteral("0");
            }
            texts["kprq"] = QStringLiteral("2026-12-14");
            texts["je"] = QStringLiteral("1.01");
            // Ten payers and items every seat lists: the first save of each, on any seat,
            // lists it, and no other.
            texts["fkdw"] = QStringLiteral("共同付款单位%1").arg(i % 10);
            texts["pm1"] = QStringLiteral("共同项目%1").arg((i + seat) % 10);
            texts["sky"] = QStringLiteral("座位%1").arg(seat);
            for (int attempt = 0;; ++attempt) {
                if (attempt > 100)
                    throw std::runtime_error("no free number after 100 tries");
                const auto next = forms::nextNumber(house, roll);
                if (!next)
                    throw std::runtime_error("the roll is used up");
                texts["jdph"] = next->code;
                texts["fpdm"] = next->code;
                texts["fphm"] = next->number;
                try {
                    invoice::saveInvoice(house, texts, 0, [&] {
                        if (forms::numberHolder(house, next->code, next->number, 0))
                            throw Taken();
                    });
                    break;
                } catch (const Taken&) {
                    // Another seat saved on this number first: the next one, as the clerk would.
                }
            }
            Tdbhouse::Rows payers = house.read(sql::kPayersByName);
            while (payers.next()) {
            }
        }
    } catch (const std::exception& e) {
        err << "seat " << seat << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}
