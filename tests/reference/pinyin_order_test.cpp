#include "reference/pinyin_order.h"

#include <QString>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

int compare(const char* a, const char* b) {
    return reference::comparePinyinOrder(a, b);
}

} // namespace

// Names as a Chinese office sorts them, each line before the next.
TEST(PinyinOrder, SortsNamesAsAChineseOfficeDoes) {
    const std::vector<std::string> ordered = {
        "",
        " 空格",
        "（一）", // full-width marks count as ASCII marks, before figures
        "12",
        "2", // figure by figure, as the text goes
        "Acme",
        "acme", // Latin case ties, broken by the bytes
        "acme Trading",
        "ＢＥＴＡ", // full-width letters among the Latin ones
        "Zeta",
        "Ωmega",    // other scripts after Latin
        "阿里巴巴", // a
        "安徽",     // an
        "办公用品", // ban
        "北京",     // bei
        "北京市",   // a name before its longer forms
        "北京市海淀区",
        "会议室租赁", // hui
        "交通运输费", // jiao
        "南京",       // nan
        "上海",       // shang
        "西安",       // xi an: one character after another, not the letters run together
        "仙桃",       // xian
        "长沙",       // zhang: one reading for every character
        "中华",       // zhong, and 中 before 重 within the reading
        "重庆",
        "𠀀", // a character without a reading
    };
    for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
        SCOPED_TRACE(ordered[i] + " < " + ordered[i + 1]);
        EXPECT_LT(reference::comparePinyinOrder(ordered[i], ordered[i + 1]), 0);
        EXPECT_GT(reference::comparePinyinOrder(ordered[i + 1], ordered[i]), 0);
    }
    std::vector<std::string> shuffled = ordered;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(23));
    std::sort(shuffled.begin(), shuffled.end(), [](const std::string& a, const std::string& b) {
        return reference::comparePinyinOrder(a, b) < 0;
    });
    EXPECT_EQ(shuffled, ordered);
}

// An index needs a total order: only equal texts tie, and the answers agree with each other,
// whatever the bytes (stray bytes and cut characters included).
TEST(PinyinOrder, IsATotalOrderOnAnyBytes) {
    const std::vector<std::string> pieces = {
        "a",    "A",  "b",   "1", " ",  "（",   "(",        "中",       "重",
        "长",   "Ａ", "é",   "Ω", "𠀀", "\xff", "\xe4\xb8", "\xc0\x80", "\xed\xa0\x80",
        "\x80", "",   "北京"};
    std::mt19937 random(17);
    std::vector<std::string> texts;
    for (int n = 0; n < 300; ++n) {
        std::string text;
        const int length = static_cast<int>(random() % 4);
        for (int i = 0; i < length; ++i)
            text += pieces[random() % pieces.size()];
        texts.push_back(text);
    }
    std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
        return reference::comparePinyinOrder(a, b) < 0;
    });
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = i; j < texts.size(); ++j) {
            const int forward = reference::comparePinyinOrder(texts[i], texts[j]);
            const int backward = reference::comparePinyinOrder(texts[j], texts[i]);
            ASSERT_EQ(forward == 0, texts[i] == texts[j]);
            ASSERT_LE(forward, 0) << i << " " << j;
            ASSERT_EQ(forward<0, backward> 0);
            // The sort key a server sorts by gives the same answer as bytes.
            const int keys =
                reference::pinyinSortKey(texts[i]).compare(reference::pinyinSortKey(texts[j]));
            ASSERT_EQ(keys < 0, forward < 0) << i << " " << j;
            ASSERT_EQ(keys == 0, forward == 0) << i << " " << j;
        }
    }
}

TEST(PinyinOrder, CharactersOfOneReadingStayTogether) {
    // Every character read "zhong" in the table, common ones first, before "zhou".
    EXPECT_LT(compare("中", "钟"), 0);
    EXPECT_LT(compare("种", "周"), 0);
    EXPECT_LT(compare("重", "周"), 0);
    EXPECT_LT(reference::pinyinOrderWeight(U'中'), reference::pinyinOrderWeight(U'周'));
    EXPECT_EQ(reference::pinyinOrderWeight(U'Ａ'), reference::pinyinOrderWeight(U'a'));
    EXPECT_EQ(reference::pinyinOrderWeight(U'\u3000'), reference::pinyinOrderWeight(U' '));
}
