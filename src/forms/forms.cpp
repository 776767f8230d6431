/*
 * Implements the forms operations on invoice rolls, voids, the print log and the audit of deleted
 * invoices, all through Tdbhouse reads and executes of sql statements. Typed codes and numbers are
 * read with readNumber and refused before any transaction opens; numbers already stored are read
 * with storedNumber. Each operation that writes does its checks and writes inside one
 * inTransaction call, and refusals leave it by throwing FormsError. Which number comes next is
 * derived, not stored: followingNumber takes the highest number that an invoice or a void holds in
 * the roll. spoilAndRenumber and spoilNumber report "spoil:voided" to the fault hook between
 * recording the void and what follows.
 */
#include "forms/forms.h"

#include "forms/fault_points.h"

#include "data/invoice_record.h"
#include "data/statements.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <algorithm>
#include <optional>
#include <type_traits>

namespace forms {
namespace {

// Runs `body` as one transaction of the data module, run again from the start when other seats
// got in the way (Tdbhouse::transact), and gives what it returns.
template <class Body> auto inTransaction(Tdbhouse& house, Body body) -> decltype(body()) {
    using Result = decltype(body());
    // A void body is handed to transact as it is. Any other result goes through an optional, so
    // the result type needs no default constructor.
    if constexpr (std::is_void_v<Result>) {
        house.transact(body);
    } else {
        std::optional<Result> result;
        // If transact runs the body again, emplace replaces the earlier result, so the value from
        // the last run is the one returned.
        house.transact([&] { result.emplace(body()); });
        return std::move(*result);
    }
}

// now() writes this format and rollFrom, printEntries and deletedInvoices parse it, so the stored
// times round-trip through the same pattern.
constexpr auto kTimeFormat = "yyyy-MM-dd HH:mm:ss";

// A function-local static: the hook is empty until setFaultPoint assigns one.
std::function<void(const char*)>& faultPoint() {
    static std::function<void(const char*)> hook;
    return hook;
}

// With no hook set, reaching a point does nothing.
void reach(const char* point) {
    if (faultPoint())
        faultPoint()(point);
}

[[noreturn]] void refuse(const QString& message) {
    throw FormsError(message);
}

QString now() {
    return QDateTime::currentDateTime().toString(QLatin1String(kTimeFormat));
}

// What the clerk typed into `field`, read, or refused with the message that names the field.
FormNumber typed(const QString& text, NumberField field) {
    NumberReading reading = readNumber(text, field);
    if (!reading)
        refuse(reading.error);
    return *reading.number;
}

// The value of a roll's first number, for ordering: a roll whose bounds are no numbers first.
qint64 firstValue(const Roll& r) {
    // Bounds that are no numbers give -1. That is below any real value, because the values are
    // read from digits only.
    const auto bounds = rollBounds(r);
    return bounds ? bounds->first : -1;
}

QVariant textOrNull(const QString& text) {
    // An empty text binds as a null string variant rather than as "".
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

QString money(double amount) {
    // Two fixed decimals: 12.5 gives "12.50".
    return QString::number(amount, 'f', 2);
}

Roll rollFrom(const Tdbhouse::Rows& rows) {
    Roll r;
    r.iid = rows.value(QStringLiteral("iid")).toLongLong();
    r.code = rows.value(QStringLiteral("fpdm")).toString();
    r.first = rows.value(QStringLiteral("qshm")).toString();
    r.last = rows.value(QStringLiteral("zzhm")).toString();
    // A date that does not parse gives an invalid QDate, which rollName and addRoll both check
    // for.
    r.received = QDate::fromString(rows.value(QStringLiteral("lyrq")).toString(), Qt::ISODate);
    r.operatorName = rows.value(QStringLiteral("czy")).toString();
    r.closedFrom = rows.value(QStringLiteral("tqhm")).toString();
    r.closeReason = rows.value(QStringLiteral("tqyy")).toString();
    r.closedBy = rows.value(QStringLiteral("tqczy")).toString();
    r.closedAt = QDateTime::fromString(rows.value(QStringLiteral("tqsj")).toString(),
                                       QLatin1String(kTimeFormat));
    return r;
}

QString rollName(const Roll& r) {
    QString name = QStringLiteral("发票代码 %1，号码 %2 至 %3").arg(r.code, r.first, r.last);
    if (r.received.isValid())
        name += QStringLiteral("（%1 领用）").arg(r.received.toString(Qt::ISODate));
    return name;
}

// The statements' bindings for the numbers of a roll's range (as texts: code, width, between
// first and last).
Bindings rangeOf(const Roll& r) {
    // The width is the digit count of the roll's first number, for example 8 for "00000100".
    return {{QStringLiteral(":fpdm"), r.code},
            {QStringLiteral(":qshm"), r.first},
            {QStringLiteral(":zzhm"), r.last},
            {QStringLiteral(":width"), r.first.size()}};
}

// The highest number of the roll held by an invoice or a void; nullopt when none. What is
// stored there and is no number (a letter O, a full-width digit, saved before numbers were
// checked) does not count.
std::optional<qint64> highestUsed(Tdbhouse& house, const Roll& r, const RollBounds& bounds) {
    const Bindings bindings = rangeOf(r);
    // The count lambda reports whether the text is a number at all. Only a number inside the
    // roll's bounds can raise `highest`, and value_or seeds the first one found.
    std::optional<qint64> highest;
    const auto count = [&](const QString& text) {
        const auto n = storedNumber(text);
        if (n && bounds.holds(*n))
            highest = std::max(highest.value_or(n->value), n->value);
        return n.has_value();
    };
    const std::pair<sql::Statement, sql::Statement> tables[] = {
        {sql::kHighestInvoiceNumber, sql::kInvoiceNumbersOfRoll},
        {sql::kHighestVoidNumber, sql::kVoidNumbersOfRoll}};
    // Invoices are checked first, then voids. A table with no row in the range is skipped.
    for (const auto& [top, every] : tables) {
        QString text;
        {
            Tdbhouse::Rows rows = house.read(top, bindings);
            if (!rows.next())
                continue;
            text = rows.value(QStringLiteral("fphm")).toString();
        }
        // A numeric top ends the search of that table even when it lies outside the bounds. Only a
        // top that is no number leads to the full scan.
        if (count(text))
            continue;
        // A letter sorts above the digits: the highest text is no number, and the highest
        // number is found among all of the range's.
        Tdbhouse::Rows rows = house.read(every, bindings);
        while (rows.next())
            count(rows.value(QStringLiteral("fphm")).toString());
    }
    return highest;
}

// The number after the highest used, or the first; empty when the roll is used up, or when its
// bounds are no roll.
QString followingNumber(Tdbhouse& house, const Roll& r) {
    // Example: a roll from 00000100 to 00000199 with 00000150 as the highest used gives 00000151.
    // With 00000199 used, the roll is used up and the result is empty.
    const auto bounds = rollBounds(r);
    if (!bounds)
        return {};
    const auto highest = highestUsed(house, r, *bounds);
    if (!highest)
        return r.first;
    if (*highest >= bounds->last)
        return {};
    return FormNumber{*highest + 1, bounds->width}.text();
}

struct Invoice {
    qint64 iid = 0;
    QString code, number, date, payer;
    double total = 0;
};

// nullopt when no invoice has that iid.
std::optional<Invoice> invoice(Tdbhouse& house, qint64 iid) {
    Tdbhouse::Rows rows = house.read(sql::kInvoiceById, {{QStringLiteral(":iid"), iid}});
    if (!rows.next())
        return std::nullopt;
    return Invoice{iid,
                   rows.value(QStringLiteral("fpdm")).toString(),
                   rows.value(QStringLiteral("fphm")).toString(),
                   rows.value(QStringLiteral("kprq")).toString(),
                   rows.value(QStringLiteral("fkdw")).toString(),
                   rows.value(QStringLiteral("je")).toDouble()};
}

Invoice existingInvoice(Tdbhouse& house, qint64 iid) {
    const auto found = invoice(house, iid);
    if (!found)
        refuse(QStringLiteral("找不到这张发票（编号 %1），可能已被删除。").arg(iid));
    return *found;
}

void insertVoid(Tdbhouse& house, const QString& code, const QString& number, VoidKind kind,
                const QString& reason, const QString& operatorName, const QVariant& invoiceIid) {
    // `invoiceIid` is a null LongLong for voids that belong to no invoice, as in spoilNumber and
    // voidBlank.
    house.execute(sql::kInsertVoid, {{QStringLiteral(":fpdm"), textOrNull(code)},
                                     {QStringLiteral(":fphm"), textOrNull(number)},
                                     {QStringLiteral(":zflx"), static_cast<int>(kind)},
                                     {QStringLiteral(":yy"), reason},
                                     {QStringLiteral(":czy"), operatorName},
                                     {QStringLiteral(":zfsj"), now()},
                                     {QStringLiteral(":djiid"), invoiceIid}});
}

QString trimmedReason(const QString& reason) {
    const QString text = reason.trimmed();
    // A reason made only of blanks is refused like an empty one.
    if (text.isEmpty())
        refuse(QStringLiteral("请填写作废原因。"));
    return text;
}

// The next number of the roll for a form spoiled on it, or the refusal that says which roll to
// open.
NextNumber nextAfterSpoiled(Tdbhouse& house, const Roll& r) {
    // nextNumber also gives nullopt for a roll that is closed early. The message then points to
    // the oldest open roll of the same code, if nextRollToOpen finds one.
    const auto next = nextNumber(house, r.iid);
    if (next)
        return *next;
    QString message = QStringLiteral("%1 没有未用的号码了。").arg(rollName(r));
    if (const auto open = nextRollToOpen(house, r.code))
        message += QStringLiteral("\n请换上下一卷：%1，并选为本机的发票卷后再重新打印。")
                       .arg(rollName(*open));
    else
        message += QStringLiteral("\n请先在“发票领用”中登记新的一卷发票。");
    // refuse is [[noreturn]], so no return is needed after it.
    refuse(message);
}

std::optional<Roll> spoilRoll(Tdbhouse& house, const QString& code, const QString& number,
                              qint64 rollIid) {
    // A non-zero rollIid takes precedence over looking the number up. If that roll is not found,
    // the same refusal is given.
    const auto r = rollIid != 0 ? roll(house, rollIid) : rollOf(house, code, number);
    if (!r)
        refuse(QStringLiteral("发票代码 %1 号码 %2 不在任何已登记的发票卷中，无法自动取下一个号码。"
                              "请先在“发票领用”中登记这卷发票并选为本机的发票卷。")
                   .arg(code, number));
    return r;
}

// The key, code and number that find an invoice's prints.
Bindings printsOf(Tdbhouse& house, qint64 invoiceIid) {
    // For an invoice that is no longer there, code and number bind as NULL and only the key is
    // left to match.
    const auto inv = invoice(house, invoiceIid);
    return {{QStringLiteral(":djiid"), invoiceIid},
            {QStringLiteral(":fpdm"), textOrNull(inv ? inv->code : QString())},
            {QStringLiteral(":fphm"), textOrNull(inv ? inv->number : QString())}};
}

void voidInvoiceInside(Tdbhouse& house, const Invoice& inv, const QString& reason,
                       const QString& operatorName) {
    // Two separate checks: the invoice already has a void of its own, or another void (spoiled or
    // blank) already holds its code and number.
    if (isVoided(house, inv.iid))
        refuse(QStringLiteral("这张发票已经作废。"));
    // An invoice without code or number skips the second check, and insertVoid stores NULLs for
    // the missing fields.
    if (!inv.code.isEmpty() && !inv.number.isEmpty()) {
        Tdbhouse::Rows held =
            house.read(sql::kVoidHoldingNumber, {{QStringLiteral(":fpdm"), inv.code},
                                                 {QStringLiteral(":fphm"), inv.number}});
        if (held.next())
            refuse(QStringLiteral("发票代码 %1 号码 %2 已作废过（%3），不能再次作废。")
                       .arg(inv.code, inv.number,
                            voidKindText(static_cast<VoidKind>(
                                held.value(QStringLiteral("zflx")).toInt()))));
    }
    insertVoid(house, inv.code, inv.number, VoidKind::Invoice, reason, operatorName, inv.iid);
}

} // namespace

void setFaultPoint(std::function<void(const char*)> hook) {
    // Passing an empty function removes the hook.
    faultPoint() = std::move(hook);
}

std::vector<Roll> listRolls(Tdbhouse& house) {
    std::vector<Roll> rolls;
    Tdbhouse::Rows rows = house.read(sql::kRolls);
    while (rows.next())
        rolls.push_back(rollFrom(rows));
    return rolls;
}

std::optional<Roll> roll(Tdbhouse& house, qint64 rollIid) {
    Tdbhouse::Rows rows = house.read(sql::kRollById, {{QStringLiteral(":iid"), rollIid}});
    if (!rows.next())
        return std::nullopt;
    return rollFrom(rows);
}

qint64 addRoll(Tdbhouse& house, const Roll& r) {
    // All three fields are read before the transaction opens, so a typing mistake is refused
    // without touching the database. text() gives the normalised digits that are then stored.
    const QString code = typed(r.code, NumberField::Code).text();
    const FormNumber firstNumber = typed(r.first, NumberField::First);
    const FormNumber lastNumber = typed(r.last, NumberField::Last);
    const QString first = firstNumber.text();
    const QString last = lastNumber.text();
    // Example: "0100" and "199" differ in width and are refused, even though their values form a
    // valid range.
    if (firstNumber.width != lastNumber.width)
        refuse(QStringLiteral("起始号码和终止号码的位数不同（%1 位和 %2 位），请连同前面的 0 "
                              "一起填写。")
                   .arg(firstNumber.width)
                   .arg(lastNumber.width));
    if (firstNumber.value > lastNumber.value)
        refuse(QStringLiteral("起始号码 %1 大于终止号码 %2。").arg(first, last));
    // Example: first 100 and last 199 make 100 forms.
    if (lastNumber.value - firstNumber.value + 1 > kLargestRoll)
        refuse(
            QStringLiteral("一卷发票不能超过 %1 份，请检查起始号码和终止号码。").arg(kLargestRoll));
    return inTransaction(house, [&] {
        {
            // The overlap check runs in the same transaction as the insert, so both see the same
            // rolls of the code.
            Tdbhouse::Rows rows = house.read(sql::kRollsOfCode, {{QStringLiteral(":fpdm"), code}});
            while (rows.next()) {
                // A roll stored with bounds that are no numbers overlaps nothing it can say.
                const Roll other = rollFrom(rows);
                const auto bounds = rollBounds(other);
                // Two ranges overlap when each starts no later than the other ends. Example: an
                // existing 100–199 and a new 150–250 give 100 ≤ 250 and 150 ≤ 199, so the new roll
                // is refused. Only values are compared, not widths.
                if (bounds && bounds->first <= lastNumber.value &&
                    firstNumber.value <= bounds->last)
                    refuse(QStringLiteral("这卷发票的号码与已登记的一卷重叠：%1。")
                               .arg(rollName(other)));
            }
        }
        // An invalid received date falls back to today.
        const QDate received = r.received.isValid() ? r.received : QDate::currentDate();
        const qint64 iid = house
                               .execute(sql::kInsertRoll,
                                        {{QStringLiteral(":fpdm"), code},
                                         {QStringLiteral(":qshm"), first},
                                         {QStringLiteral(":zzhm"), last},
                                         {QStringLiteral(":lyrq"), received.toString(Qt::ISODate)},
                                         {QStringLiteral(":czy"), r.operatorName}})
                               .lastInsertId()
                               .toLongLong();
        return iid;
    });
}

QString closeRoll(Tdbhouse& house, qint64 rollIid, const QString& reason,
                  const QString& operatorName) {
    const QString why = reason.trimmed();
    if (why.isEmpty())
        refuse(QStringLiteral("请填写提前结束的原因。"));
    // The roll is read again inside the transaction, so its closed state and next number are
    // current when the close is written.
    return inTransaction(house, [&] {
        const auto r = roll(house, rollIid);
        if (!r)
            refuse(QStringLiteral("找不到这卷发票，可能已被删除。"));
        if (!r->closedFrom.isEmpty())
            refuse(QStringLiteral("这卷发票已于 %1 提前结束。")
                       .arg(r->closedAt.toString(QLatin1String(kTimeFormat))));
        // Example: with 150 the highest used in 100–199, the roll is closed from 151. numberHolder
        // then treats 151 and above as voided blanks.
        const QString from = followingNumber(house, *r);
        if (from.isEmpty())
            refuse(QStringLiteral("这卷发票已经用完，不需要提前结束。"));
        house.execute(sql::kCloseRoll, {{QStringLiteral(":tqhm"), from},
                                        {QStringLiteral(":tqyy"), why},
                                        {QStringLiteral(":tqczy"), operatorName},
                                        {QStringLiteral(":tqsj"), now()},
                                        {QStringLiteral(":iid"), rollIid}});
        return from;
    });
}

std::optional<NextNumber> nextNumber(Tdbhouse& house, qint64 rollIid) {
    const auto r = roll(house, rollIid);
    // A roll closed early offers no next number, even when numbers remain unused in it.
    if (!r || !r->closedFrom.isEmpty())
        return std::nullopt;
    const QString next = followingNumber(house, *r);
    if (next.isEmpty())
        return std::nullopt;
    return NextNumber{r->code, next, r->iid};
}

std::optional<Roll> nextRollToOpen(Tdbhouse& house, const QString& code) {
    std::vector<Roll> rolls = listRolls(house);
    // A stable sort by received date, then by code text, then by the value of the first number, so
    // the oldest roll is tried first.
    std::ranges::stable_sort(rolls, [](const Roll& a, const Roll& b) {
        if (a.received != b.received)
            return a.received < b.received;
        if (a.code != b.code)
            return a.code < b.code;
        return firstValue(a) < firstValue(b);
    });
    for (const Roll& r : rolls) {
        // An empty code accepts rolls of any code. followingNumber queries each candidate in turn
        // until one still has a free number.
        if ((code.isEmpty() || r.code == code) && r.closedFrom.isEmpty() &&
            !followingNumber(house, r).isEmpty())
            return r;
    }
    return std::nullopt;
}

std::optional<Holder> numberHolder(Tdbhouse& house, const QString& code, const QString& number,
                                   qint64 exceptInvoiceIid) {
    // An empty code or number is held by nothing.
    if (code.isEmpty() || number.isEmpty())
        return std::nullopt;
    Holder holder;
    holder.code = code;
    holder.number = number;
    {
        Tdbhouse::Rows rows =
            house.read(sql::kInvoiceHoldingNumber, {{QStringLiteral(":fpdm"), code},
                                                    {QStringLiteral(":fphm"), number},
                                                    {QStringLiteral(":iid"), exceptInvoiceIid}});
        // An invoice other than `exceptInvoiceIid` that holds the number fills in the holder, but
        // a void found next is still reported.
        if (rows.next()) {
            holder.invoiceIid = rows.value(QStringLiteral("iid")).toLongLong();
            holder.date = rows.value(QStringLiteral("kprq")).toString();
            holder.payer = rows.value(QStringLiteral("fkdw")).toString();
            holder.total = rows.value(QStringLiteral("je")).toDouble();
        }
    }
    {
        Tdbhouse::Rows rows =
            house.read(sql::kVoidHoldingNumber,
                       {{QStringLiteral(":fpdm"), code}, {QStringLiteral(":fphm"), number}});
        if (rows.next()) {
            const auto kind = static_cast<VoidKind>(rows.value(QStringLiteral("zflx")).toInt());
            const qint64 voided = rows.value(QStringLiteral("djiid")).toLongLong();
            // The invoice being saved, voided itself, holds its own number.
            if (!(kind == VoidKind::Invoice && voided == exceptInvoiceIid &&
                  holder.invoiceIid == 0)) {
                holder.isVoid = true;
                holder.voidKind = voidKindText(kind);
                holder.reason = rows.value(QStringLiteral("yy")).toString();
                // The invoice's date is kept when there is one. Otherwise the void's date is used:
                // the first 10 characters of kTimeFormat, for example 2024-05-01.
                if (holder.invoiceIid == 0)
                    holder.date = rows.value(QStringLiteral("zfsj")).toString().left(10);
                return holder;
            }
        }
    }
    if (holder.invoiceIid != 0)
        return holder;
    // A number of a roll closed early is voided as a blank form.
    const auto r = rollOf(house, code, number);
    const auto closedFrom = r ? storedNumber(r->closedFrom) : std::nullopt;
    // Only the values are compared, so the closed-from number covers every later number of the
    // roll.
    if (closedFrom && storedNumber(number)->value >= closedFrom->value) {
        holder.isVoid = true;
        holder.voidKind = QStringLiteral("提前结束（空白作废）");
        holder.reason = r->closeReason;
        holder.date = r->closedAt.date().toString(Qt::ISODate);
        return holder;
    }
    return std::nullopt;
}

std::optional<Roll> rollOf(Tdbhouse& house, const QString& code, const QString& number) {
    // The number must already be plain stored digits. The width binding takes its digit count.
    if (code.isEmpty() || !storedNumber(number))
        return std::nullopt;
    Tdbhouse::Rows rows =
        house.read(sql::kRollOfNumber, {{QStringLiteral(":fpdm"), code},
                                        {QStringLiteral(":fphm"), number},
                                        {QStringLiteral(":width"), number.size()}});
    if (!rows.next())
        return std::nullopt;
    Roll r = rollFrom(rows);
    // Both texts have the same width here, so text order is numeric order: "0200" > "0199".
    if (number > r.last)
        return std::nullopt;
    return r;
}

QString duplicateMessage(const Holder& holder, const std::optional<NextNumber>& offer) {
    QString text;
    const QString which = QStringLiteral("发票代码 %1 号码 %2").arg(holder.code, holder.number);
    if (holder.invoiceIid != 0) {
        // An invoice holder that also has a void is described as a voided invoice.
        text = QStringLiteral("%1 已被%2发票使用：开票日期 %3，付款方 %4，合计金额 %5 元。")
                   .arg(which,
                        holder.isVoid ? QStringLiteral("一张已作废的") : QStringLiteral("另一张"),
                        holder.date.isEmpty() ? QStringLiteral("（无）") : holder.date,
                        holder.payer.isEmpty() ? QStringLiteral("（无）") : holder.payer,
                        money(holder.total));
    } else {
        text = QStringLiteral("%1 已作废（%2").arg(which, holder.voidKind);
        if (!holder.date.isEmpty())
            text += QStringLiteral("，%1").arg(holder.date);
        if (!holder.reason.isEmpty())
            text += QStringLiteral("，原因：%1").arg(holder.reason);
        text += QStringLiteral("），不能再用。");
    }
    // Both branches add a second line that starts with a newline. Callers that want only the first
    // line cut it at that newline.
    if (offer)
        text += QStringLiteral("\n下一个未用的号码是 %1（发票代码 %2）。")
                    .arg(offer->number, offer->code);
    else
        text += QStringLiteral("\n本机的发票卷没有未用的号码了，请在“发票领用”中换上下一卷。");
    return text;
}

QString outsideRollsMessage(const QString& code, const QString& number) {
    return QStringLiteral("发票代码 %1 号码 %2 不在任何已登记的发票卷中。\n"
                          "如果这卷发票还没有登记，请在“发票领用”中登记。")
        .arg(code, number);
}

qint64 logPrint(Tdbhouse& house, const PrintLogEntry& entry) {
    // An invalid time is logged as the current time. The returned log iid is what setPrintOutcome
    // takes later.
    const QDateTime time = entry.time.isValid() ? entry.time : QDateTime::currentDateTime();
    return house
        .execute(sql::kInsertPrintLog,
                 {{QStringLiteral(":djiid"), entry.invoiceIid},
                  {QStringLiteral(":fpdm"), entry.code},
                  {QStringLiteral(":fphm"), entry.number},
                  {QStringLiteral(":dyj"), entry.printer},
                  {QStringLiteral(":fs"), entry.copies},
                  {QStringLiteral(":czy"), entry.operatorName},
                  {QStringLiteral(":dysj"), time.toString(QLatin1String(kTimeFormat))},
                  {QStringLiteral(":zyh"), entry.cupsJobId},
                  {QStringLiteral(":mbjy"), entry.templateChecksum},
                  {QStringLiteral(":zt"), static_cast<int>(entry.outcome)}})
        .lastInsertId()
        .toLongLong();
}

void setPrintOutcome(Tdbhouse& house, qint64 logIid, JobOutcome outcome) {
    house.execute(sql::kSetPrintOutcome, {{QStringLiteral(":zt"), static_cast<int>(outcome)},
                                          {QStringLiteral(":iid"), logIid}});
}

namespace {

std::vector<PrintLogEntry> printEntries(Tdbhouse::Rows rows) {
    std::vector<PrintLogEntry> entries;
    while (rows.next()) {
        PrintLogEntry e;
        e.iid = rows.value(QStringLiteral("iid")).toLongLong();
        e.invoiceIid = rows.value(QStringLiteral("djiid")).toLongLong();
        e.code = rows.value(QStringLiteral("fpdm")).toString();
        e.number = rows.value(QStringLiteral("fphm")).toString();
        e.printer = rows.value(QStringLiteral("dyj")).toString();
        e.copies = rows.value(QStringLiteral("fs")).toInt();
        e.operatorName = rows.value(QStringLiteral("czy")).toString();
        e.time = QDateTime::fromString(rows.value(QStringLiteral("dysj")).toString(),
                                       QLatin1String(kTimeFormat));
        e.cupsJobId = rows.value(QStringLiteral("zyh")).toInt();
        e.templateChecksum = rows.value(QStringLiteral("mbjy")).toString();
        const int outcome = rows.value(QStringLiteral("zt")).toInt();
        // Any stored value outside the range from 0 to Unknown reads as Unknown.
        e.outcome = outcome >= 0 && outcome <= static_cast<int>(JobOutcome::Unknown)
                        ? static_cast<JobOutcome>(outcome)
                        : JobOutcome::Unknown;
        entries.push_back(e);
    }
    return entries;
}

} // namespace

std::vector<PrintLogEntry> printLog(Tdbhouse& house, qint64 invoiceIid) {
    // printsOf binds the invoice key together with its code and number.
    return printEntries(house.read(sql::kPrintLogOfInvoice, printsOf(house, invoiceIid)));
}

QString templateChecksum(const QByteArray& templateBytes) {
    // The SHA-256 digest as 64 lowercase hexadecimal characters.
    return QString::fromLatin1(
        QCryptographicHash::hash(templateBytes, QCryptographicHash::Sha256).toHex());
}

std::vector<PrintLogEntry> pendingPrints(Tdbhouse& house) {
    return printEntries(house.read(
        sql::kPrintsWithOutcome, {{QStringLiteral(":zt"), static_cast<int>(JobOutcome::Pending)}}));
}

QString outcomeText(JobOutcome outcome) {
    switch (outcome) {
    case JobOutcome::Pending:
        return QStringLiteral("等待中");
    case JobOutcome::Completed:
        return QStringLiteral("已完成");
    case JobOutcome::Aborted:
        return QStringLiteral("已中止");
    case JobOutcome::Cancelled:
        return QStringLiteral("已取消");
    case JobOutcome::Unknown:
        break;
    }
    return QStringLiteral("未知");
}

bool outcomeFailed(JobOutcome outcome) {
    // Pending, Completed and Unknown do not count as failures.
    return outcome == JobOutcome::Aborted || outcome == JobOutcome::Cancelled;
}

QString voidKindText(VoidKind kind) {
    switch (kind) {
    case VoidKind::Invoice:
        return QStringLiteral("作废");
    case VoidKind::Spoiled:
        return QStringLiteral("打印作废");
    case VoidKind::Blank:
        return QStringLiteral("空白作废");
    }
    return QStringLiteral("作废");
}

NextNumber spoilAndRenumber(Tdbhouse& house, qint64 invoiceIid, const QString& reason,
                            const QString& operatorName, qint64 rollIid) {
    // A blank reason becomes a default reason, unlike voidInvoice and voidBlank, which refuse a
    // blank reason.
    const QString why = reason.trimmed().isEmpty() ? QStringLiteral("打印错误") : reason.trimmed();
    return inTransaction(house, [&] {
        // Every check and write below shares one transaction. The fault point between the void and
        // the renumbering lets a test stop the process there and find either both done or neither.
        const Invoice inv = existingInvoice(house, invoiceIid);
        if (inv.code.isEmpty() || inv.number.isEmpty())
            refuse(QStringLiteral("这张发票没有发票代码或号码，无法记录打印作废。"));
        if (isVoided(house, invoiceIid))
            refuse(QStringLiteral("这张发票已经作废，不能再重新取号。"));
        const auto r = spoilRoll(house, inv.code, inv.number, rollIid);
        {
            // A void of any kind that already holds the number refuses the spoil.
            Tdbhouse::Rows held =
                house.read(sql::kVoidHoldingNumber, {{QStringLiteral(":fpdm"), inv.code},
                                                     {QStringLiteral(":fphm"), inv.number}});
            if (held.next())
                refuse(QStringLiteral("发票代码 %1 号码 %2 已作废过，请先为这张发票换一个号码。")
                           .arg(inv.code, inv.number));
        }
        insertVoid(house, inv.code, inv.number, VoidKind::Spoiled, why, operatorName, invoiceIid);
        reach("spoil:voided");
        const NextNumber next = nextAfterSpoiled(house, *r);
        // The code is bound to :jdph as well as to :fpdm.
        house.execute(sql::kRenumberInvoice, {{QStringLiteral(":jdph"), next.code},
                                              {QStringLiteral(":fpdm"), next.code},
                                              {QStringLiteral(":fphm"), next.number},
                                              {QStringLiteral(":fphmr"), next.number},
                                              {QStringLiteral(":iid"), invoiceIid}});
        return next;
    });
}

NextNumber spoilNumber(Tdbhouse& house, const QString& code, const QString& number,
                       const QString& reason, const QString& operatorName, qint64 rollIid) {
    const QString why = reason.trimmed().isEmpty() ? QStringLiteral("打印错误") : reason.trimmed();
    const QString c = typed(code, NumberField::Code).text();
    const QString n = typed(number, NumberField::Number).text();
    return inTransaction(house, [&] {
        // Only the first line of the duplicate message is kept, so no next number is offered.
        if (const auto holder = numberHolder(house, c, n))
            refuse(duplicateMessage(*holder, std::nullopt).section(u'\n', 0, 0));
        // Unlike spoilAndRenumber, no invoice is renumbered here. The next number is only returned
        // to the caller.
        const auto r = spoilRoll(house, c, n, rollIid);
        insertVoid(house, c, n, VoidKind::Spoiled, why, operatorName,
                   QVariant(QMetaType(QMetaType::LongLong)));
        reach("spoil:voided");
        const NextNumber next = nextAfterSpoiled(house, *r);
        return next;
    });
}

void voidInvoice(Tdbhouse& house, qint64 invoiceIid, const QString& reason,
                 const QString& operatorName) {
    // A blank reason is refused before the transaction opens.
    const QString why = trimmedReason(reason);
    inTransaction(house, [&] {
        voidInvoiceInside(house, existingInvoice(house, invoiceIid), why, operatorName);
    });
}

void voidBlank(Tdbhouse& house, const QString& code, const QString& number, const QString& reason,
               const QString& operatorName) {
    const QString why = trimmedReason(reason);
    const QString c = typed(code, NumberField::Code).text();
    const QString n = typed(number, NumberField::Number).text();
    // Any holder refuses the blank void, whether an invoice, a void, or a roll closed early past
    // this number.
    inTransaction(house, [&] {
        if (const auto holder = numberHolder(house, c, n)) {
            QString message = duplicateMessage(*holder, std::nullopt);
            // duplicateMessage always contains a newline, so indexOf finds it and the offer line
            // is dropped.
            message = message.left(message.indexOf(u'\n'));
            refuse(message + QStringLiteral("\n空白发票作废只用于没有开出发票的号码。"));
        }
        insertVoid(house, c, n, VoidKind::Blank, why, operatorName,
                   QVariant(QMetaType(QMetaType::LongLong)));
    });
}

bool isVoided(Tdbhouse& house, qint64 invoiceIid) {
    // Only voids of the Invoice kind are asked for, so a spoiled void recorded for this invoice
    // does not make it voided.
    Tdbhouse::Rows rows = house.read(
        sql::kVoidsOfInvoice, {{QStringLiteral(":djiid"), invoiceIid},
                               {QStringLiteral(":zflx"), static_cast<int>(VoidKind::Invoice)}});
    return rows.next();
}

bool wasPrinted(Tdbhouse& house, qint64 invoiceIid) {
    return house.count(sql::kCountPrintsOfInvoice, printsOf(house, invoiceIid)) > 0;
}

qint64 deleteInvoiceAudited(Tdbhouse& house, qint64 invoiceIid, const QString& operatorName,
                            const QString& voidReason) {
    return inTransaction(house, [&] {
        const Invoice inv = existingInvoice(house, invoiceIid);
        // With a void reason, the invoice is voided first in the same transaction, unless it is
        // already voided, so a voided invoice keeps its void record after deletion.
        if (!voidReason.trimmed().isEmpty() && !isVoided(house, invoiceIid))
            voidInvoiceInside(house, inv, voidReason.trimmed(), operatorName);
        // The audit row is written while the invoice with this iid still exists, before the
        // delete. Its iid is what undelete takes.
        const qint64 audit =
            house
                .execute(sql::kInsertDeletedInvoice, {{QStringLiteral(":sczy"), operatorName},
                                                      {QStringLiteral(":scsj"), now()},
                                                      {QStringLiteral(":iid"), invoiceIid}})
                .lastInsertId()
                .toLongLong();
        house.execute(sql::kDeleteInvoice, {{QStringLiteral(":iid"), invoiceIid}});
        return audit;
    });
}

qint64 undelete(Tdbhouse& house, qint64 auditIid, const QString& operatorName) {
    return inTransaction(house, [&] {
        Bindings values;
        qint64 oldIid = 0;
        QString code, number;
        {
            Tdbhouse::Rows rows =
                house.read(sql::kDeletedInvoiceById, {{QStringLiteral(":iid"), auditIid}});
            if (!rows.next())
                refuse(QStringLiteral("没有编号为 %1 的删除记录。").arg(auditIid));
            // A set restore time means this audit row was already used to restore the invoice.
            if (!rows.value(QStringLiteral("hfsj")).isNull())
                refuse(QStringLiteral("删除记录 %1 的发票已于 %2 由 %3 恢复。")
                           .arg(auditIid)
                           .arg(rows.value(QStringLiteral("hfsj")).toString(),
                                rows.value(QStringLiteral("hfczy")).toString()));
            oldIid = rows.value(QStringLiteral("yiid")).toLongLong();
            code = rows.value(QStringLiteral("fpdm")).toString();
            number = rows.value(QStringLiteral("fphm")).toString();
            // Each column in kInvoiceRecord becomes a binding named ":" plus the column name, with
            // the value saved in the audit row.
            for (const data::InvoiceColumn& column : data::kInvoiceRecord) {
                const QString name = QString::fromLatin1(
                    column.name.data(), static_cast<qsizetype>(column.name.size()));
                values.emplace_back(QLatin1Char(':') + name, rows.value(name));
            }
        }
        if (const auto holder = numberHolder(house, code, number, oldIid)) {
            // Voided before it was deleted, the invoice comes back voided, holding its number.
            refuse(duplicateMessage(*holder, std::nullopt).section(u'\n', 0, 0) +
                   QStringLiteral("\n这张发票不能恢复。"));
        }
        const qint64 inserted =
            house.execute(sql::kInsertInvoice, values).lastInsertId().toLongLong();
        qint64 restored = inserted;
        // When the old key is free again, the restored row moves back to it. Otherwise it keeps
        // the new key. Example: deleted as 42 with 42 still free, it comes back as 42.
        if (oldIid > 0 &&
            house.count(sql::kCountInvoicesById, {{QStringLiteral(":iid"), oldIid}}) == 0) {
            house.execute(sql::kMoveInvoiceKey,
                          {{QStringLiteral(":yiid"), oldIid}, {QStringLiteral(":iid"), inserted}});
            restored = oldIid;
        }
        // The audit row is marked restored in the same transaction, so a second undelete of it is
        // refused.
        house.execute(sql::kMarkRestored, {{QStringLiteral(":hfczy"), operatorName},
                                           {QStringLiteral(":hfsj"), now()},
                                           {QStringLiteral(":iid"), auditIid}});
        return restored;
    });
}

std::vector<DeletedInvoice> deletedInvoices(Tdbhouse& house) {
    std::vector<DeletedInvoice> list;
    Tdbhouse::Rows rows = house.read(sql::kDeletedInvoices);
    while (rows.next()) {
        DeletedInvoice d;
        d.auditIid = rows.value(QStringLiteral("iid")).toLongLong();
        d.invoiceIid = rows.value(QStringLiteral("yiid")).toLongLong();
        d.code = rows.value(QStringLiteral("fpdm")).toString();
        d.number = rows.value(QStringLiteral("fphm")).toString();
        d.date = rows.value(QStringLiteral("kprq")).toString();
        d.payer = rows.value(QStringLiteral("fkdw")).toString();
        d.total = rows.value(QStringLiteral("je")).toDouble();
        d.deletedBy = rows.value(QStringLiteral("sczy")).toString();
        d.deletedAt = QDateTime::fromString(rows.value(QStringLiteral("scsj")).toString(),
                                            QLatin1String(kTimeFormat));
        d.restoredBy = rows.value(QStringLiteral("hfczy")).toString();
        // hfsj is NULL for an invoice not yet restored, which gives an invalid restoredAt.
        d.restoredAt = QDateTime::fromString(rows.value(QStringLiteral("hfsj")).toString(),
                                             QLatin1String(kTimeFormat));
        list.push_back(d);
    }
    return list;
}

std::vector<RollUsage> rollReport(Tdbhouse& house, QDate from, QDate to, const QString& code) {
    std::vector<RollUsage> report;
    for (const Roll& r : listRolls(house)) {
        // Rolls of another code and rolls received after `to` are skipped. `from` is not applied
        // here but passed on to rollUsage.
        if ((!code.isEmpty() && r.code != code) || (to.isValid() && r.received > to))
            continue;
        std::vector<UsedNumber> used;
        const Bindings bindings = rangeOf(r);
        {
            Tdbhouse::Rows rows = house.read(sql::kVoidNumbersOfRoll, bindings);
            while (rows.next()) {
                const auto kind = static_cast<VoidKind>(rows.value(QStringLiteral("zflx")).toInt());
                // Spoiled voids count as Spoiled, and voids of every other kind count as Voided.
                used.push_back({rows.value(QStringLiteral("fphm")).toString(),
                                rows.value(QStringLiteral("zfsj")).toString(),
                                kind == VoidKind::Spoiled ? UsedNumber::Use::Spoiled
                                                          : UsedNumber::Use::Voided});
            }
        }
        {
            Tdbhouse::Rows rows = house.read(sql::kInvoiceNumbersOfRoll, bindings);
            while (rows.next())
                used.push_back({rows.value(QStringLiteral("fphm")).toString(),
                                rows.value(QStringLiteral("kprq")).toString(),
                                UsedNumber::Use::Printed});
        }
        report.push_back(rollUsage(r, used, from, to));
    }
    return report;
}

} // namespace forms
