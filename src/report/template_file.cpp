/*
 * Reads report templates from JSON files and writes them back. loadTemplate reads the file under a
 * size bound and hands the bytes to parseTemplate, which checks the format tag and version first.
 * parseTemplate then uses a Reader for each JSON object level (template, page, background and each
 * object) to refuse unknown keys, wrong types and out-of-range numbers. Any Problem thrown on the
 * way is turned into a TemplateError that carries the path. The enum-name tables serve both
 * reading and serializeTemplate, so every name written is one the reader accepts.
 */
#include "report/template_file.h"

#include "platform/atomic_file.h"
#include "platform/bounded_read.h"
#include "platform/message_text.h"
#include "report/template_limits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cerrno>
#include <cmath>
#include <limits>
#include <utility>

namespace report {
namespace {

// This is thrown by the reading helpers and caught only in parseTemplate, which adds the file
// path; it never leaves this file.
struct Problem {
    QString text;
};

using platform::quoted;

// What a JSON value is, for a message that says a field has the wrong type.
QString kindOf(const QJsonValue& v) {
    // The description shows what was found in the field. For example, a number 3 is described as
    // "数 3" and a string as its quoted text.
    switch (v.type()) {
    case QJsonValue::String:
        return QStringLiteral("文字 \"%1\"").arg(quoted(v.toString()));
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QStringLiteral("数 %1").arg(v.toDouble());
    case QJsonValue::Array:
        return QStringLiteral("列表");
    case QJsonValue::Object:
        return QStringLiteral("JSON 对象");
    default:
        return QStringLiteral("null");
    }
}

// The names of the enums as the file spells them.
const std::pair<ObjectKind, const char*> kKinds[] = {{ObjectKind::Text, "text"},
                                                     {ObjectKind::Picture, "picture"},
                                                     {ObjectKind::Line, "line"},
                                                     {ObjectKind::Rectangle, "rectangle"}};
const std::pair<HAlign, const char*> kHAligns[] = {
    {HAlign::Left, "left"}, {HAlign::Center, "center"}, {HAlign::Right, "right"}};
const std::pair<VAlign, const char*> kVAligns[] = {
    {VAlign::Top, "top"}, {VAlign::Middle, "middle"}, {VAlign::Bottom, "bottom"}};
const std::pair<int, const char*> kFrameSides[] = {
    {FrameLeft, "left"}, {FrameTop, "top"}, {FrameRight, "right"}, {FrameBottom, "bottom"}};

// A value missing from the table gets the first entry's name, so serializing never writes an empty
// type or alignment.
template <class E, size_t N> const char* nameOf(const std::pair<E, const char*> (&table)[N], E v) {
    for (const auto& [value, name] : table) {
        if (value == v)
            return name;
    }
    return table[0].second;
}

// One JSON object being read: every key must be known, every value of the right type.
class Reader {
public:
    // All keys are checked here, before any value is read. A key not in `known` throws, so a
    // misspelt field is refused instead of being silently ignored.
    Reader(const QJsonObject& object, QString where, QStringList known)
        : object_(object), where_(std::move(where)) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!known.contains(it.key()))
                throw Problem{
                    QStringLiteral("%1有未知的字段 \"%2\"").arg(where_, quoted(it.key()))};
        }
    }

    bool has(const char* key) const { return object_.contains(QLatin1String(key)); }

    // This serves both fields that must be present and optional fields already confirmed with
    // has().
    QJsonValue required(const char* key) const {
        if (!has(key))
            throw Problem{QStringLiteral("%1缺少字段 \"%2\"").arg(where_, QLatin1String(key))};
        return object_.value(QLatin1String(key));
    }

    // Lengths that the template's limits bound (templateProblem) are read with any value.
    double mm(const char* key, double fallback, bool mustHave = false,
              double low = -std::numeric_limits<double>::max(),
              double high = std::numeric_limits<double>::max()) const {
        // When the key is absent and not required, the fallback is returned without range checking
        // or rounding.
        if (!mustHave && !has(key))
            return fallback;
        const QJsonValue v = required(key);
        if (!v.isDouble())
            throw Problem{QStringLiteral("%1的字段 \"%2\" 应是数，这里是%3")
                              .arg(where_, QLatin1String(key), kindOf(v))};
        // The bounds apply to the raw value before rounding. A margin of 500.04 is refused even
        // though it would round to 500.0, while 499.96 passes and is kept as 500.0.
        if (v.toDouble() < low || v.toDouble() > high)
            throw Problem{QStringLiteral("%1的字段 \"%2\" 应是 %3 到 %4 之间的数")
                              .arg(where_, QLatin1String(key))
                              .arg(low)
                              .arg(high)};
        // Every number read through here is kept to 0.1, including font sizes and dpi, not only
        // millimetres.
        return roundMm(v.toDouble());
    }

    // As in every accessor, a key that is present with the wrong type throws instead of falling
    // back.
    QString text(const char* key, const QString& fallback, bool mustHave = false) const {
        if (!mustHave && !has(key))
            return fallback;
        const QJsonValue v = required(key);
        if (!v.isString())
            throw Problem{
                QStringLiteral("%1的字段 \"%2\" 应是文字").arg(where_, QLatin1String(key))};
        return v.toString();
    }

    // Unlike the other accessors, this has no mustHave form: every boolean field is optional.
    bool flag(const char* key, bool fallback) const {
        if (!has(key))
            return fallback;
        const QJsonValue v = object_.value(QLatin1String(key));
        if (!v.isBool())
            throw Problem{QStringLiteral("%1的字段 \"%2\" 应是 true 或 false")
                              .arg(where_, QLatin1String(key))};
        return v.toBool();
    }

    template <class E, size_t N>
    E choice(const char* key, const std::pair<E, const char*> (&table)[N], E fallback,
             bool mustHave = false) const {
        if (!mustHave && !has(key))
            return fallback;
        // The word is read with mustHave, so a present key that is not text throws the text error.
        // Matching is exact and case-sensitive, so "Left" is refused.
        const QString word = text(key, QString(), true);
        for (const auto& [value, name] : table) {
            if (word == QLatin1String(name))
                return value;
        }
        throw Problem{QStringLiteral("%1的字段 \"%2\" 的值 \"%3\" 无法识别")
                          .arg(where_, QLatin1String(key), quoted(word))};
    }

    const QString& where() const { return where_; }

