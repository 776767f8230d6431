#pragma once

#include "query/xls/string_numbers.h"
#include <QByteArray>
#include <QIODevice>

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
    // The characters a cell holds at most; a longer text is cut there.
    static constexpr qsizetype kMaxCellText = 32767;

    // Makes room for `rows` rows of `columns` cells of about `characters` characters each.
    void reserve(int rows, int columns, int characters = 12);

    // Throws std::length_error beyond kMaxRows or kMaxColumns.
    void addTitles(const std::vector<QString>& titles);
    void addRow(const std::vector<std::optional<QString>>& cells);
    // The same from views, which need to live only during the call.
    void addRowOfViews(const std::vector<std::optional<QStringView>>& cells);
    // Puts the cells at row `row` (0: the titles' row), rows coming in any order: the file is
    // the one the rows added in order would give. A row not given stays empty; a row is given
    // once.
    void placeRowOfViews(int row, const std::vector<std::optional<QStringView>>& cells);
    // One past the last row given.
    int rows() const { return rows_; }

    // Writes the whole .xls file to `out`; false when a write failed.
    bool write(QIODevice& out) const;
    // The whole .xls file.
    QByteArray toXls() const;

private:
    // The shared string table, made when the file is written: the bodies of the SST record
    // and its CONTINUE records back to back, and where each ends.
    struct SharedStrings {
        QByteArray bodies;
        std::vector<qsizetype> ends;
        void add(QStringView text);
        void startBody();
    };
    static QStringView cellText(QStringView text);
    // Widths in character columns: a Chinese character takes two.
    static constexpr int kWidestColumn = 60;
    void noteWidth(size_t column, QStringView text);
    qint32 share(QStringView cell, std::uint32_t hash);
    qint32 share(const QString& text);
    void checkRow(int row, size_t columns) const;
    void noteRow(int row, qsizetype begin);
    void addCell(int row, quint16 column, quint16 xf, qint32 string);
    QByteArray globalsHead(quint32 sheetOffset) const;
    static std::vector<qsizetype> stringRecordEnds(const SharedStrings& strings);
    qsizetype stringsSize(const SharedStrings& strings) const;
    bool writeStrings(QIODevice& out, const SharedStrings& strings) const;
    void addRowAt(int row, const std::vector<std::optional<QStringView>>& cells);
    SharedStrings stringsAsMet() const;
    SharedStrings stringsInRowOrder(std::vector<std::uint32_t>& numberInRowOrder) const;
    bool writeCellsInRowOrder(QIODevice& out, const std::vector<std::uint32_t>& numbers) const;
    QByteArray sheetHead() const;

    QByteArray cells_; // the sheet's cell records, in the order the rows were given
    // Where each row's records lie in cells_ (begin -1: a row not given).
    struct Span {
        qsizetype begin = 0;
        qsizetype end = 0;
    };
    std::vector<Span> rowSpans_;
    // Whether every row came after the one before: then the records are in the file's order
    // and the strings' numbers are those of the file.
    bool inOrder_ = true;
    StringNumbers numbers_;
    std::vector<std::uint32_t> hashes_; // of the row being added
    std::vector<std::optional<QStringView>> views_;
    std::vector<int> widths_; // the widest text of each column
    quint32 stringUses_ = 0;
    int rows_ = 0;
    int columns_ = 0;
};

} // namespace xls
