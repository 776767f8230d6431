/*
 * Checks a loaded or edited template against the limits declared in the header and turns the first
 * one it breaks into a Chinese message. templateProblem checks the page-level values first, then
 * runs each object through objectProblem, and stops at the first problem, so a template with
 * several faults reports only one. minFontSizeProblem, tooManyObjects and pictureNameProblem are
 * public, so other callers can use the same words for a single value.
 */
#include "report/template_limits.h"

#include "platform/message_text.h"

#include <QDir>
#include <cmath>

namespace report {
namespace {

QString objectName(const ReportObject& o) {
    return QStringLiteral("对象 \"%1\"").arg(platform::quoted(o.name));
}

// Both bounds are inclusive, so a font of exactly 72 points passes; NaN and infinities never pass.
bool within(double value, double low, double high) {
    return std::isfinite(value) && value >= low && value <= high;
}

// The checks run in a fixed order (name, geometry, line width, text, font name, font size,
// picture), and only the first failure is returned.
std::optional<QString> objectProblem(const ReportObject& o) {
    if (o.name.size() > kMaxNameCharacters)
        return QStringLiteral("对象名称 \"%1\" 太长：最多 %2 个字")
            .arg(platform::quoted(o.name))
            .arg(kMaxNameCharacters);
    // A line may run in any direction; a box has a width and a height.
    const double lowSize = o.kind == ObjectKind::Line ? -kMaxPageMm : 0;
    // A line's box comes from its two end points. A line drawn from (10, 0) to (5, 0) has width -5
    // and passes because lowSize is -600 for lines; the same box on a text object fails.
    if (!within(o.box.x(), -kMaxPageMm, kMaxPageMm) ||
        !within(o.box.y(), -kMaxPageMm, kMaxPageMm) ||
        !within(o.box.width(), lowSize, kMaxPageMm) || !within(o.box.height(), lowSize, kMaxPageMm))
        return QStringLiteral(
                   "%1的位置或大小超出范围：位置应在 %2 到 %3 毫米之间，宽和高不能超过 %3 毫米")
            .arg(objectName(o))
            .arg(-kMaxPageMm)
            .arg(kMaxPageMm);
    if (!within(o.lineWidth, 0, kMaxLineWidthMm))
        return QStringLiteral("%1的线宽应在 0 到 %2 毫米之间")
            .arg(objectName(o))
            .arg(kMaxLineWidthMm);
    if (o.text.size() > kMaxTextCharacters)
        return QStringLiteral("%1的文字太长：最多 %2 个字，这里有 %3 个字")
            .arg(objectName(o))
            .arg(kMaxTextCharacters)
            .arg(o.text.size());
    if (o.fontFamily.size() > kMaxNameCharacters)
        return QStringLiteral("%1的字体名称太长：最多 %2 个字")
            .arg(objectName(o))
            .arg(kMaxNameCharacters);
    if (!within(o.fontSize, kMinFontPoints, kMaxFontPoints))
        return QStringLiteral("%1的字号应在 %2 到 %3 磅之间")
            .arg(objectName(o))
            .arg(kMinFontPoints)
            .arg(kMaxFontPoints);
    // The picture's own phrase gets the object's name and 的 in front, so the two read as one
    // sentence.
    if (const auto problem = pictureNameProblem(o.picture))
        return objectName(o) + QStringLiteral("的") + *problem;
    return std::nullopt;
}

} // namespace

std::optional<QString> minFontSizeProblem(double points) {
    if (!within(points, kMinFontPoints, kMaxFontPoints))
        return QStringLiteral("最小字号应在 %1 到 %2 磅之间")
            .arg(kMinFontPoints)
            .arg(kMaxFontPoints);
    return std::nullopt;
}

QString tooManyObjects(qsizetype count) {
    return QStringLiteral("对象太多：一个模板最多 %1 个对象，这里有 %2 个")
        .arg(kMaxObjects)
        .arg(count);
}

std::optional<QString> pictureNameProblem(const QString& name) {
    if (name.isEmpty())
        return std::nullopt;
    if (name.size() > kMaxPathCharacters)
        return QStringLiteral("图片文件名太长：最多 %1 个字").arg(kMaxPathCharacters);
    const QString shown = platform::quoted(name);
    // Only files of the program folder: a template from elsewhere must not make the program
    // read, or show, any other file of the machine.
    bool climbs = false;
    // The split runs on a copy with backslashes turned into slashes, so "a\..\b" is caught like
    // "a/../b". Only a whole ".." part counts, so "..png" or "x..y" passes.
    for (const QString& part :
         QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/')))
        climbs = climbs || part == QLatin1String("..");
    // QDir::isAbsolutePath follows the platform's rules; the leading backslash and tilde checks
    // refuse root-relative and home-relative forms on any platform.
    if (QDir::isAbsolutePath(name) || name.startsWith(QLatin1Char('\\')) ||
        name.startsWith(QLatin1Char('~')) || climbs)
        return QStringLiteral("图片 \"%1\" 不在程序文件夹内：图片只能是程序文件夹中的文件，"
                              "路径不能以 / 开头，也不能含有 ..")
            .arg(shown);
    return std::nullopt;
}

std::optional<QString> templateProblem(const ReportTemplate& report) {
    if (report.dataset.size() > kMaxNameCharacters)
        return QStringLiteral("数据集名称太长：最多 %1 个字").arg(kMaxNameCharacters);
    const QSizeF paper(report.page.width, report.page.height);
    if (!within(paper.width(), kMinPageMm, kMaxPageMm) ||
        !within(paper.height(), kMinPageMm, kMaxPageMm))
        return QStringLiteral("页面的宽和高应在 %1 到 %2 毫米之间，这里是 %3 × %4 毫米")
            .arg(kMinPageMm)
            .arg(kMaxPageMm)
            .arg(paper.width())
            .arg(paper.height());
    if (const auto problem = minFontSizeProblem(report.minFontSize))
        return *problem;
    if (report.background.image.size() > kMaxPathCharacters)
        return QStringLiteral("底图文件名太长：最多 %1 个字").arg(kMaxPathCharacters);
    // The count is checked before any object is, so an oversized template reports too many objects
    // without all of them being checked first.
    if (report.objects.size() > size_t(kMaxObjects))
        return tooManyObjects(qsizetype(report.objects.size()));
    for (const ReportObject& o : report.objects) {
        if (auto problem = objectProblem(o))
            return problem;
    }
    return std::nullopt;
}

} // namespace report
