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
    if constexpr (std::is_void_v<Result>) {
        house.transact(body);
    } else {
        std::optional<Result> result;
        house.transact([&] { result.emplace(body()); });
        return std::move(*result);
    }
}

// The longest number kept: 18 digits still add up in a qint64.
constexpr int kLongestNumber = 18;
// A roll larger than this is a typing mistake; the roll report keeps one byte per number.
constexpr long long kLargestRoll = 1'000'000;

constexpr auto kTimeFormat = "yyyy-MM-dd HH:mm:ss";

std::function<void(const char*)>& faultPoint() {
    static std::function<void(const char*)> hook;
    return hook;
}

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

bool isNumber(const QString& text) {
    if (text.isEmpty() || text.size() > kLongestNumber)
        return false;
    return std::ranges::all_of(text, [](QChar c) { return c >= u'0' && c <= u'9'; });
}

qint64 valueOf(const QString& number) {
    return number.toLongLong();
}

// The number `n` written with `width` digits.
QString numberText(qint64 n, qsizetype width) {
    return QString::number(n).rightJustified(width, u'0');
}

QVariant textOrNull(const QString& text) {
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

QString money(double amount) {
    return QString::number(amount, 'f', 2);
}

Roll rollFrom(const Tdbhouse::Rows& rows) {
    Roll r;
    r.iid = rows.value(QStringLiteral("iid")).toLongLong();
    r.code = rows.value(QStringLiteral("fpdm")).toString();
    r.first = rows.value(QStringLiteral("qshm")).toString();
    r.last = rows.value(QStringLiteral("zzhm")).toString();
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

// The highest number of the roll's range held by an invoice or a void; empty when none.
QString highestUsed(Tdbhouse& house, const Roll& r) {
    const Bindings bindings{{QStringLiteral(":fpdm"), r.code},
                            {QStringLiteral(":qshm"), r.first},
                            {QStringLiteral(":zzhm"), r.last},
                            {QStringLiteral(":width"), r.first.size()}};
    QString highest;
    for (sql::Statement statement :
         {sql::Statement(sql::kHighestInvoiceNumber), sql::Statement(sql::kHighestVoidNumber)}) {
        Tdbhouse::Rows rows = house.read(statement, bindings);
        if (rows.next())
            highest = std::max(highest, rows.value(QStringLiteral("fphm")).toString());
    }
    return highest;
}

// The number after the highest used, or the first; empty when the roll is used up.
QString followingNumber(Tdbhouse& house, const Roll& r) {
    const QString highest = highestUsed(house, r);
    if (highest.isEmpty())
        return r.first;
    if (highest >= r.last)
        return {};
    return numberText(valueOf(highest) + 1, r.first.size());
}

struct Invoice {
    qint64 iid = 0;
    QString code, number, date, payer;
    double total = 0;
};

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
    if (text.isEmpty())
        refuse(QStringLiteral("请填写作废原因。"));
    return text;
}

// The next number of the roll for a form spoiled on it, or the refusal that says which roll to
// open.
NextNumber nextAfterSpoiled(Tdbhouse& house, const Roll& r) {
    const auto next = nextNumber(house, r.iid);
    if (next)
        return *next;
    QString message = QStringLiteral("%1 没有未用的号码了。").arg(rollName(r));
    if (const auto open = nextRollToOpen(house, r.code))
        message += QStringLiteral("\n请换上下一卷：%1，并选为本机的发票卷后再重新打印。")
                       .arg(rollName(*open));
    else
        message += QStringLiteral("\n请先在“发票领用”中登记新的一卷发票。");
    refuse(message);
}

std::optional<Roll> spoilRoll(Tdbhouse& house, const QString& code, const QString& number,
                              qint64 rollIid) {
    const auto r = rollIid != 0 ? roll(house, rollIid) : rollOf(house, code, number);
    if (!r)
        refuse(QStringLiteral("发票代码 %1 号码 %2 不在任何已登记的发票卷中，无法自动取下一个号码。"
                              "请先在“发票领用”中登记这卷发票并选为本机的发票卷。")
                   .arg(code, number));
    return r;
}

// The key, code and number that find an invoice's prints.
Bindings printsOf(Tdbhouse& house, qint64 invoiceIid) {
    const auto inv = invoice(house, invoiceIid);
    return {{QStringLiteral(":djiid"), invoiceIid},
            {QStringLiteral(":fpdm"), textOrNull(inv ? inv->code : QString())},
            {QStringLiteral(":fphm"), textOrNull(inv ? inv->number : QString())}};
}

void voidInvoiceInside(Tdbhouse& house, const Invoice& inv, const QString& reason,
                       const QString& operatorName) {
    if (isVoided(house, inv.iid))
        refuse(QStringLiteral("这张发票已经作废。"));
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
    faultPoint() = std::move(hook);
}

long long Roll::size() const {
    return last.toLongLong() - first.toLongLong() + 1;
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
    const QString code = r.code.trimmed();
    const QString first = r.first.trimmed();
    const QString last = r.last.trimmed();
    if (code.isEmpty())
        refuse(QStringLiteral("请填写发票代码。"));
    if (!isNumber(first) || !isNumber(last))
        refuse(QStringLiteral("起始号码和终止号码只能是数字（最多 %1 位）。").arg(kLongestNumber));
    if (first.size() != last.size())
        refuse(QStringLiteral("起始号码和终止号码的位数不同（%1 位和 %2 位），请连同前面的 0 "
                              "一起填写。")
                   .arg(first.size())
                   .arg(last.size()));
    if (valueOf(first) > valueOf(last))
        refuse(QStringLiteral("起始号码 %1 大于终止号码 %2。").arg(first, last));
    if (valueOf(last) - valueOf(first) + 1 > kLargestRoll)
        refuse(
            QStringLiteral("一卷发票不能超过 %1 份，请检查起始号码和终止号码。").arg(kLargestRoll));
    return inTransaction(house, [&] {
        {
            Tdbhouse::Rows rows = house.read(sql::kRollsOfCode, {{QStringLiteral(":fpdm"), code}});
            while (rows.next()) {
                const Roll other = rollFrom(rows);
                if (valueOf(other.first) <= valueOf(last) && valueOf(first) <= valueOf(other.last))
                    refuse(QStringLiteral("这卷发票的号码与已登记的一卷重叠：%1。")
                               .arg(rollName(other)));
            }
        }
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
    return inTransaction(house, [&] {
        const auto r = roll(house, rollIid);
        if (!r)
            refuse(QStringLiteral("找不到这卷发票，可能已被删除。"));
        if (!r->closedFrom.isEmpty())
            refuse(QStringLiteral("这卷发票已于 %1 提前结束。")
                       .arg(r->closedAt.toString(QLatin1String(kTimeFormat))));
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
    if (!r || !r->closedFrom.isEmpty())
        return std::nullopt;
    const QString next = followingNumber(house, *r);
    if (next.isEmpty())
        return std::nullopt;
    return NextNumber{r->code, next, r->iid};
}

std::optional<Roll> nextRollToOpen(Tdbhouse& house, const QString& code) {
    std::vector<Roll> rolls = listRolls(house);
    std::ranges::stable_sort(rolls, [](const Roll& a, const Roll& b) {
        if (a.received != b.received)
            return a.received < b.received;
        if (a.code != b.code)
            return a.code < b.code;
        return valueOf(a.first) < valueOf(b.first);
    });
    for (const Roll& r : rolls) {
        if ((code.isEmpty() || r.code == code) && r.closedFrom.isEmpty() &&
            !followingNumber(house, r).isEmpty())
            return r;
    }
    return std::nullopt;
}

std::optional<Holder> numberHolder(Tdbhouse& house, const QString& code, const QString& number,
                                   qint64 exceptInvoiceIid) {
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
                if (holder.invoiceIid == 0)
                    holder.date = rows.value(QStringLiteral("zfsj")).toString().left(10);
                return holder;
            }
        }
    }
    if (holder.invoiceIid != 0)
        return holder;
    // A number of a roll closed early is voided as a blank form.
    if (const auto r = rollOf(house, code, number);
        r && !r->closedFrom.isEmpty() && valueOf(number) >= valueOf(r->closedFrom)) {
        holder.isVoid = true;
        holder.voidKind = QStringLiteral("提前结束（空白作废）");
        holder.reason = r->closeReason;
        holder.date = r->closedAt.date().toString(Qt::ISODate);
        return holder;
    }
    return std::nullopt;
}

std::optional<Roll> rollOf(Tdbhouse& house, const QString& code, const QString& number) {
    if (code.isEmpty() || !isNumber(number))
        return std::nullopt;
    Tdbhouse::Rows rows =
        house.read(sql::kRollOfNumber, {{QStringLiteral(":fpdm"), code},
                                        {QStringLiteral(":fphm"), number},
                                        {QStringLiteral(":width"), number.size()}});
    if (!rows.next())
        return std::nullopt;
    Roll r = rollFrom(rows);
    if (number > r.last)
        return std::nullopt;
    return r;
}

QString duplicateMessage(const Holder& holder, const std::optional<NextNumber>& offer) {
    QString text;
    const QString which = QStringLiteral("发票代码 %1 号码 %2").arg(holder.code, holder.number);
    if (holder.invoiceIid != 0) {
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
        e.outcome = outcome >= 0 && outcome <= static_cast<int>(JobOutcome::Unknown)
                        ? static_cast<JobOutcome>(outcome)
                        : JobOutcome::Unknown;
        entries.push_back(e);
    }
    return entries;
}

} // namespace

std::vector<PrintLogEntry> printLog(Tdbhouse& house, qint64 invoiceIid) {
    return printEntries(house.read(sql::kPrintLogOfInvoice, printsOf(house, invoiceIid)));
}

QString templateChecksum(const QByteArray& templateBytes) {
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
    const QString why = reason.trimmed().isEmpty() ? QStringLiteral("打印错误") : reason.trimmed();
    return inTransaction(house, [&] {
        const Invoice inv = existingInvoice(house, invoiceIid);
        if (inv.code.isEmpty() || inv.number.isEmpty())
            refuse(QStringLiteral("这张发票没有发票代码或号码，无法记录打印作废。"));
        if (isVoided(house, invoiceIid))
            refuse(QStringLiteral("这张发票已经作废，不能再重新取号。"));
        const auto r = spoilRoll(house, inv.code, inv.number, rollIid);
        {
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
    const QString c = code.trimmed();
    const QString n = number.trimmed();
    if (c.isEmpty() || !isNumber(n))
        refuse(QStringLiteral("发票代码或号码不完整，无法记录打印作废。"));
    return inTransaction(house, [&] {
        if (const auto holder = numberHolder(house, c, n))
            refuse(duplicateMessage(*holder, std::nullopt).section(u'\n', 0, 0));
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
    const QString why = trimmedReason(reason);
    inTransaction(house, [&] {
        voidInvoiceInside(house, existingInvoice(house, invoiceIid), why, operatorName);
    });
}

void voidBlank(Tdbhouse& house, const QString& code, const QString& number, const QString& reason,
               const QString& operatorName) {
    const QString why = trimmedReason(reason);
    const QString c = code.trimmed();
    const QString n = number.trimmed();
    if (c.isEmpty())
        refuse(QStringLiteral("请填写发票代码。"));
    if (!isNumber(n))
        refuse(QStringLiteral("发票号码只能是数字（最多 %1 位）。").arg(kLongestNumber));
    inTransaction(house, [&] {
        if (const auto holder = numberHolder(house, c, n)) {
            QString message = duplicateMessage(*holder, std::nullopt);
            message = message.left(message.indexOf(u'\n'));
            refuse(message + QStringLiteral("\n空白发票作废只用于没有开出发票的号码。"));
        }
        insertVoid(house, c, n, VoidKind::Blank, why, operatorName,
                   QVariant(QMetaType(QMetaType::LongLong)));
    });
}

bool isVoided(Tdbhouse& house, qint64 invoiceIid) {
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
        if (!voidReason.trimmed().isEmpty() && !isVoided(house, invoiceIid))
            voidInvoiceInside(house, inv, voidReason.trimmed(), operatorName);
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
            if (!rows.value(QStringLiteral("hfsj")).isNull())
                refuse(QStringLiteral("删除记录 %1 的发票已于 %2 由 %3 恢复。")
                           .arg(auditIid)
                           .arg(rows.value(QStringLiteral("hfsj")).toString(),
                                rows.value(QStringLiteral("hfczy")).toString()));
            oldIid = rows.value(QStringLiteral("yiid")).toLongLong();
            code = rows.value(QStringLiteral("fpdm")).toString();
            number = rows.value(QStringLiteral("fphm")).toString();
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
        if (oldIid > 0 &&
            house.count(sql::kCountInvoicesById, {{QStringLiteral(":iid"), oldIid}}) == 0) {
            house.execute(sql::kMoveInvoiceKey,
                          {{QStringLiteral(":yiid"), oldIid}, {QStringLiteral(":iid"), inserted}});
            restored = oldIid;
        }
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
        d.restoredAt = QDateTime::fromString(rows.value(QStringLiteral("hfsj")).toString(),
                                             QLatin1String(kTimeFormat));
        list.push_back(d);
    }
    return list;
}

std::vector<RollUsage> rollReport(Tdbhouse& house, QDate from, QDate to, const QString& code) {
    // What became of each number by the end of the period, and whether before the period.
    enum State : unsigned char { Unused, Printed, Spoiled, Voided };
    constexpr unsigned char kEarlier = 0x10;
    const QString first = from.isValid() ? from.toString(Qt::ISODate) : QString();
    const QString last = to.isValid() ? to.toString(Qt::ISODate) : QString();
    const auto after = [&](const QString& date) { return !last.isEmpty() && date.left(10) > last; };
    const auto before = [&](const QString& date) {
        return !first.isEmpty() && date.left(10) < first;
    };

    std::vector<RollUsage> report;
    for (const Roll& r : listRolls(house)) {
        if ((!code.isEmpty() && r.code != code) || (to.isValid() && r.received > to))
            continue;
        const long long size = r.size();
        std::vector<unsigned char> state(static_cast<size_t>(size), Unused);
        const qint64 base = valueOf(r.first);
        const Bindings bindings{{QStringLiteral(":fpdm"), r.code},
                                {QStringLiteral(":qshm"), r.first},
                                {QStringLiteral(":zzhm"), r.last},
                                {QStringLiteral(":width"), r.first.size()}};
        {
            Tdbhouse::Rows rows = house.read(sql::kVoidNumbersOfRoll, bindings);
            while (rows.next()) {
                const QString date = rows.value(QStringLiteral("zfsj")).toString();
                if (after(date))
                    continue;
                const auto kind = static_cast<VoidKind>(rows.value(QStringLiteral("zflx")).toInt());
                const size_t at = static_cast<size_t>(
                    valueOf(rows.value(QStringLiteral("fphm")).toString()) - base);
                state[at] = static_cast<unsigned char>(
                    (kind == VoidKind::Spoiled ? Spoiled : Voided) | (before(date) ? kEarlier : 0));
            }
        }
        {
            Tdbhouse::Rows rows = house.read(sql::kInvoiceNumbersOfRoll, bindings);
            while (rows.next()) {
                const QString date = rows.value(QStringLiteral("kprq")).toString();
                const size_t at = static_cast<size_t>(
                    valueOf(rows.value(QStringLiteral("fphm")).toString()) - base);
                if (after(date) || state[at] != Unused)
                    continue;
                state[at] = static_cast<unsigned char>(Printed | (before(date) ? kEarlier : 0));
            }
        }
        if (!r.closedFrom.isEmpty() && r.closedAt.isValid()) {
            const QString date = r.closedAt.date().toString(Qt::ISODate);
            if (!after(date)) {
                for (size_t at = static_cast<size_t>(valueOf(r.closedFrom) - base);
                     at < state.size(); ++at) {
                    if (state[at] == Unused)
                        state[at] =
                            static_cast<unsigned char>(Voided | (before(date) ? kEarlier : 0));
                }
            }
        }
        RollUsage usage;
        usage.roll = r;
        usage.received = size;
        long long highest = -1;
        for (size_t at = 0; at < state.size(); ++at) {
            const unsigned char s = state[at];
            if (s != Unused)
                highest = static_cast<long long>(at);
            if (s & kEarlier) {
                ++usage.earlier;
                continue;
            }
            switch (s) {
            case Unused:
                ++usage.unused;
                break;
            case Printed:
                ++usage.printed;
                break;
            case Spoiled:
                ++usage.spoiled;
                break;
            default:
                ++usage.voided;
                break;
            }
        }
        const qsizetype width = r.first.size();
        for (long long at = 0; at < highest; ++at) {
            if (state[static_cast<size_t>(at)] != Unused)
                continue;
            long long end = at;
            while (end + 1 < highest && state[static_cast<size_t>(end + 1)] == Unused)
                ++end;
            const QString a = numberText(base + at, width);
            usage.gaps << (end == at ? a : a + u'-' + numberText(base + end, width));
            at = end;
        }
        report.push_back(std::move(usage));
    }
    return report;
}

} // namespace forms
