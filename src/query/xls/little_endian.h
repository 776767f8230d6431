#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace xls {

// Bytes written in the little-endian order of the file formats.
struct Bytes {
    QByteArray data;
    void u8(quint8 v) { data.append(static_cast<char>(v)); }
    void u16(quint16 v) {
        u8(static_cast<quint8>(v));
        u8(static_cast<quint8>(v >> 8));
    }
    void u32(quint32 v) {
        u16(static_cast<quint16>(v));
        u16(static_cast<quint16>(v >> 16));
    }
    void fill(qsizetype count) { data.append(count, '\0'); }
    void raw(const char* bytes, qsizetype count) { data.append(bytes, count); }
};

} // namespace xls
