// piaoju-admin qr-pbm: the PBM text of a QR symbol series, from the encoder core.

#include "command.h"

#include "platform/encoding.h"
#include "qrcode/core/pbm.h"

#include <functional>
#include <map>

namespace {

// Shown after a parse error; its ranges mirror the bounds parse checks.
const char kUsage[] = "[--version N] [--level L|M|Q|H] [--mode -1..3] [--mask -1..7] [--usejis] "
                      "[--pxmag N] [--count N] [--connect|--plus] [--no-escape] TEXT";

// The defaults are what the encoder gets when a flag is absent: version 1, level 0 (the L of
// "LMQH"), mode and mask -1, one symbol, a single series.
struct Options {
    int version = 1;
    int level = 0;
    int mode = -1;
    int mask = -1;
    bool usejis = false;
    int pxmag = 1;
    int count = 1;
    int series = qrcode::qrSingle;
    bool escapes = true;
    QString text;
};

// On failure `out` keeps its previous value.
bool parseInt(const QString& word, int low, int high, int& out) {
    bool ok = false;
    const int value = word.toInt(&ok);
    if (!ok || value < low || value > high)
        return false;
    out = value;
    return true;
}

// Fills `options` from the arguments; an error message when they are wrong.
QString parse(QStringList args, Options& options) {
    // A level's position in this string is the value passed to setEclevel and used to print the
    // level back.
    const QString levels = QStringLiteral("LMQH");
    const std::map<QString, std::function<bool(const QString&)>> valued = {
        {"--version", [&](const QString& v) { return parseInt(v, 1, 40, options.version); }},
        {"--level",
         [&](const QString& v) {
             // Case-insensitive: "q" gives 2. indexOf finds "LM" at 0 too, so the size check is
             // what refuses longer words.
             options.level = static_cast<int>(levels.indexOf(v.toUpper()));
             return v.size() == 1 && options.level >= 0;
         }},
        {"--mode", [&](const QString& v) { return parseInt(v, -1, 3, options.mode); }},
        {"--mask", [&](const QString& v) { return parseInt(v, -1, 7, options.mask); }},
        {"--pxmag", [&](const QString& v) { return parseInt(v, 1, 10, options.pxmag); }},
        {"--count",
         [&](const QString& v) { return parseInt(v, 1, qrcode::kMaxCount, options.count); }},
    };
    bool haveText = false;
    // Words are taken in order; a valued flag consumes the next word, so "--version" as the last
    // word is an error, not a text.
    while (!args.isEmpty()) {
        const QString word = args.takeFirst();
        if (word == "--usejis") {
            options.usejis = true;
        } else if (word == "--connect") {
            options.series = qrcode::qrConnect;
        } else if (word == "--plus") {
            options.series = qrcode::qrPlus;
        } else if (word == "--no-escape") {
            options.escapes = false;
        } else if (auto it = valued.find(word); it != valued.end()) {
            if (args.isEmpty() || !it->second(args.takeFirst()))
                return "bad value for " + word;
        } else if (word.startsWith("--") || haveText) {
            return "unexpected argument " + word;
        } else {
            options.text = word;
            haveText = true;
        }
    }
    // An empty string means the arguments were accepted.
    return haveText ? QString() : QStringLiteral("no TEXT given");
}

int runQrPbm(const QStringList& args, QTextStream& out, QTextStream& err) {
    Options options;
    if (const QString error = parse(args, options); !error.isEmpty()) {
        err << "piaoju-admin qr-pbm: " << error << '\n';
        return kUsageStatus;
    }

    // The same writes, in the same order of effect, as the component's properties.
    qrcode::Encoder encoder;
    encoder.setVersion(options.version);
    encoder.setEclevel(options.level);
    encoder.setEmode(options.mode);
    encoder.setMasktype(options.mask);
    encoder.setUsejis(options.usejis);
    encoder.setCount(options.count);
    if (options.series != qrcode::qrSingle)
        encoder.setMode(options.series);
    encoder.setBinaryOperation(options.escapes);
    // The encoder is given the text as GB18030 bytes.
    const QByteArray bytes = platform::toGb18030(options.text);
    encoder.setCode(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // SplitData and CheckSettings run only after every setting and the code are in place, and
    // before BuildPBM reads the encoder.
    encoder.SplitData();
    encoder.CheckSettings();

    std::vector<std::string> lines;
    // `written` counts the symbols produced; the lines of those symbols are printed even when the
    // series stops early.
    const int written = qrcode::BuildPBM(encoder, options.pxmag, lines);
    for (const std::string& line : lines)
        out << line.c_str() << '\n';
    // Example: --count 3 with text too long for version 1, and written 1, prints the first symbol,
    // then "symbol 2 of 3 does not fit version 1-L", and exits 1.
    if (written < encoder.Count()) {
        err << "piaoju-admin qr-pbm: symbol " << written + 1 << " of " << encoder.Count()
            << " does not fit version " << options.version << '-' << "LMQH"[options.level] << '\n';
        return 1;
    }
    return 0;
}

} // namespace

extern const AdminCommand kQrPbmCommand = {"qr-pbm", kUsage, runQrPbm};
