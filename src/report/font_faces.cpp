#include "report/font_faces.h"

#include <QFontDatabase>
#include <QRegularExpression>
#include <optional>

namespace report {
namespace {

struct StyleNames {
    FaceStyle style;
    // How templates name the style: Windows' names in Chinese and Latin letters.
    QStringList aliases;
    // The faces that draw it, best first: the Windows face itself when a shop installed it,
    // then the Debian packages' faces (fonts-arphic-uming, fonts-noto-cjk, fonts-wqy-zenhei,
    // fonts-arphic-ukai).
    QStringList faces;
};

const std::vector<StyleNames>& styles() {
    static const std::vector<StyleNames> table{
        {FaceStyle::Song,
         {"宋体", "SimSun", "新宋体", "NSimSun", "宋体-方正超大字符集", "SimSun-ExtB", "Song",
          "STSong", "华文宋体", "方正书宋_GBK"},
         {"SimSun", "AR PL UMing CN", "Noto Serif CJK SC", "AR PL SungtiL GB"}},
        {FaceStyle::Hei,
         {"黑体", "SimHei", "微软雅黑", "Microsoft YaHei", "STHeiti", "华文黑体", "Hei"},
         {"SimHei", "Noto Sans CJK SC", "WenQuanYi Zen Hei", "WenQuanYi Micro Hei"}},
        // No Debian package has a Fangsong face for simplified Chinese: Kai, its nearest
        // relative among the installed faces, stands in until a shop installs one.
        {FaceStyle::Fangsong,
         {"仿宋", "仿宋_GB2312", "FangSong", "FangSong_GB2312", "STFangsong", "华文仿宋"},
         {"FangSong", "仿宋", "FangSong_GB2312", "FandolFang", "AR PL UKai CN", "AR PL KaitiM GB",
          "AR PL UMing CN"}},
        {FaceStyle::Kai,
         {"楷体", "楷体_GB2312", "KaiTi", "KaiTi_GB2312", "STKaiti", "华文楷体"},
         {"KaiTi", "AR PL UKai CN", "AR PL KaitiM GB", "LXGW WenKai", "AR PL UMing CN"}},
    };
    return table;
}

bool installed(const QString& family) {
    // families() names the faces fontconfig has; a face's other names (its Chinese name)
    // are not listed, so compare case-insensitively with the listed ones only.
    static const QStringList all = QFontDatabase::families();
    return all.contains(family, Qt::CaseInsensitive);
}

QString firstInstalled(const QStringList& faces) {
    for (const QString& face : faces) {
        if (installed(face))
            return face;
    }
    return {};
}

} // namespace

std::optional<FaceStyle> styleOfName(const QString& family) {
    const QString name = family.trimmed();
    for (const StyleNames& s : styles()) {
        if (s.aliases.contains(name, Qt::CaseInsensitive))
            return s.style;
    }
    return std::nullopt;
}

QString installedFace(const QString& family) {
    const auto faceOf = [](FaceStyle style) {
        for (const StyleNames& s : styles()) {
            if (s.style == style)
                return firstInstalled(s.faces);
        }
        return QString();
    };
    const std::optional<FaceStyle> style = styleOfName(family);
    if (!style && installed(family.trimmed()))
        return family.trimmed();
    const QString face = faceOf(style.value_or(FaceStyle::Song));
    // Nothing of the style installed: the Song face, else the name as written.
    if (!face.isEmpty())
        return face;
    const QString song = faceOf(FaceStyle::Song);
    return song.isEmpty() ? family : song;
}

QStringList installedChineseFaces() {
    QStringList faces;
    const QString song = installedFace(QStringLiteral("宋体"));
    for (const QString& family : QFontDatabase::families(QFontDatabase::SimplifiedChinese)) {
        // Faces made for Japanese, Korean or the traditional forms draw some simplified
        // characters differently; a private face (a leading dot) is not one to choose.
        if (family.startsWith(QLatin1Char('.')) ||
            family.contains(QRegularExpression(QStringLiteral("\\b(JP|KR|TC|HK|TW|MBE)\\b"))))
            continue;
        if (family != song)
            faces << family;
    }
    faces.sort(Qt::CaseInsensitive);
    if (installed(song))
        faces.prepend(song);
    return faces;
}

QFont reportFont(const QString& family) {
    QFont font;
    const QString face = installedFace(family);
    const QString song = installedFace(QStringLiteral("宋体"));
    // The second family takes the characters the first lacks, so they are simplified
    // Chinese forms and never come from a Japanese face.
    font.setFamilies(face == song ? QStringList{face} : QStringList{face, song});
    return font;
}

} // namespace report
