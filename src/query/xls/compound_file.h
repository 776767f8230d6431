#pragma once

#include <QByteArray>
#include <QString>

namespace xls {

// A compound document (version 3, 512-byte sectors) holding one stream, as a spreadsheet file
// carries its workbook: what comes before the stream's bytes and what comes after them, so
// that a large stream can be written straight to its file. A stream shorter than 4,096 bytes
// is padded with zeros to that size, so that it lives in ordinary sectors, never in the mini
// stream.
class CompoundFile {
public:
    CompoundFile(const QString& name, qsizetype streamSize);
    QByteArray head() const;
    QByteArray tail() const; // the padding of the stream, the directory, the FAT and the DIFAT

private:
    QString name_;
    qsizetype streamSize_;
    qsizetype recordedSize_;
    int streamSectors_;
    int fatSectors_ = 0;
    int difatSectors_ = 0;
    quint32 directoryStart_;
    quint32 fatStart_;
    quint32 difatStart_;
};

} // namespace xls
