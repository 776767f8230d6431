// rolls, deleted, undelete: the numbered forms of a program folder's database, through the code
// the program runs: the roll report's figures, the deleted invoices kept, and bringing one back.

#include "command.h"
#include "folder_database.h"

#include "data/dbhouse.h"
#include "data/schema.h"
#include "forms/forms.h"
#include "platform/dates.h"
#include "platform/global.h"
#include "platform/numbers.h"

#include <QDir>
#include <stdexcept>

namespace {

// Who runs the command, for the audit table.
QString administrator() {
    // Falls back to "?" when USER is unset or empty, so the audit entry names the tool and a user
    // field even then.
    const QString user = qEnvironmentVariable("USER");
    return QStringLiteral("piaoju-admin（%1）").arg(user.isEmpty() ? QStringLiteral("?") : user);
}

// Word 0 is the program folder and the rest must be flag and value pairs, so the count is odd: "F
// --from D" has 3 words, while an empty list, or a flag without its value, fails before the loop.
int rolls(const QStringList& args, QTextStream& out, QTextStream& err) {
    bool ok = !args.isEmpty() && args.size() % 2 == 1;
    QString from, to, code;
    // A repeated flag keeps its last value; an unknown flag stops the loop and gives the usage.
    for (qsizetype i = 1; ok && i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--from"))
            from = args[i + 1];
        else if (args[i] == QLatin1String("--to"))
            to = args[i + 1];
        else if (args[i] == QLatin1String("--code"))
            code = args[i + 1];
        else
            ok = false;
    }
    if (!ok) {
        err << "usage: piaoju-admin rolls PROGRAM_FOLDER [--from D] [--to D] [--code C]\n";
        // Returns 2, the value of kUsageStatus, so main also prints the command's usage line after
        // this one.
        return 2;
    }
    return reporting(err, [&] {
        // Dates not given stay null QDate values; readDate runs inside reporting, so an exception
        // from it ends the command with status 1.
        const QDate first = from.isEmpty() ? QDate() : platform::readDate(from);
        const QDate last = to.isEmpty() ? QDate() : platform::readDate(to);
        Tdbhouse house;
        openFolder(house, args[0]);
        // The header's columns match, in order, the fields written for each roll below; changing
        // one needs the other.
        out << "发票代码\t起始号码\t终止号码\t领用日期\t领用份数\t期前已用\t开具\t打印作废\t作废\t"
               "未用\t缺号\t格式不对\n";
        for (const forms::RollUsage& u : forms::rollReport(house, first, last, code)) {
            // The gaps are joined by commas into a single tab-separated cell, and malformedNote
            // supplies the last column.
            out << u.roll.code << '\t' << u.roll.first << '\t' << u.roll.last << '\t'
                << u.roll.received.toString(Qt::ISODate) << '\t' << u.received << '\t' << u.earlier
                << '\t' << u.printed << '\t' << u.spoiled << '\t' << u.voided << '\t' << u.unused
                << '\t' << u.gaps.join(QLatin1Char(',')) << '\t' << forms::malformedNote(u) << '\n';
        }
        return 0;
    });
}

int deleted(const QStringList& args, QTextStream& out, QTextStream& err) {
    // Takes exactly the folder word.
    if (args.size() != 1) {
        err << "usage: piaoju-admin deleted PROGRAM_FOLDER\n";
        return 2;
    }
    return reporting(err, [&] {
        Tdbhouse house;
        openFolder(house, args[0]);
        out << "删除编号\t单据编号\t发票代码\t发票号码\t开票日期\t付款方\t合计金额\t删除人\t删除时"
               "间\t"
               "恢复人\t恢复时间\n";
        for (const forms::DeletedInvoice& d : forms::deletedInvoices(house)) {
            // An invalid restoredAt prints an empty cell, while deletedAt is formatted
            // unconditionally.
            out << d.auditIid << '\t' << d.invoiceIid << '\t' << d.code << '\t' << d.number << '\t'
                << d.date << '\t' << d.payer << '\t' << platform::numberText(d.total) << '\t'
                << d.deletedBy << '\t'
                << d.deletedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << '\t'
                << d.restoredBy << '\t'
                << (d.restoredAt.isValid()
                        ? d.restoredAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                        : QString())
                << '\n';
        }
        return 0;
    });
}

int undelete(const QStringList& args, QTextStream& out, QTextStream& err) {
    bool ok = args.size() == 2;
    // toLongLong runs only when the word count is right and clears ok on non-numeric text; "0" or
    // "-3" parse but are refused by audit <= 0.
    const qint64 audit = ok ? args[1].toLongLong(&ok) : 0;
    if (!ok || audit <= 0) {
        err << "usage: piaoju-admin undelete PROGRAM_FOLDER AUDIT_ID\n";
        return 2;
    }
    return reporting(err, [&] {
        Tdbhouse house;
        openFolder(house, args[0]);
        // The administrator() text is handed to undelete, which returns the iid printed alongside
        // the audit id.
        const qint64 iid = forms::undelete(house, audit, administrator());
        out << "已恢复删除记录 " << audit << " 的发票，单据编号 " << iid << '\n';
        return 0;
    });
}

} // namespace

// Each usage here starts with PROGRAM_FOLDER, which main reads to put a --folder value in front as
// the first word.
extern const AdminCommand kRollsCommand{"rolls", "PROGRAM_FOLDER [--from D] [--to D] [--code C]",
                                        rolls};
extern const AdminCommand kDeletedCommand{"deleted", "PROGRAM_FOLDER", deleted};
extern const AdminCommand kUndeleteCommand{"undelete", "PROGRAM_FOLDER AUDIT_ID", undelete};
