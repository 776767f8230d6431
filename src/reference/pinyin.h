#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <string_view>

// Pinyin mnemonics of payer and item names: the first pinyin letter of each Chinese
// character, digits and Latin letters kept as typed. Pure functions over constant tables.
namespace reference {

// The mnemonic of a GBK text, e.g. 北京市海淀区ABC有限公司 gives bjshdqABCyxgs. Any bytes are
// accepted; those that stand for nothing yield nothing.
QByteArray PinyinInitials(QByteArrayView gbk);

// The mnemonic of a Unicode text, read through its GB18030 bytes (GBK's superset): characters
// outside GBK take four bytes there and yield nothing.
QString PinyinInitials(QStringView text);

// The first letter of CharPinyin of the same character, or the empty text.
std::string_view CharInitial(const char* bytes, qsizetype count);

// The reading of one character given its first byte and its length in bytes (1 or 2): a pinyin
// reading for a Chinese character, the character itself for a letter, digit or plain mark,
// the number for a numbered symbol, a transcription for a Greek letter, else the empty text.
// The view points into constant tables.
std::string_view CharPinyin(const char* bytes, qsizetype count);

} // namespace reference
