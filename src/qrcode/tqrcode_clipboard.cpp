// The clipboard in both directions, and clipboard watching.

#include "qrcode/tqrcode.h"

#include "platform/encoding.h"
#include "platform/prompt.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>

namespace {

// The clipboard needs a GUI application; without one the component works without it.
QClipboard* clipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
               ? QGuiApplication::clipboard()
               : nullptr;
}

} // namespace

QByteArray TQRCode::metafileSvg() const {
    if (holds_ != Holds::Metafile)
        return {};
    const QRect bounds = metafile_.boundingRect();
    QBuffer buffer;
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(bounds.size());
    generator.setViewBox(bounds);
    generator.setResolution(96);
    generator.setTitle(QStringLiteral("QR Code"));
    QPainter painter(&generator);
    painter.drawPicture(0, 0, metafile_);
    painter.end();
    return buffer.data();
}

void TQRCode::CopyToClipboard() {
    // Whatever the picture holds, in its own kind; a failed paint does not change that.
    if (holds_ == Holds::Nothing || clipboard() == nullptr)
        return;
    auto* data = new QMimeData;
    data->setImageData(Picture());
    if (holds_ == Holds::Metafile)
        data->setData(QStringLiteral("image/svg+xml"), metafileSvg());
    clipboard()->setMimeData(data);
}

void TQRCode::PasteFromClipboard() {
    const QMimeData* data = clipboard() != nullptr ? clipboard()->mimeData() : nullptr;
    if (data != nullptr && data->hasText())
        setCode(platform::toGb18030(data->text()));
}

// Qt reports only real changes of the clipboard, never the present content on joining, so
// switching the watch on takes nothing.
void TQRCode::setClipWatch(bool on) {
    clipWatch_ = on;
    const bool watching = static_cast<bool>(clipboardConnection_);
    const bool shouldWatch = on && static_cast<bool>(clipboardChangeHandler_);
    if (shouldWatch && !watching) {
        clipboardConnection_ = connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
                                       &TQRCode::clipboardChanged);
    } else if (!shouldWatch && watching) {
        disconnect(clipboardConnection_);
        clipboardConnection_ = {};
    }
}

// Errors while following the clipboard go to the program's error report and no further.
void TQRCode::clipboardChanged() {
    try {
        DoClipboardChange();
    } catch (const std::exception& error) {
        platform::reportError(nullptr, QString::fromUtf8(error.what()));
    }
}

void TQRCode::WatchClipboard() {
    struct WatchScope {
        bool& watch;
        explicit WatchScope(bool& flag) : watch(flag) { watch = true; }
        ~WatchScope() { watch = false; }
    } scope(watch_);
    PasteFromClipboard();
}