private:
    QJsonObject object_;
    QString where_;
};

// This runs before a Reader is built, because the Reader needs an object.
QJsonObject objectAt(const QJsonValue& value, const QString& where) {
    if (!value.isObject())
        throw Problem{QStringLiteral("%1应是一个 JSON 对象").arg(where)};
    return value.toObject();
}

Page readPage(const QJsonObject& json) {
    const Reader r(json, QStringLiteral("页面"),
                   {"width", "height", "orientation", "marginLeft", "marginTop", "marginRight",
                    "marginBottom"});
    Page page;
    page.width = r.mm("width", 0, true);
    page.height = r.mm("height", 0, true);
    // Any text other than "landscape" first reads as portrait. The next check then refuses
    // anything that is neither word; for example, "Landscape" throws.
    page.landscape = r.text("orientation", QStringLiteral("portrait")) == "landscape";
    if (r.has("orientation") && !page.landscape && r.text("orientation", {}) != "portrait")
        throw Problem{QStringLiteral("页面的字段 \"orientation\" 应是 portrait 或 landscape")};
    page.marginLeft = r.mm("marginLeft", 0, false, 0, 500);
    page.marginTop = r.mm("marginTop", 0, false, 0, 500);
    page.marginRight = r.mm("marginRight", 0, false, 0, 500);
    page.marginBottom = r.mm("marginBottom", 0, false, 0, 500);
    return page;
}

Background readBackground(const QJsonObject& json, int version) {
    QStringList known{"image", "dpi", "showInPreview"};
    // The x and y keys exist only from version 2 on. In a version-1 file they count as unknown
    // keys and throw.
    if (version >= 2)
        known += QStringList{"x", "y"};
    const Reader r(json, QStringLiteral("底图"), known);
    Background background;
    background.image = r.text("image", QString());
    background.dpi = r.mm("dpi", 300, false, 10, 4800);
    background.showInPreview = r.flag("showInPreview", false);
    // Negative offsets are allowed, so a scan may begin left of or above the paper.
    background.x = r.mm("x", 0, false, -kMaxPageMm, kMaxPageMm);
    background.y = r.mm("y", 0, false, -kMaxPageMm, kMaxPageMm);
    return background;
}

