// piaoju-admin capitals TEXT, piaoju-admin pinyin TEXT: the amount in capitals and the pinyin
// mnemonic of a text given as UTF-8 on the command line.

#include "command.h"

#include "invoice/amount_capitals.h"
#include "reference/pinyin.h"

extern const AdminCommand kCapitalsCommand;
extern const AdminCommand kPinyinCommand;

namespace {

int runOnText(const QStringList& args, QTextStream& out, QString (*convert)(QStringView)) {
    if (args.size() != 1)
        return kUsageStatus;
    out << convert(args.front()) << '\n';
    return 0;
}

int runCapitals(const QStringList& args, QTextStream& out, QTextStream&) {
    return runOnText(args, out, invoice::AmountToCapitals);
}

// Through GB18030 bytes, as the program computes every mnemonic it stores.
int runPinyin(const QStringList& args, QTextStream& out, QTextStream&) {
    return runOnText(args, out, reference::PinyinInitials);
}

} // namespace

constinit const AdminCommand kCapitalsCommand{"capitals", "TEXT", runCapitals};
constinit const AdminCommand kPinyinCommand{"pinyin", "TEXT", runPinyin};
