/*
 * Saves and loads a prepared report as one compact JSON file: a format name and version, the
 * background settings, and each page stored in the template's own serialized form next to its
 * pictures as base64 PNG text. Loading reads the file through a size-bounded read, checks format
 * and version, parses each page with parseTemplate and decodes each distinct picture text once,
 * adding up pixels against a total cap. Every failure while loading becomes a PreparedFileError
 * naming the file; saving goes through an atomic file replacement.
 */
#include "report/prepared_file.h"

#include "platform/atomic_file.h"
#include "platform/bounded_read.h"
#include "platform/message_text.h"
#include "report/picture_file.h"
#include "report/template_file.h"
#include "report/template_limits.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace report {
namespace {

constexpr const char* kFormat = "piaoju-prepared";
// Loading accepts exactly this version; any other number, including a missing one read as 0, is
// refused.
constexpr int kVersion = 1;
// A saved report is one page per invoice, each with its texts and its (shared) QR picture.
constexpr qint64 kMaxPreparedBytes = 64 * 1024 * 1024;
// The pictures of all pages together, counted once each however many pages show them.
constexpr qint64 kMaxPreparedPixels = 2 * kMaxPicturePixels;

// PNG is lossless, so a reopened page shows the same pixels; if saving fails the text is empty,
// which loading would refuse as a damaged picture.
QString pngBase64(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

PreparedFileError::PreparedFileError(const QString& path, const QString& problem)
    : std::runtime_error(
          QStringLiteral("已生成的报表 %1 无法打开：%2。").arg(path, problem).toStdString()) {}

void savePreparedReport(const PreparedReport& report, const QString& path) {
    QJsonArray pages;
    for (const PreparedPage& page : report.pages) {
        // A page is carried in a ReportTemplate so serializeTemplate writes it, and parseTemplate
        // reads it back, in the template format; the background is left out here and saved once at
        // the top.
        ReportTemplate one;
        one.page = page.page;
        one.minFontSize = page.minFontSize;
        one.objects = page.objects;
        QJsonObject images;
        for (const auto& [name, image] : page.images)
            images.insert(name, pngBase64(image));
        // serializeTemplate's bytes are parsed back into a JSON object so the page nests as an
        // object, not as a string.
        pages.append(QJsonObject{{"page", QJsonDocument::fromJson(serializeTemplate(one)).object()},
                                 {"images", images}});
    }
    const QJsonObject top{{"format", kFormat},
                          {"version", kVersion},
                          {"background", QJsonObject{{"image", report.background.image},
                                                     {"dpi", report.background.dpi},
                                                     {"x", report.background.x},
                                                     {"y", report.background.y}}},
                          {"pages", pages}};
    platform::writeFileAtomically(path, QJsonDocument(top).toJson(QJsonDocument::Compact));
}

PreparedReport loadPreparedReport(const QString& path) {
    const platform::BoundedRead read = platform::readBoundedFile(path, kMaxPreparedBytes);
    switch (read.status) {
    case platform::BoundedRead::Read:
        break;
    case platform::BoundedRead::Unreadable:
        throw PreparedFileError(path, QStringLiteral("文件不存在或无法读取"));
    case platform::BoundedRead::NotRegular:
        throw PreparedFileError(path, QStringLiteral("它不是普通文件（可能是文件夹、设备或管道）"));
    case platform::BoundedRead::TooLarge:
        throw PreparedFileError(
            path, QStringLiteral("文件太大：最大 %1 MB").arg(kMaxPreparedBytes / (1024 * 1024)));
    }
    // Malformed JSON gives a null document whose object is empty, so it fails the format check
    // below.
    const QJsonDocument document = QJsonDocument::fromJson(read.bytes);
    const QJsonObject top = document.object();
    if (top.value("format").toString() != QLatin1String(kFormat))
        throw PreparedFileError(path, QStringLiteral("文件已损坏，或不是本程序保存的报表"));
    if (top.value("version").toInt() != kVersion)
        throw PreparedFileError(
            path, QStringLiteral("版本 %1 不受支持")
                      .arg(platform::quoted(top.value("version").toVariant().toString())));
    PreparedReport report;
    std::map<QString, QImage> decoded; // by their text: the same picture on every page is one
    qint64 pixels = 0;
    report.background.image = top.value("background").toObject().value("image").toString();
    // Missing background values take the defaults of 300 dpi and an offset of 0.
    report.background.dpi = top.value("background").toObject().value("dpi").toDouble(300);
    report.background.x = top.value("background").toObject().value("x").toDouble(0);
    report.background.y = top.value("background").toObject().value("y").toDouble(0);
    for (const QJsonValue& value : top.value("pages").toArray()) {
        const QJsonObject page = value.toObject();
        ReportTemplate one;
        try {
            // Each page goes back through parseTemplate, so a saved page meets the same checks a
            // template file does.
            one = parseTemplate(QJsonDocument(page.value("page").toObject()).toJson(), path);
        } catch (const TemplateError& e) {
            // A page is stored in the template's own format; the problem is the page's.
            QString problem = e.problem();
            problem.replace(QStringLiteral("报表模板"), QStringLiteral("页面"))
                .replace(QStringLiteral("模板"), QStringLiteral("页面"));
            throw PreparedFileError(
                path,
                QStringLiteral("第 %1 页已损坏：%2").arg(report.pages.size() + 1).arg(problem));
        }
        PreparedPage prepared;
        prepared.page = one.page;
        prepared.minFontSize = one.minFontSize;
        prepared.objects = one.objects;
        const QJsonObject images = page.value("images").toObject();
        for (auto it = images.begin(); it != images.end(); ++it) {
            const QString text = it.value().toString();
            auto known = decoded.find(text);
            if (known == decoded.end()) {
                try {
                    const QImage image =
                        decodePicture(QByteArray::fromBase64(text.toLatin1()), it.key());
                    // Only a newly decoded picture adds to the total: one QR of 300 × 300 on 50
                    // pages counts 90000 pixels, not 4.5 million.
                    pixels += qint64(image.width()) * image.height();
                    known = decoded.emplace(text, image).first;
                } catch (const PictureError&) {
                    throw PreparedFileError(
                        path,
                        QStringLiteral("图片 %1 已损坏或太大").arg(platform::quoted(it.key())));
                }
                // The total is checked after each new picture, so loading stops at the first one
                // that takes it over the cap.
                if (pixels > kMaxPreparedPixels)
                    throw PreparedFileError(path,
                                            QStringLiteral("图片太多：所有图片合计最多 %1 万像素")
                                                .arg(kMaxPreparedPixels / 10000));
            }
            // Each page gets its own QImage value; QImage shares pixel data implicitly, so repeats
            // stay cheap.
            prepared.images[it.key()] = known->second;
        }
        report.pages.push_back(std::move(prepared));
    }
    return report;
}

} // namespace report
