#pragma once

#include <QByteArray>
#include <QString>

namespace xls {

// A compound document (version 3, 512-byte sectors) holding one stream under `name`, as a
// spreadsheet file carries its workbook. The stream is padded with zeros to 4,096 bytes so
// that it lives in ordinary sectors, never in the mini stream.
QByteArray compoundFile(const QString& name, QByteArray stream);

} // namespace xls
