#include "report/test_sheet.h"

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
    o.shrinkToFit = false;
    return o;
}

} // namespace

std::vector<QPointF> testSheetCrosshairs(QSizeF paperMm) {
    const double w = paperMm.width();
    const double h = paperMm.height();
    return {{30, 30},
            {w - 20, 30},
            {30, h - 20},
            {w - 20, h - 20},
            {std::round(w / 2), std::round(h / 2)}};
}

PreparedReport testSheet(const Page& page) {
    PreparedPage sheet;
    sheet.page = page;
    const QSizeF size = page.size();
    auto& objects = sheet.objects;
    // Rulers: a tick every millimetre, longer every 5, numbered every 10.
    for (int mm = 0; mm <= size.width(); ++mm) {
        const double tick = mm % 10 == 0 ? 5 : mm % 5 == 0 ? 3.5 : 2;
        objects.push_back(
            line(QStringLiteral("top%1").arg(mm), {double(mm), 0}, {double(mm), tick}));
        if (mm % 10 == 0 && mm > 0 && mm + 5 < size.width())
            objects.push_back(label(QStringLiteral("topLabel%1").arg(mm),
                                    QRectF(mm - 5, 5.5, 10, 3.5), QString::number(mm), 6,
                                    HAlign::Center));
    }
    for (int mm = 0; mm <= size.height(); ++mm) {
        const double tick = mm % 10 == 0 ? 5 : mm % 5 == 0 ? 3.5 : 2;
        objects.push_back(
            line(QStringLiteral("left%1").arg(mm), {0, double(mm)}, {tick, double(mm)}));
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
    objects.push_back(
        label(QStringLiteral("howto"), QRectF(30, 45, size.width() - 60, 30),
              QStringLiteral("打印机校准页：用直尺量出每个十字中心到纸张左边和上边的距离，"
                             "与标注的数值相比；实际位置偏右、偏下为正。"
                             "把两个差值填入校准对话框后再打印一次核对。"),
              10));
    objects.back().wordWrap = true;
    objects.back().vAlign = VAlign::Top;
    PreparedReport report;
    report.pages.push_back(std::move(sheet));
    return report;
}

} // namespace report
