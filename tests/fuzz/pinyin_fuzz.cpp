// libFuzzer target over the pinyin mnemonic: any bytes are a GBK name. The mnemonic has at most
// one character per input character and holds only letters, digits and the ASCII marks that
// pass through unchanged. The same bytes, cut in three, are names in pinyin order: an index
// kept in that order needs a total order on any bytes.

#include "check.h"
#include "reference/pinyin.h"
#include "reference/pinyin_order.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// Printable ASCII without the marks that never pass through.
bool allowed(char c) {
    return c > 0x20 && c < 0x7F && std::strchr("',/;=\\_`{|}~", c) == nullptr;
}

int sign(int v) {
    return (v > 0) - (v < 0);
}

void checkOrder(std::string_view text) {
    const std::string_view a = text.substr(0, text.size() / 3);
    const std::string_view b = text.substr(a.size(), text.size() / 3);
    const std::string_view c = text.substr(a.size() + b.size());
    const auto compare = reference::comparePinyinOrder;
    FUZZ_CHECK(compare(a, a) == 0);
    for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, c}, std::pair{a, c}}) {
        FUZZ_CHECK(sign(compare(x, y)) == -sign(compare(y, x)));
        FUZZ_CHECK((compare(x, y) == 0) == (x == y));
    }
    if (compare(a, b) < 0 && compare(b, c) < 0)
        FUZZ_CHECK(compare(a, c) < 0);
    if (compare(a, b) > 0 && compare(b, c) > 0)
        FUZZ_CHECK(compare(a, c) > 0);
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
    checkOrder(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
