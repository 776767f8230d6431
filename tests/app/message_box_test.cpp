#include "app/message_box_prompt.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

// However short the text, a message box is wide enough for its whole caption beside the icon
// and the buttons of a window manager's title bar, in the larger bold face title bars use.
TEST(MessageBoxes, AShortTextLeavesTheCaptionWhole) {
    MessageBoxPrompt prompt;
    for (const auto kind : {platform::MessageKind::Information, platform::MessageKind::Question}) {
        int width = 0;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            width = box->width();
            box->close();
        });
        prompt.message(nullptr, kind, QStringLiteral("机打票据管理系统"), QStringLiteral("好！"));
        QFont title = QApplication::font();
        title.setBold(true);
        title.setPixelSize(14);
        EXPECT_GE(width,
                  QFontMetrics(title).horizontalAdvance(QStringLiteral("机打票据管理系统")) + 100);
    }
}
