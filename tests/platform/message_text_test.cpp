/*
 * Checks the wording users see. systemErrorText maps a few errno values to phrases of their own
 * and any other number to a generic text that carries the number. quoted shortens long values, and
 * the conversion messages quote their input through it so they stay readable.
 */
#include "platform/dates.h"
#include "platform/message_text.h"
#include "platform/numbers.h"

#include <cerrno>
#include <gtest/gtest.h>

TEST(SystemErrorText, CommonFailuresHaveWordsOfTheirOwn) {
    const struct {
        int error;
        const char* says;
    } cases[] = {{ENOSPC, "磁盘已满"},         {EDQUOT, "超出了磁盘配额"}, {EACCES, "没有写入权限"},
                 {EPERM, "没有写入权限"},      {EROFS, "磁盘是只读的"},    {EIO, "读写磁盘时出错"},
                 {ENAMETOOLONG, "文件名太长"}, {12345, "系统错误 12345"}};
    // 12345 stands for any errno without a phrase of its own and must come back inside the generic
    // text.
    for (const auto& c : cases)
        EXPECT_EQ(platform::systemErrorText(c.error), QString::fromUtf8(c.says)) << c.error;
}

TEST(Quoted, LongValuesAreCutToAReadableLength) {
    EXPECT_EQ(platform::quoted(QStringLiteral("short")), QStringLiteral("short"));
    EXPECT_EQ(platform::quoted(QString(40, u'x')), QString(40, u'x'));
    // Text longer than 40 UTF-16 units keeps its first 40 and gains an ellipsis; exactly 40 units
    // are left whole.
    EXPECT_EQ(platform::quoted(QString(20000, u'x')), QString(40, u'x') + QStringLiteral("…"));
    // A character outside the basic plane is not split.
    const QString wide = QString(39, u'x') + QStringLiteral("𠀀") + QStringLiteral("yy");
    // Unit 40 would be the first half of the surrogate pair, so the cut falls after 39 units
    // instead.
    EXPECT_EQ(platform::quoted(wide), QString(39, u'x') + QStringLiteral("…"));
    // Messages that quote what was typed or read quote it cut.
    const QString huge = QString(20000, u'9') + QStringLiteral("x");
    const QString cut = QString(40, u'9') + QStringLiteral("…");
    // Each message quotes the 40-unit cut rather than the 20001-character input.
    EXPECT_EQ(platform::notANumberMessage(huge), QStringLiteral("“%1”不是有效的数字").arg(cut));
    EXPECT_EQ(platform::notAnIntegerMessage(huge), QStringLiteral("“%1”不是有效的整数").arg(cut));
    EXPECT_EQ(platform::notADateMessage(huge), QStringLiteral("“%1”不是有效的日期").arg(cut));
}