ReportObject readObject(const QJsonObject& json, int index, const QStringList& fields) {
    ReportObject o;
    // The name is taken before the Reader exists so that even the unknown-key message can name the
    // object. A missing or non-text name yields an empty string, which gets the message that
    // numbers the object by position.
    o.name = json.value("name").toString();
    if (o.name.isEmpty())
        throw Problem{QStringLiteral("第 %1 个对象没有名称").arg(index + 1)};
    const Reader r(json, QStringLiteral("对象 \"%1\"").arg(quoted(o.name)),
                   {"name", "type", "x", "y", "width", "height", "text", "font", "size", "bold",
                    "italic", "align", "valign", "wordWrap", "shrinkToFit", "frame", "picture",
                    "keepAspect", "lineWidth"});
    // The type must be present, because the fields allowed below depend on it.
    o.kind = r.choice("type", kKinds, ObjectKind::Text, true);
    o.box = QRectF(r.mm("x", 0, true), r.mm("y", 0, true), r.mm("width", 0, true),
                   r.mm("height", 0, true));
    // The line width is read for every kind, since lines, rectangles and text frames all use it;
    // it defaults to 0.2 mm.
    o.lineWidth = r.mm("lineWidth", o.lineWidth);
    // A field that belongs to another kind becomes an error naming this object's kind. For
    // example, a picture with a "font" key is refused instead of having its font dropped.
    const auto refuse = [&](std::initializer_list<const char*> keys, const QString& kindName) {
        for (const char* key : keys) {
            if (r.has(key))
                throw Problem{QStringLiteral("%1是%2，不能有字段 \"%3\"")
                                  .arg(r.where(), kindName, QLatin1String(key))};
        }
    };
    if (o.kind == ObjectKind::Text) {
        refuse({"picture", "keepAspect"}, QStringLiteral("文字"));
        o.text = r.text("text", QString());
        o.fontFamily = r.text("font", o.fontFamily);
        // The font size goes through mm only for its number check and its 0.1 rounding; the value
        // is in points.
        o.fontSize = r.mm("size", o.fontSize);
        o.bold = r.flag("bold", false);
        o.italic = r.flag("italic", false);
        o.hAlign = r.choice("align", kHAligns, HAlign::Left);
        o.vAlign = r.choice("valign", kVAligns, VAlign::Middle);
        o.wordWrap = r.flag("wordWrap", false);
        o.shrinkToFit = r.flag("shrinkToFit", true);
        if (r.has("frame")) {
            const QJsonValue frame = r.required("frame");
            if (!frame.isArray())
                throw Problem{r.where() + QStringLiteral("的字段 \"frame\" 应是边的列表")};
            // Sides are ORed into o.frame, so a side listed twice is harmless. A non-text entry
            // reads as an empty string, matches no side and is refused with its kind shown.
            for (const QJsonValue& side : frame.toArray()) {
                bool known = false;
                for (const auto& [bit, name] : kFrameSides) {
                    if (side.toString() == QLatin1String(name)) {
                        o.frame |= bit;
                        known = true;
                    }
                }
                if (!known)
                    throw Problem{r.where() +
                                  QStringLiteral("的边框 %1 无法识别").arg(kindOf(side))};
            }
        }
        // Field names are checked only when the caller passes the data set's columns; an empty
        // list skips the check.
        if (!fields.isEmpty()) {
            for (const QString& field : fieldsOf(o.text)) {
                if (!fields.contains(field))
                    throw Problem{
                        r.where() +
                        QStringLiteral("引用了数据集中没有的字段 [%1]").arg(quoted(field))};
            }
        }
    } else {
        refuse({"text", "font", "size", "bold", "italic", "align", "valign", "wordWrap",
                "shrinkToFit", "frame"},
               QString::fromLatin1(nameOf(kKinds, o.kind)));
        if (o.kind == ObjectKind::Picture) {
            o.picture = r.text("picture", QString());
            o.keepAspect = r.flag("keepAspect", false);
        } else {
            // Lines and rectangles take neither text nor picture fields.
            refuse({"picture", "keepAspect"}, QString::fromLatin1(nameOf(kKinds, o.kind)));
        }
    }
    return o;
}

} // namespace

