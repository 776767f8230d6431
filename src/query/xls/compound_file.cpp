/*
 * Lays out a compound document holding one stream so that it can be written as head(), then the
 * stream's own bytes, then tail(). The sectors sit in a fixed order: the stream from sector 0, one
 * directory sector, the FAT sectors, then any DIFAT sectors. The constructor works out those
 * counts and starting sectors, and head() and tail() both read them. The two pieces therefore have
 * to come from the same object, and exactly streamSize bytes must be written between them.
 */
#include "query/xls/compound_file.h"

#include "query/xls/little_endian.h"

#include <QtEndian>
#include <vector>

namespace xls {
namespace {

constexpr int kSector = 512;
// Values in the FAT that mark a sector as unused, as the last of its chain, as part of the FAT or
// as part of the DIFAT; kNoStream is the directory's "no entry".
constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kDifatSector = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr int kHeaderDifat = 109;                // FAT sector numbers held by the header
constexpr int kDifatPerSector = kSector / 4 - 1; // the last entry chains to the next
constexpr int kFatPerSector = kSector / 4;
// A stream shorter than this would belong in the mini stream, which this file never has, so
// recordedSize_ is raised to it.
constexpr qsizetype kMiniCutoff = 4096;

// Whole sectors, rounded up: 4,096 bytes give 8 sectors and 4,097 give 9.
int sectorsFor(qsizetype bytes) {
    return static_cast<int>((bytes + kSector - 1) / kSector);
}

// One 128-byte directory entry.
QByteArray directoryEntry(const QString& name, quint8 type, quint32 child, quint32 start,
                          quint32 size) {
    Bytes entry;
    // The name field is 64 bytes: at most 31 UTF-16 units and a zero terminator. The stored length
    // counts that terminator in bytes, so "Root Entry" gives 22 and an empty name gives 0.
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

CompoundFile::CompoundFile(const QString& name, qsizetype streamSize)
    : name_(name), streamSize_(streamSize), recordedSize_(std::max(streamSize, kMiniCutoff)),
      streamSectors_(sectorsFor(recordedSize_)) {
    const int directorySectors = 1;
    // The FAT covers every sector, its own and the DIFAT's included: grow both until they fit.
    for (;;) {
        // For a 1,000,000-byte stream there are 1,954 stream sectors. The first pass gives a total
        // of 1,955 and 16 FAT sectors; the second gives 1,971 and still 16, so the loop stops. The
        // counts only grow, so the loop always ends.
        const int total = streamSectors_ + directorySectors + fatSectors_ + difatSectors_;
        const int neededFat = (total + kFatPerSector - 1) / kFatPerSector;
        const int neededDifat =
            neededFat > kHeaderDifat
                ? (neededFat - kHeaderDifat + kDifatPerSector - 1) / kDifatPerSector
                : 0;
        if (neededFat == fatSectors_ && neededDifat == difatSectors_)
            break;
        fatSectors_ = neededFat;
        difatSectors_ = neededDifat;
    }
    // The sector numbers follow the stream: the directory, then the FAT, then the DIFAT, the same
    // order in which tail() writes them.
    directoryStart_ = static_cast<quint32>(streamSectors_);
    fatStart_ = directoryStart_ + directorySectors;
    difatStart_ = fatStart_ + static_cast<quint32>(fatSectors_);
}

QByteArray CompoundFile::head() const {
    Bytes out;
    out.data.reserve(kSector);
    out.raw("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    out.fill(16);    // class id
    out.u16(0x003E); // minor version
    out.u16(0x0003); // major version: 512-byte sectors
    out.u16(0xFFFE); // little-endian
    out.u16(9);      // sector size 2^9
    out.u16(6);      // mini sector size 2^6
    out.fill(6);
    out.u32(0); // directory sectors (always 0 in version 3)
    out.u32(static_cast<quint32>(fatSectors_));
    out.u32(directoryStart_);
    out.u32(0); // transactions
    out.u32(static_cast<quint32>(kMiniCutoff));
    out.u32(kEndOfChain); // no mini FAT
    out.u32(0);
    // The first sector of the DIFAT chain, or end-of-chain when the header's 109 slots already
    // hold every FAT sector.
    out.u32(difatSectors_ ? difatStart_ : kEndOfChain);
    out.u32(static_cast<quint32>(difatSectors_));
    for (int i = 0; i < kHeaderDifat; ++i)
        out.u32(i < fatSectors_ ? fatStart_ + static_cast<quint32>(i) : kFree);
    return std::move(out.data);
}

QByteArray CompoundFile::tail() const {
    // One entry for each sector the FAT can map. The constructor's loop made this cover every
    // sector in use, so the indexes below stay in range.
    std::vector<quint32> fat(static_cast<size_t>(fatSectors_) * kFatPerSector, kFree);
    // The stream takes sectors 0 onward, each entry pointing to the next sector.
    for (int s = 0; s < streamSectors_; ++s)
        fat[static_cast<size_t>(s)] =
            s + 1 < streamSectors_ ? static_cast<quint32>(s + 1) : kEndOfChain;
    fat[directoryStart_] = kEndOfChain;
    for (int s = 0; s < fatSectors_; ++s)
        fat[fatStart_ + static_cast<quint32>(s)] = kFatSector;
    for (int s = 0; s < difatSectors_; ++s)
        fat[difatStart_ + static_cast<quint32>(s)] = kDifatSector;

    Bytes out;
    out.data.reserve(streamSectors_ * kSector - streamSize_ +
                     (1 + fatSectors_ + difatSectors_) * kSector);
    // Zeros from the stream's end to the end of its last sector; this also pads a short stream up
    // to recordedSize_.
    out.fill(streamSectors_ * kSector - streamSize_);
    // Directory: the root, the stream, two unused entries.
    out.data.append(directoryEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0));
    out.data.append(directoryEntry(name_, 2, kNoStream, 0, static_cast<quint32>(recordedSize_)));
    out.data.append(directoryEntry(QString(), 0, kNoStream, 0, 0));
    out.data.append(directoryEntry(QString(), 0, kNoStream, 0, 0));
    for (const quint32 entry : fat)
        out.u32(entry);
    // DIFAT: the FAT sectors the header could not hold.
    for (int d = 0; d < difatSectors_; ++d) {
        // Each DIFAT sector holds 127 FAT sector numbers, continuing from the header's 109, and
        // then the number of the next DIFAT sector.
        for (int i = 0; i < kDifatPerSector; ++i) {
            const int fatIndex = kHeaderDifat + d * kDifatPerSector + i;
            out.u32(fatIndex < fatSectors_ ? fatStart_ + static_cast<quint32>(fatIndex) : kFree);
        }
        out.u32(d + 1 < difatSectors_ ? difatStart_ + static_cast<quint32>(d + 1) : kEndOfChain);
    }
    return std::move(out.data);
}

} // namespace xls
