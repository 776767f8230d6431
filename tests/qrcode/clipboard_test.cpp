// TQRCode and the clipboard: copying pictures, pasting text and following the clipboard.

#include "qrcode/tqrcode.h"
#include "support/scripted_prompt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <memory>

namespace {

QClipboard& clipboard() {
    return *QGuiApplication::clipboard();
}

// Records the Watch flag of every Code event.
struct WatchLog {
    std::vector<bool> watches;
    explicit WatchLog(TQRCode& code) {
        code.OnChangeCode = [this](TQRCode*, bool watch) { watches.push_back(watch); };
        code.OnChangedCode = [this](TQRCode*, bool watch) { watches.push_back(watch); };
    }
};

TEST(Clipboard, CopyPictures) {
    TQRCode code;
    code.setCode("copy");
    code.CopyToClipboard();
    const QMimeData* data = clipboard().mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->hasText());
    EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGB32),
              code.Picture());

    code.setSymbolPicture(TQRCode::picEMF);
    code.CopyToClipboard();
    data = clipboard().mimeData();
    EXPECT_FALSE(data->hasText());
    EXPECT_TRUE(data->hasImage());
    QSvgRenderer svg(data->data("image/svg+xml"));
    EXPECT_TRUE(svg.isValid());
    EXPECT_EQ(svg.viewBox(), QRect(0, 0, 30, 30));
}

TEST(Clipboard, PasteText) {
    TQRCode code;
    clipboard().setText(QString::fromUtf8("发票 123"));
    code.PasteFromClipboard();
    EXPECT_EQ(code.Code(), QByteArray("\xB7\xA2\xC6\xB1 123"));
    // No text on the clipboard: nothing happens.
    auto* image = new QMimeData;
    image->setImageData(QImage(4, 4, QImage::Format_RGB32));
    clipboard().setMimeData(image);
    code.PasteFromClipboard();
    EXPECT_EQ(code.Code(), QByteArray("\xB7\xA2\xC6\xB1 123"));
}

TEST(Clipboard, WatchFollowsLaterTextOnly) {
    clipboard().setText("present");
    TQRCode code;
    WatchLog log(code);
    code.setClipWatch(true);
    EXPECT_TRUE(code.Code().isEmpty()); // the present text is not taken
    clipboard().setText("later");
    EXPECT_EQ(code.Code(), "later");
    EXPECT_EQ(log.watches, (std::vector<bool>{true, true}));
    EXPECT_TRUE(code.SymbolDisped());

    // The component's own copy holds no text: Code stays.
    code.CopyToClipboard();
    EXPECT_EQ(code.Code(), "later");

    // Code written by hand carries Watch false.
    code.setCode("by hand");
    EXPECT_EQ(log.watches.back(), false);

    code.setClipWatch(false);
    clipboard().setText("after");
    EXPECT_EQ(code.Code(), "by hand");
}

TEST(Clipboard, SeveralWatchersAndDestruction) {
    TQRCode first;
    auto second = std::make_unique<TQRCode>();
    first.setClipWatch(true);
    second->setClipWatch(true);
    clipboard().setText("both");
    EXPECT_EQ(first.Code(), "both");
    EXPECT_EQ(second->Code(), "both");
    second.reset(); // leaves the watch; the other stays
    clipboard().setText("one");
    EXPECT_EQ(first.Code(), "one");
}

// An error while following the clipboard is reported and goes no further.
TEST(Clipboard, ErrorsInWatchingAreReported) {
    ScriptedPrompt::Scope prompt;
    TQRCode code;
    code.OnChangeCode = [](TQRCode*, bool) { throw std::runtime_error("handler failed"); };
    code.setClipWatch(true);
    clipboard().setText("text");
    EXPECT_TRUE(code.Code().isEmpty());
    EXPECT_EQ(prompt->texts(), QStringList{"handler failed"});
    code.OnChangeCode = nullptr;
    clipboard().setText("again");
    EXPECT_EQ(code.Code(), "again");
}

} // namespace