// The full message names both the path and the problem, while problem_ keeps the bare problem
// text.
TemplateError::TemplateError(const QString& path, const QString& problem)
    : std::runtime_error(
          QStringLiteral("报表模板 %1 无法使用：%2。").arg(path, problem).toStdString()),
      problem_(problem) {}

ReportTemplate loadTemplate(const QString& path, const QStringList& fields) {
    const platform::BoundedRead read = platform::readBoundedFile(path, kMaxTemplateBytes);
    // Every status other than Read throws. ENOENT is singled out so that a missing file gets its
    // own message.
    switch (read.status) {
    case platform::BoundedRead::Read:
        break;
    case platform::BoundedRead::Unreadable:
        throw TemplateError(path, read.error == ENOENT ? QStringLiteral("文件不存在")
                                                       : QStringLiteral("无法读取文件"));
    case platform::BoundedRead::NotRegular:
        throw TemplateError(path, QStringLiteral("它不是普通文件（可能是文件夹、设备或管道）"));
    case platform::BoundedRead::TooLarge:
        throw TemplateError(
            path,
            QStringLiteral("文件太大：模板文件最大 %1 MB").arg(kMaxTemplateBytes / (1024 * 1024)));
    }
    return parseTemplate(read.bytes, path, fields);
}

ReportTemplate parseTemplate(const QByteArray& json, const QString& path,
                             const QStringList& fields) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // error.offset is the byte position at which the parser stopped.
    if (error.error != QJsonParseError::NoError)
        throw TemplateError(path,
                            QStringLiteral("文件已损坏，不是有效的 JSON（第 %1 个字节附近：%2）")
                                .arg(error.offset)
                                .arg(error.errorString()));
    // The format tag is checked before any Reader, so any other JSON file gets this short message
    // instead of a complaint about unknown fields.
    if (!document.isObject() ||
        document.object().value("format").toString() != QLatin1String(kTemplateFormat))
        throw TemplateError(path, QStringLiteral("不是本程序的报表模板"));
    try {
        const QJsonObject top = document.object();
        const Reader r(
            top, QStringLiteral("模板"),
            {"format", "version", "dataset", "page", "minFontSize", "background", "objects"});
        const QJsonValue version = r.required("version");
        if (!version.isDouble())
            throw Problem{QStringLiteral("字段 \"version\" 应是数（例如 %1），这里是%2")
                              .arg(kTemplateVersion)
                              .arg(kindOf(version))};
        // The version must be a whole number within the supported range. For example, 2.5 fails
        // the floor test, and anything above kTemplateVersion is refused instead of being read in
        // part.
        if (version.toDouble() != std::floor(version.toDouble()) ||
            version.toDouble() < kOldestTemplateVersion || version.toDouble() > kTemplateVersion)
            throw Problem{QStringLiteral("版本 %1 不受支持，本程序只能读取版本 %2 到 %3")
                              .arg(version.toDouble())
                              .arg(kOldestTemplateVersion)
                              .arg(kTemplateVersion)};
        ReportTemplate report;
        if (r.has("minFontSize")) {
            // The minFontSize field exists only from version 2 on; its presence in a version-1
            // file is an error.
            if (version.toDouble() < 2)
                throw Problem{QStringLiteral("版本 1 的模板不能有字段 \"minFontSize\"")};
            const QJsonValue points = r.required("minFontSize");
            if (!points.isDouble())
                throw Problem{
                    QStringLiteral("字段 \"minFontSize\" 应是数，这里是%1").arg(kindOf(points))};
            // The value is rounded to 0.1 point, like the other sizes.
            report.minFontSize = roundMm(points.toDouble());
        }
        report.dataset = r.text("dataset", report.dataset);
        // The page is required: a missing key throws from required(), and a non-object throws from
        // objectAt.
        report.page = readPage(objectAt(r.required("page"), QStringLiteral("页面")));
        if (r.has("background"))
            report.background = readBackground(
                objectAt(r.required("background"), QStringLiteral("底图")), version.toInt());
        const QJsonValue objects = r.required("objects");
        if (!objects.isArray())
            throw Problem{QStringLiteral("字段 \"objects\" 应是对象的列表")};
        // The count is checked before any entry is read, so an oversized list is refused without
        // parsing its objects.
        if (objects.toArray().size() > kMaxObjects)
            throw Problem{tooManyObjects(objects.toArray().size())};
        // Names must be unique because find returns only the first object with a given name.
        QSet<QString> names;
        int index = 0;
        for (const QJsonValue& value : objects.toArray()) {
            ReportObject object = readObject(
                objectAt(value, QStringLiteral("第 %1 个对象").arg(index + 1)), index, fields);
            if (names.contains(object.name))
                throw Problem{QStringLiteral("对象名称 \"%1\" 重复").arg(quoted(object.name))};
            names.insert(object.name);
            report.objects.push_back(std::move(object));
            ++index;
        }
        // This runs once every object is read and checks the template as a whole. Its message
        // becomes a Problem so that it also gets the path.
        if (const auto problem = templateProblem(report))
            throw Problem{*problem};
        return report;
    } catch (const Problem& problem) {
        throw TemplateError(path, problem.text);
    }
}

