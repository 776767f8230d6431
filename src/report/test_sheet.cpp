/*
 * Builds the printer calibration sheet as a one-page PreparedReport made directly from line and
 * label objects, not from a template. testSheet draws rulers along the top and left edges, a
 * crosshair with its coordinates at each point that testSheetCrosshairs gives, a header naming the
 * printer and offset, and the calibrationRule text. correctedOffset does the arithmetic that rule
 * describes.
 */
#include "report/test_sheet.h"

#include "report/printer_offsets.h"

namespace report {
namespace {

ReportObject line(const QString& name, QPointF from, QPointF to, double width = 0.1) {
    ReportObject o;
    o.name = name;
    o.kind = ObjectKind::Line;
    o.box = QRectF(from, to);
    o.lineWidth = width;
    return o;
}

ReportObject label(const QString& name, const QRectF& box, const QString& text, double size,
                   HAlign align = HAlign::Left) {
    ReportObject o;
    o.name = name;
    o.box = box;
    o.text = text;
    o.fontSize = size;
    o.hAlign = align;
    // Ruler and crosshair labels keep their given size; the header and the rule turn shrinking
    // back on after they are added.
    o.shrinkToFit = false;
    return o;
}

} // namespace

std::vector<QPointF> testSheetCrosshairs(QSizeF paperMm) {
    const double w = paperMm.width();
    const double h = paperMm.height();
    // There are four points 20 to 30 mm in from the corners and one at the rounded centre. On 210
    // × 297 paper they are (30, 30), (190, 30), (30, 277), (190, 277) and (105, 149), since
    // std::round takes 148.5 up.
    return {{30, 30},
            {w - 20, 30},
            {30, h - 20},
            {w - 20, h - 20},
            {std::round(w / 2), std::round(h / 2)}};
}

QString calibrationRule() {
    return QStringLiteral(
        "量出每个十字中心到纸张左边、上边的距离，减去十字旁标注的数值，就是实测偏差："
        "偏右、偏下为正，偏左、偏上为负。把实测偏差原样填入“打印机校准”对话框并保存，"
        "程序会从当前偏移中扣除它；再打印一张校准页核对，十字应正好落在标注的位置。");
}

// Example: a current offset of (1.0, -0.5) and a measured difference of (0.8, 0.3) give (0.2,
// -0.8) before roundMm.
QPointF correctedOffset(QPointF current, QPointF measured) {
    return {roundMm(current.x() - measured.x()), roundMm(current.y() - measured.y())};
}

PreparedReport testSheet(const Page& page, const QString& printer, QPointF offsetMm) {
    PreparedPage sheet;
    sheet.page = page;
    const QSizeF size = page.size();
    auto& objects = sheet.objects;
    // Rulers: a tick every millimetre, longer every 5, numbered every 10.
    for (int mm = 0; mm <= size.width(); ++mm) {
        // A tick is 5 mm long on every tenth millimetre, 3.5 mm on the other fifths and 2 mm
        // elsewhere; each name carries its millimetre, so every ruler object has its own name.
        const double tick = mm % 10 == 0 ? 5 : mm % 5 == 0 ? 3.5 : 2;
        objects.push_back(
            line(QStringLiteral("top%1").arg(mm), {double(mm), 0}, {double(mm), tick}));
        // A top label spans mm - 5 to mm + 5, so it is drawn only when that stays inside the
        // sheet; on 210 mm paper the last one is 200.
        if (mm % 10 == 0 && mm > 0 && mm + 5 < size.width())
            objects.push_back(label(QStringLiteral("topLabel%1").arg(mm),
                                    QRectF(mm - 5, 5.5, 10, 3.5), QString::number(mm), 6,
                                    HAlign::Center));
    }
    for (int mm = 0; mm <= size.height(); ++mm) {
        const double tick = mm % 10 == 0 ? 5 : mm % 5 == 0 ? 3.5 : 2;
        objects.push_back(
            line(QStringLiteral("left%1").arg(mm), {0, double(mm)}, {tick, double(mm)}));
        // Left labels are 3.5 mm tall and centred on their tick, so they need a smaller margin; on
        // 297 mm paper, 290 still gets one.
        if (mm % 10 == 0 && mm > 0 && mm + 2 < size.height())
            objects.push_back(label(QStringLiteral("leftLabel%1").arg(mm),
                                    QRectF(5.5, mm - 1.75, 10, 3.5), QString::number(mm), 6));
    }
    int n = 0;
    for (const QPointF c : testSheetCrosshairs(size)) {
        ++n;
        objects.push_back(
            line(QStringLiteral("crossH%1").arg(n), c - QPointF(6, 0), c + QPointF(6, 0)));
        objects.push_back(
            line(QStringLiteral("crossV%1").arg(n), c - QPointF(0, 6), c + QPointF(0, 6)));
        objects.push_back(label(QStringLiteral("crossLabel%1").arg(n),
                                QRectF(c + QPointF(1.5, 1), QSizeF(40, 4)),
                                QStringLiteral("(%1, %2) mm").arg(c.x()).arg(c.y()), 7));
    }
    const QString header =
        QStringLiteral("打印机校准页　打印机：%1　本页已按当前偏移（%2）打印")
            .arg(printer.isEmpty() ? QStringLiteral("（未选择）") : printer, offsetText(offsetMm));
    objects.push_back(
        label(QStringLiteral("header"), QRectF(20, 12, size.width() - 30, 5), header, 9));
    objects.back().shrinkToFit = true;
    // The rule goes where no crosshair or label is: above the middle cross on a tall sheet,
    // left of it on a low one (an invoice form).
    const double bandHeight = size.height() / 2 - 10 - 40;
    const QRectF ruleBox = bandHeight >= 25
                               ? QRectF(40, 40, size.width() - 70, bandHeight)
                               : QRectF(40, 40, size.width() / 2 - 10 - 40, size.height() - 70);
    objects.push_back(label(QStringLiteral("rule"), ruleBox, calibrationRule(), 10));
    objects.back().wordWrap = true;
    objects.back().shrinkToFit = true;
    objects.back().vAlign = VAlign::Top;
    PreparedReport report;
    report.pages.push_back(std::move(sheet));
    return report;
}

} // namespace report
