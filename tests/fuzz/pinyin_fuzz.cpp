// libFuzzer target over the pinyin mnemonic: any bytes are a GBK name. The mnemonic has at most
// one character per input character and holds only letters, digits and the ASCII marks that
// pass through unchanged.

#include "check.h"
#include "reference/pinyin.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Printable ASCII without the marks that never pass through.
bool allowed(char c) {
    return c > 0x20 && c < 0x7F && std::strchr("',/;=\\_`{|}~", c) == nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView gbk(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray initials = reference::PinyinInitials(gbk);
    FUZZ_CHECK(initials.size() <= gbk.size());
    for (const char c : initials)
        FUZZ_CHECK(allowed(c));

    const QString text = utf16Text(data, size);
    const QString fromText = reference::PinyinInitials(text);
    FUZZ_CHECK(fromText.size() <= text.size());
    for (const QChar c : fromText)
        FUZZ_CHECK(c.unicode() < 0x80 && allowed(static_cast<char>(c.unicode())));

    for (qsizetype i = 0; i + 1 < gbk.size(); ++i) {
        const std::string_view reading = reference::CharPinyin(gbk.data() + i, 2);
        FUZZ_CHECK(reference::CharInitial(gbk.data() + i, 2) == reading.substr(0, 1));
    }
    return 0;
}