QByteArray serializeTemplate(const ReportTemplate& report) {
    // Page lengths are written as stored, whereas the object lengths below are rounded again.
    QJsonObject page{{"width", report.page.width},
                     {"height", report.page.height},
                     {"orientation", report.page.landscape ? "landscape" : "portrait"},
                     {"marginLeft", report.page.marginLeft},
                     {"marginTop", report.page.marginTop},
                     {"marginRight", report.page.marginRight},
                     {"marginBottom", report.page.marginBottom}};
    QJsonArray objects;
    for (const ReportObject& o : report.objects) {
        QJsonObject j{{"name", o.name},
                      {"type", nameOf(kKinds, o.kind)},
                      {"x", roundMm(o.box.x())},
                      {"y", roundMm(o.box.y())},
                      {"width", roundMm(o.box.width())},
                      {"height", roundMm(o.box.height())},
                      {"lineWidth", roundMm(o.lineWidth)}};
        // Only the fields of the object's kind are written, which matches what readObject accepts.
        // Lines and rectangles get just name, type, box and lineWidth.
        if (o.kind == ObjectKind::Text) {
            QJsonArray frame;
            for (const auto& [bit, name] : kFrameSides) {
                // Sides are written in the table's order, whatever order they were read in.
                if (o.frame & bit)
                    frame.append(name);
            }
            j.insert("text", o.text);
            j.insert("font", o.fontFamily);
            j.insert("size", roundMm(o.fontSize));
            j.insert("bold", o.bold);
            j.insert("italic", o.italic);
            j.insert("align", nameOf(kHAligns, o.hAlign));
            j.insert("valign", nameOf(kVAligns, o.vAlign));
            j.insert("wordWrap", o.wordWrap);
            j.insert("shrinkToFit", o.shrinkToFit);
            j.insert("frame", frame);
        } else if (o.kind == ObjectKind::Picture) {
            j.insert("picture", o.picture);
            j.insert("keepAspect", o.keepAspect);
        }
        objects.append(j);
    }
    // The format and version keys are left out here and spliced in at the front below.
    QJsonObject top{{"dataset", report.dataset},
                    {"page", page},
                    {"minFontSize", roundMm(report.minFontSize)},
                    {"objects", objects}};
    // A background without an image is left out entirely, so its dpi and offsets are not kept.
    // Reading the file back gives a default Background.
    if (!report.background.image.isEmpty())
        top.insert("background", QJsonObject{{"image", report.background.image},
                                             {"dpi", report.background.dpi},
                                             {"x", roundMm(report.background.x)},
                                             {"y", roundMm(report.background.y)},
                                             {"showInPreview", report.background.showInPreview}});
    // The format's name and version open the file, where a reader looks first.
    QByteArray json = QJsonDocument(top).toJson(QJsonDocument::Indented);
    // Offset 2 falls just after the "{" and newline that the indented output begins with. The
    // inserted lines carry their own indentation and end with a comma, because the keys written
    // above always follow them.
    json.insert(2, QByteArray("    \"format\": \"") + kTemplateFormat +
                       "\",\n    \"version\": " + QByteArray::number(kTemplateVersion) + ",\n");
    return json;
}

void saveTemplate(const ReportTemplate& report, const QString& path) {
    // The whole template is serialized before anything is written to the path.
    platform::writeFileAtomically(path, serializeTemplate(report));
}

} // namespace report
