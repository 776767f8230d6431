/*
 * Keeps a scanned form beside the program and lines it up with the page. keepBackground checks
 * that the file is a readable picture, then gives a path relative to the program folder: it refers
 * to a file already in the report folder as it is, and otherwise copies the scan there under a
 * name that never overwrites different bytes. alignedBackground turns two pairs of marks into a
 * new resolution and offset for the scan. BackgroundAlignDialog collects those four points, and
 * shown and onPage read them back for the designer window to pass to alignedBackground.
 */
#include "report/ui/designer_background.h"

#include "platform/atomic_file.h"
#include "platform/bounded_read.h"
#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"
#include "report/ui/designer_controls.h"
#include "report/picture_file.h"
#include "report/template_limits.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineF>
#include <QPushButton>

using platform::ui::connectGuarded;

QString keepBackground(const QString& source, const QString& programFolder) {
    // The picture is read only as a check and the result is discarded; a file that cannot be shown
    // throws here, before anything is copied.
    report::readPicture(source); // a picture we can show, of bounded size, or PictureError
    const QDir reportDir(QDir(programFolder).filePath(QStringLiteral("report")));
    const QFileInfo from(source);
    const auto relative = [&](const QString& name) { return QStringLiteral("report/") + name; };
    // canonicalPath is empty when the folder does not exist, so the emptiness test stops two
    // missing paths from comparing equal and passing a file off as already kept.
    if (from.absoluteDir().canonicalPath() == reportDir.canonicalPath() &&
        !reportDir.canonicalPath().isEmpty())
        return relative(from.fileName());
    // The bytes are read once, bounded by kMaxPictureBytes, and the same bytes are both compared
    // against existing files and written.
    const platform::BoundedRead read = platform::readBoundedFile(source, report::kMaxPictureBytes);
    if (read.status != platform::BoundedRead::Read)
        throw report::PictureError(QStringLiteral("无法读取底图文件 %1。").arg(source));
    // Keep the scan's own name; another file of that name keeps its bytes.
    QString name = from.fileName();
    // Each name is tried in turn: a free name ends the loop and is written, the same bytes are
    // reused without writing, and other bytes move on to the next number. For example, if scan.png
    // holds another image, the loop tries scan-2.png, then scan-3.png.
    for (int n = 2;; ++n) {
        const QString path = reportDir.filePath(name);
        if (!QFileInfo::exists(path))
            break;
        const platform::BoundedRead there =
            platform::readBoundedFile(path, report::kMaxPictureBytes);
        if (there.status == platform::BoundedRead::Read && there.bytes == read.bytes)
            return relative(name);
        name = QStringLiteral("%1-%2.%3").arg(from.completeBaseName()).arg(n).arg(from.suffix());
    }
    platform::writeFileAtomically(reportDir.filePath(name), read.bytes);
    return relative(name);
}

// Worked example: marks shown 100 mm apart that should be 50 mm apart give k = 0.5, so 300 dpi
// becomes 600. With the scan at (10, 10), shown1 at (30, 40) and page1 at (20, 20), the scan moves
// to (20, 20) + 0.5 * (-20, -30) = (10, 5). The scale is uniform with no rotation, so the second
// mark lands exactly only when both pairs of marks point the same way.
std::optional<report::Background> alignedBackground(const report::Background& background,
                                                    QPointF shown1, QPointF shown2, QPointF page1,
                                                    QPointF page2) {
    constexpr double kLeast = 5; // mm between the marks
    const double shownApart = QLineF(shown1, shown2).length();
    const double pageApart = QLineF(page1, page2).length();
    if (shownApart < kLeast || pageApart < kLeast)
        return std::nullopt;
    // A point p of the scan lies at at + p / dpi; scaled by k about the first mark it lies at
    // page1 + k (at + p / dpi - shown1).
    const double k = pageApart / shownApart;
    report::Background aligned = background;
    // A larger k means the scan must appear bigger, so it gets fewer dots per mm; the range check
    // uses the rounded value.
    aligned.dpi = report::roundMm(background.dpi / k);
    if (aligned.dpi < 10 || aligned.dpi > 4800)
        return std::nullopt;
    const QPointF at = page1 + k * (QPointF(background.x, background.y) - shown1);
    aligned.x = report::roundMm(at.x());
    aligned.y = report::roundMm(at.y());
    return aligned;
}

// Builds eight spin boxes, four per mark, named like mark1ShownX. Each is stored as
// boxes_[mark][i] in the order of names[], which shown and onPage rely on: indices 0 and 1 are the
// shown x and y, 2 and 3 the page x and y.
BackgroundAlignDialog::BackgroundAlignDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BackgroundAlignDialog"));
    setWindowTitle(QStringLiteral("底图对齐"));
    auto* form = new QFormLayout(this);
    auto* help =
        new QLabel(QStringLiteral("在底图上选两个相距较远的标记（如表格的左上角和右下角）。\n"
                                  "“现在位置”按标尺读出标记现在在页面上的位置，\n"
                                  "“应在位置”是它在票据上的实际位置（用尺量出）。"),
                   this);
    form->addRow(help);
    const char* names[] = {"ShownX", "ShownY", "PageX", "PageY"};
    const QString texts[] = {QStringLiteral("现在位置 左 (mm)"), QStringLiteral("现在位置 上 (mm)"),
                             QStringLiteral("应在位置 左 (mm)"),
                             QStringLiteral("应在位置 上 (mm)")};
    for (int mark = 0; mark < 2; ++mark) {
        form->addRow(new QLabel(QStringLiteral("标记 %1").arg(mark + 1), this));
        for (int i = 0; i < 4; ++i) {
            auto* box = new QDoubleSpinBox(this);
            box->setObjectName(QStringLiteral("mark%1%2").arg(mark + 1).arg(names[i]));
            // Negative values are allowed, so a mark can lie left of or above the page origin.
            box->setRange(-report::kMaxPageMm, report::kMaxPageMm);
            box->setDecimals(1);
            box->setSingleStep(0.1);
            boxes_[mark][i] = box;
            form->addRow(platform::labelFor(
                             QStringLiteral("标记 %1 %2").arg(mark + 1).arg(texts[i]), box, this),
                         box);
        }
    }
    // Must come after the mark rows, since it appends the buttons as the last row and fixes the
    // dialog's size.
    addOkCancel(this, form);
}

// mark indexes the 2-by-4 array directly, so only 0 and 1 are valid.
QPointF BackgroundAlignDialog::shown(int mark) const {
    return {boxes_[mark][0]->value(), boxes_[mark][1]->value()};
}

QPointF BackgroundAlignDialog::onPage(int mark) const {
    return {boxes_[mark][2]->value(), boxes_[mark][3]->value()};
}
