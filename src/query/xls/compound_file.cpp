#include "query/xls/compound_file.h"

#include "query/xls/little_endian.h"

#include <QtEndian>
#include <vector>

namespace xls {
namespace {

constexpr int kSector = 512;
constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kDifatSector = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr int kHeaderDifat = 109;                // FAT sector numbers held by the header
constexpr int kDifatPerSector = kSector / 4 - 1; // the last entry chains to the next
constexpr int kFatPerSector = kSector / 4;
constexpr qsizetype kMiniCutoff = 4096;

int sectorsFor(qsizetype bytes) {
    return static_cast<int>((bytes + kSector - 1) / kSector);
}

// One 128-byte directory entry.
QByteArray directoryEntry(const QString& name, quint8 type, quint32 child, quint32 start,
                          quint32 size) {
    Bytes entry;
    const QString shown = name.left(31);
    for (const QChar c : shown)
        entry.u16(c.unicode());
    entry.fill(64 - 2 * shown.size());
    entry.u16(static_cast<quint16>(name.isEmpty() ? 0 : 2 * (shown.size() + 1)));
    entry.u8(type);
    entry.u8(1);          // black
    entry.u32(kNoStream); // left sibling
    entry.u32(kNoStream); // right sibling
    entry.u32(child);
    entry.fill(16 + 4 + 8 + 8); // class id, state bits, created, modified
    entry.u32(start);
    entry.u32(size);
    entry.u32(0);
    return entry.data;
}

} // namespace

QByteArray compoundFile(const QString& name, QByteArray stream) {
    if (stream.size() < kMiniCutoff)
        stream.append(kMiniCutoff - stream.size(), '\0');
    const int streamSectors = sectorsFor(stream.size());
    const int directorySectors = 1;
    // The FAT covers every sector, its own and the DIFAT's included: grow both until they fit.
    int fatSectors = 0;
    int difatSectors = 0;
    for (;;) {
        const int total = streamSectors + directorySectors + fatSectors + difatSectors;
        const int neededFat = (total + kFatPerSector - 1) / kFatPerSector;
        const int neededDifat =
            neededFat > kHeaderDifat
                ? (neededFat - kHeaderDifat + kDifatPerSector - 1) / kDifatPerSector
                : 0;
        if (neededFat == fatSectors && neededDifat == difatSectors)
            break;
        fatSectors = neededFat;
        difatSectors = neededDifat;
    }
    const quint32 directoryStart = static_cast<quint32>(streamSectors);
    const quint32 fatStart = directoryStart + directorySectors;
    const quint32 difatStart = fatStart + static_cast<quint32>(fatSectors);

    std::vector<quint32> fat(static_cast<size_t>(fatSectors) * kFatPerSector, kFree);
    for (int s = 0; s < streamSectors; ++s)
        fat[static_cast<size_t>(s)] =
            s + 1 < streamSectors ? static_cast<quint32>(s + 1) : kEndOfChain;
    fat[directoryStart] = kEndOfChain;
    for (int s = 0; s < fatSectors; ++s)
        fat[fatStart + static_cast<quint32>(s)] = kFatSector;
    for (int s = 0; s < difatSectors; ++s)
        fat[difatStart + static_cast<quint32>(s)] = kDifatSector;

    Bytes out;
    out.data.reserve((1 + streamSectors + directorySectors + fatSectors + difatSectors) * kSector);
    // Header.
    out.raw("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    out.fill(16);    // class id
    out.u16(0x003E); // minor version
    out.u16(0x0003); // major version: 512-byte sectors
    out.u16(0xFFFE); // little-endian
    out.u16(9);      // sector size 2^9
    out.u16(6);      // mini sector size 2^6
    out.fill(6);
    out.u32(0); // directory sectors (always 0 in version 3)
    out.u32(static_cast<quint32>(fatSectors));
    out.u32(directoryStart);
    out.u32(0); // transactions
    out.u32(static_cast<quint32>(kMiniCutoff));
    out.u32(kEndOfChain); // no mini FAT
    out.u32(0);
    out.u32(difatSectors ? difatStart : kEndOfChain);
    out.u32(static_cast<quint32>(difatSectors));
    for (int i = 0; i < kHeaderDifat; ++i)
        out.u32(i < fatSectors ? fatStart + static_cast<quint32>(i) : kFree);
    // The stream.
    out.data.append(stream);
    out.fill(streamSectors * kSector - stream.size());
    // Directory: the root, the stream, two unused entries.
    out.data.append(directoryEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0));
    out.data.append(directoryEntry(name, 2, kNoStream, 0, static_cast<quint32>(stream.size())));
    out.data.append(directoryEntry(QString(), 0, kNoStream, 0, 0));
    out.data.append(directoryEntry(QString(), 0, kNoStream, 0, 0));
    // FAT.
    for (const quint32 entry : fat)
        out.u32(entry);
    // DIFAT: the FAT sectors the header could not hold.
    for (int d = 0; d < difatSectors; ++d) {
        for (int i = 0; i < kDifatPerSector; ++i) {
            const int fatIndex = kHeaderDifat + d * kDifatPerSector + i;
            out.u32(fatIndex < fatSectors ? fatStart + static_cast<quint32>(fatIndex) : kFree);
        }
        out.u32(d + 1 < difatSectors ? difatStart + static_cast<quint32>(d + 1) : kEndOfChain);
    }
    return std::move(out.data);
}

} // namespace xls
