#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// Text crosses byte boundaries (settings file, QR payload, pinyin) as GB18030, the superset
// of GBK: every GBK character keeps its GBK bytes and nothing else is lost.
namespace platform {

// Encodes text as GB18030. Every Unicode scalar value has a GB18030 form, so this never fails;
// unpaired surrogates are replaced by '?'.
QByteArray toGb18030(QStringView text);

// Decodes GB18030 bytes; nullopt when the bytes are not valid GB18030.
std::optional<QString> fromGb18030(QByteArrayView bytes);

} // namespace platform
