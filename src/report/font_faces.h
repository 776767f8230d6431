#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <optional>

// Chinese type faces. Templates name faces as the shops' Windows machines call them (宋体,
// SimSun, 黑体, 仿宋, 楷体); those names are not installed here, and left to the font system a
// Chinese text in them comes out in whatever CJK face it meets first, often a Japanese one. A
// name is mapped to the installed face of the same style (Song, Hei, Fangsong, Kai), and every
// font falls back on a simplified-Chinese face for the characters its own face lacks.
namespace report {

enum class FaceStyle { Song, Hei, Fangsong, Kai };

// The style a Windows or common face name stands for; nothing for another name.
std::optional<FaceStyle> styleOfName(const QString& family);
// The installed face drawn for `family`: the family itself when it is installed and no alias
// of a style, else the installed face of its style, else the Song face.
QString installedFace(const QString& family);
// The installed faces that write simplified Chinese, Song face first.
QStringList installedChineseFaces();
// A font of `family` as the report draws it: the installed face and the Chinese fallback.
QFont reportFont(const QString& family);

} // namespace report
