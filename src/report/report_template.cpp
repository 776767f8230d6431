/*
 * Rounds lengths to 0.1 mm, looks up template objects by name, finds an unused numbered name, and
 * extracts the [column] field names a text refers to.
 */
#include "report/report_template.h"

#include <QRegularExpression>
#include <cmath>

namespace report {

double roundMm(double mm) {
    // For example, 12.34 becomes 123.4, rounds to 123 and gives 12.3. Halves round away from zero:
    // -1.25 becomes -12.5, then -13, then -1.3.
    return std::round(mm * 10.0) / 10.0;
}

QRectF roundMm(const QRectF& box) {
    return {roundMm(box.x()), roundMm(box.y()), roundMm(box.width()), roundMm(box.height())};
}

ReportObject* ReportTemplate::find(const QString& name) {
    for (ReportObject& object : objects) {
        if (object.name == name)
            return &object;
    }
    return nullptr;
}

const ReportObject* ReportTemplate::find(const QString& name) const {
    // This shares the search with the non-const overload; the object is only read here.
    return const_cast<ReportTemplate*>(this)->find(name);
}

QString ReportTemplate::freeName(const QString& prefix) const {
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!find(name))
            return name;
    }
}

QStringList fieldsOf(const QString& text) {
    static const QRegularExpression field(QStringLiteral("\\[([^\\[\\]]+)\\]"));
    QStringList fields;
    for (const QRegularExpressionMatch& m : field.globalMatch(text))
        fields << m.captured(1);
    return fields;
}

} // namespace report
