/*
 * Connects the form functions to the invoice screens. It reads the seat's roll from the PC's
 * setting and gets that roll's next number, telling the clerk which roll to open when it is used
 * up. When a typed number is already held, it offers a free one in its place. It also asks until a
 * reason is given, maps print job states to logged outcomes and checksums a template file.
 */
#include "forms/ui/numbering.h"

#include "platform/global.h"
#include "platform/prompt.h"

#include <QFile>

namespace forms::ui {

qint64 seatRoll(const TGlobal& global) {
    bool ok = false;
    // A setting that is empty, not a number, zero or negative gives 0, which callers take as no
    // seat roll.
    const qint64 iid = global.str_fpj.trimmed().toLongLong(&ok);
    return ok && iid > 0 ? iid : 0;
}

std::optional<NextNumber> seatNextNumber(QWidget* parent, const TGlobal& global, Tdbhouse& house,
                                         bool tell) {
    const qint64 rollIid = seatRoll(global);
    if (rollIid == 0)
        return std::nullopt;
    if (auto next = nextNumber(house, rollIid))
        return next;
    if (!tell)
        return std::nullopt;
    // Reached only when the roll has no next number and `tell` is set. The message names the roll
    // when it is still recorded; with no roll found the code is empty, so a roll of any code is
    // suggested.
    const std::optional<Roll> used = roll(house, rollIid);
    const QString code = used ? used->code : QString();
    const QString which = used ? QStringLiteral("本机使用的发票卷（代码 %1，号码 %2—%3）")
                                     .arg(used->code, used->first, used->last)
                               : QStringLiteral("本机使用的发票卷");
    if (const std::optional<Roll> open = nextRollToOpen(house, code)) {
        platform::inform(parent,
                         QStringLiteral("%1已用完。\n请换上下一卷：发票代码 %2，号码 %3—%4，"
                                        "并在“基础数据”的“发票领用”中把它设为本机使用。")
                             .arg(which, open->code, open->first, open->last));
    } else {
        platform::inform(parent, QStringLiteral("%1已用完，也没有其他未用完的发票卷。\n请在"
                                                "“基础数据”的“发票领用”中登记新领的发票。")
                                     .arg(which));
    }
    return std::nullopt;
}

std::optional<NextNumber> offerFor(const TGlobal& global, Tdbhouse& house, const QString& code,
                                   const QString& number) {
    // The roll holding the duplicate number is tried first. When the number is outside every roll,
    // or that roll has no next number, the seat's roll is tried; nullopt means nothing can be
    // offered.
    if (const std::optional<Roll> own = rollOf(house, code, number)) {
        if (auto next = nextNumber(house, own->iid))
            return next;
    }
    if (const qint64 seat = seatRoll(global))
        return nextNumber(house, seat);
    return std::nullopt;
}

NumberCheck checkNumber(QWidget* parent, const TGlobal& global, Tdbhouse& house,
                        const QString& code, const QString& number, qint64 exceptInvoiceIid,
                        bool warnOutside) {
    const QString c = code.trimmed(), n = number.trimmed();
    if (const std::optional<Holder> holder = numberHolder(house, c, n, exceptInvoiceIid)) {
        const std::optional<NextNumber> offer = offerFor(global, house, c, n);
        const QString message = duplicateMessage(*holder, offer);
        // A clerk who accepts gets the offered number back and one who declines gets none. With no
        // offer, the refusal is only shown.
        if (offer && platform::confirm(parent, message + QStringLiteral("\n是否改用这个号码？")))
            return {false, offer};
        if (!offer)
            platform::inform(parent, message);
        return {false, std::nullopt};
    }
    // A shop that records no rolls yet is not reminded on every invoice.
    if (warnOutside && !c.isEmpty() && !n.isEmpty() && !rollOf(house, c, n) &&
        !listRolls(house).empty())
        platform::inform(parent, outsideRollsMessage(c, n));
    return {};
}

std::optional<QString> askReason(QWidget* parent, const QString& caption, const QString& label,
                                 const QString& initial) {
    QString text = initial;
    // Asks again with the field cleared until a reason other than blanks is given; cancelling
    // returns nullopt, and the reason comes back trimmed.
    for (;;) {
        const std::optional<QString> answer =
            platform::prompt().input(parent, caption, label, text);
        if (!answer)
            return std::nullopt;
        if (!answer->trimmed().isEmpty())
            return answer->trimmed();
        platform::inform(parent, QStringLiteral("请填写原因。"));
        text.clear();
    }
}

JobOutcome outcomeOf(report::JobState state) {
    switch (state) {
    case report::JobState::Pending:
        return JobOutcome::Pending;
    case report::JobState::Completed:
        return JobOutcome::Completed;
    case report::JobState::Aborted:
        return JobOutcome::Aborted;
    case report::JobState::Cancelled:
        return JobOutcome::Cancelled;
    case report::JobState::Unknown:
        break;
    }
    return JobOutcome::Unknown;
}

QString templateFileChecksum(const QString& path) {
    QFile file(path);
    // A template that cannot be read gives an empty checksum, not a refusal.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return forms::templateChecksum(file.readAll());
}

} // namespace forms::ui
