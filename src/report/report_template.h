#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

// The report template: one page of paper and the objects placed on it, every length in
// millimetres from the paper's top-left corner. Kept in 0.1 mm steps (roundMm).
namespace report {

// Lengths are kept to 0.1 mm so that a template saved and loaded again is the same template.
double roundMm(double mm);
QRectF roundMm(const QRectF& box);

enum class ObjectKind { Text, Picture, Line, Rectangle };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

// Which sides of a text's box are drawn.
enum Frame : int {
    FrameNone = 0,
    FrameLeft = 1,
    FrameTop = 2,
    FrameRight = 4,
    FrameBottom = 8,
    FrameAll = 15
};

struct ReportObject {
    QString name; // unique within the template
    ObjectKind kind = ObjectKind::Text;
    QRectF box; // mm; a line runs from the box's top-left to its bottom-right corner

    // Text: static text with [column] fields of the data set.
    QString text;
    QString fontFamily = QStringLiteral("AR PL UMing CN");
    double fontSize = 10.5; // points
    bool bold = false;
    bool italic = false;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Middle;
    bool wordWrap = false;
    bool shrinkToFit = true; // a long text is set smaller rather than leave its box
    int frame = FrameNone;

    // Picture: a file of the program folder, or one given when the report is prepared.
    QString picture;
    bool keepAspect = false;

    double lineWidth = 0.2; // mm, for lines, rectangles and frames

    bool operator==(const ReportObject&) const = default;
};

// A scanned image of the paper form, shown under the page in the designer (and, when asked,
// in the preview) at its true size; never printed.
struct Background {
    // A file of the program folder ("report/scan.png", copied there by the designer, so that
    // the folder carries it along), or an absolute path as older templates have it; empty: none.
    QString image;
    double dpi = 300;    // the scan's pixels per inch on the page: its scale
    double x = 0, y = 0; // mm: where the scan's top-left corner lies on the page
    bool showInPreview = false;
    bool operator==(const Background&) const = default;
};

struct Page {
    double width = 210;  // mm, as the paper is fed
    double height = 297; // mm
    bool landscape = false;
    double marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0; // mm
    QSizeF size() const { return landscape ? QSizeF(height, width) : QSizeF(width, height); }
    bool operator==(const Page&) const = default;
};

// A text is set smaller to fit its box down to this size (points) and no further: below it a
// printed character is no longer read at a glance. Each template may set its own.
inline constexpr double kDefaultMinFontSize = 6;

struct ReportTemplate {
    Page page;
    double minFontSize = kDefaultMinFontSize;
    Background background;
    QString dataset = QStringLiteral("qkdst_s");
    std::vector<ReportObject> objects;

    ReportObject* find(const QString& name);
    const ReportObject* find(const QString& name) const;
    // A name of the form prefix + number that no object has yet.
    QString freeName(const QString& prefix) const;
    bool operator==(const ReportTemplate&) const = default;
};

// The [column] fields a text names, in order.
QStringList fieldsOf(const QString& text);

} // namespace report
