#include "report/prepared_file.h"

#include "platform/atomic_file.h"
#include "report/template_file.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace report {
namespace {

constexpr const char* kFormat = "piaoju-prepared";
constexpr int kVersion = 1;

QString pngBase64(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

void savePreparedReport(const PreparedReport& report, const QString& path) {
    QJsonArray pages;
    for (const PreparedPage& page : report.pages) {
        ReportTemplate one;
        one.page = page.page;
        one.objects = page.objects;
        QJsonObject images;
        for (const auto& [name, image] : page.images)
            images.insert(name, pngBase64(image));
        pages.append(QJsonObject{{"page", QJsonDocument::fromJson(serializeTemplate(one)).object()},
                                 {"images", images}});
    }
    const QJsonObject top{{"format", kFormat},
                          {"version", kVersion},
                          {"background", QJsonObject{{"image", report.background.image},
                                                     {"dpi", report.background.dpi}}},
                          {"pages", pages}};
    platform::writeFileAtomically(path, QJsonDocument(top).toJson(QJsonDocument::Compact));
}

PreparedReport loadPreparedReport(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TemplateError(path, QStringLiteral("无法读取文件（%1）").arg(file.errorString()));
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const QJsonObject top = document.object();
    if (top.value("format").toString() != QLatin1String(kFormat))
        throw TemplateError(path, QStringLiteral("不是本程序保存的报表"));
    if (top.value("version").toInt() != kVersion)
        throw TemplateError(
            path,
            QStringLiteral("版本 %1 不受支持").arg(top.value("version").toVariant().toString()));
    PreparedReport report;
    report.background.image = top.value("background").toObject().value("image").toString();
    report.background.dpi = top.value("background").toObject().value("dpi").toDouble(300);
    for (const QJsonValue& value : top.value("pages").toArray()) {
        const QJsonObject page = value.toObject();
        const ReportTemplate one =
            parseTemplate(QJsonDocument(page.value("page").toObject()).toJson(), path);
        PreparedPage prepared;
        prepared.page = one.page;
        prepared.objects = one.objects;
        const QJsonObject images = page.value("images").toObject();
        for (auto it = images.begin(); it != images.end(); ++it) {
            QImage image;
            if (!image.loadFromData(QByteArray::fromBase64(it.value().toString().toLatin1()),
                                    "PNG"))
                throw TemplateError(path, QStringLiteral("图片 %1 已损坏").arg(it.key()));
            prepared.images[it.key()] = image;
        }
        report.pages.push_back(std::move(prepared));
    }
    return report;
}

} // namespace report
