/*
 * Converts between Qt strings and GB18030 bytes through iconv, always by way of UTF-8. convert
 * owns its iconv descriptor through IconvHandle, which closes it on every return path. toGb18030
 * first replaces unpaired surrogates so the UTF-8 input is well formed.
 */
#include "platform/encoding.h"

#include <cerrno>
#include <iconv.h>
#include <memory>

namespace platform {
namespace {

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

IconvHandle openConverter(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    // iconv_open signals failure with (iconv_t)-1, not null; the empty handle makes convert return
    // nullopt.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return IconvHandle{};
    return IconvHandle{cd};
}

// Converts all of `in`; nullopt on an invalid or incomplete sequence.
std::optional<QByteArray> convert(const char* to, const char* from, QByteArrayView in) {
    IconvHandle cd = openConverter(to, from);
    if (!cd)
        return std::nullopt;
    QByteArray out;
    // A first guess of twice the input plus slack; E2BIG doubles it below.
    out.resize(in.size() * 2 + 16);
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = static_cast<size_t>(in.size());
    size_t done = 0;
    while (inLeft > 0) {
        char* outPtr = out.data() + done;
        size_t outLeft = static_cast<size_t>(out.size()) - done;
        const size_t rc = iconv(static_cast<iconv_t>(cd.get()), &inPtr, &inLeft, &outPtr, &outLeft);
        // Recomputed from outPtr, since the resize below may move the buffer; outPtr is rebuilt
        // from out.data() each pass.
        done = static_cast<size_t>(outPtr - out.data());
        // Any result other than -1 means all input was converted.
        if (rc != static_cast<size_t>(-1))
            break;
        // EILSEQ or EINVAL: invalid or truncated input, so nothing is returned.
        if (errno != E2BIG)
            return std::nullopt;
        out.resize(out.size() * 2);
    }
    out.resize(static_cast<qsizetype>(done));
    return out;
}

} // namespace

QByteArray toGb18030(QStringView text) {
    QString clean;
    clean.reserve(text.size());
    // Lone surrogates have no encoding in any charset; keep the rest of the text.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A valid pair is copied whole; ++i skips its low half.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            clean.append(c);
            clean.append(text[++i]);
        } else if (c.isSurrogate()) {
            clean.append(QLatin1Char('?'));
        } else {
            clean.append(c);
        }
    }
    const QByteArray utf8 = clean.toUtf8();
    return convert("GB18030", "UTF-8", utf8).value_or(QByteArray{});
}

std::optional<QString> fromGb18030(QByteArrayView bytes) {
    auto utf8 = convert("UTF-8", "GB18030", bytes);
    if (!utf8)
        return std::nullopt;
    return QString::fromUtf8(*utf8);
}

} // namespace platform
