#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace xls {

// One worksheet of texts, saved as a BIFF8 workbook (.xls). The first row added holds the
// titles in the general format; every later cell has the text number format "@", so that
// numbers and dates stay the texts they were, leading zeros included; a cell without a value
// is left empty but still formatted as text. Strings go into the shared string table once.
class TextSheet {
public:
    static constexpr int kMaxRows = 65536; // rows of a sheet, titles included
    static constexpr int kMaxColumns = 256;

    // Throws std::length_error beyond kMaxRows or kMaxColumns.
    void addTitles(const std::vector<QString>& titles);
    void addRow(const std::vector<std::optional<QString>>& cells);
    int rows() const { return rows_; }

    // The whole .xls file.
    QByteArray toXls() const;

private:
    struct Cell {
        quint16 row;
        quint16 column;
        quint16 xf;
        qint32 string; // index into the shared strings, -1 for an empty cell
    };
    qint32 share(const QString& text);
    void checkRow(size_t columns) const;
    QByteArray globals(quint32 sheetOffset) const;
    QByteArray sheet() const;

    std::vector<Cell> cells_;
    std::vector<QString> strings_;
    QHash<QString, qint32> index_;
    quint32 stringUses_ = 0;
    int rows_ = 0;
    int columns_ = 0;
};

} // namespace xls
