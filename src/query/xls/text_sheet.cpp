#include "query/xls/text_sheet.h"

#include "platform/atomic_file.h"
#include "query/xls/compound_file.h"
#include "query/xls/little_endian.h"

#include <QBuffer>
#include <QtEndian>
#include <stdexcept>

namespace xls {
namespace {

// Record types.
constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kCodepage = 0x0042;
constexpr quint16 kWindow1 = 0x003D;
constexpr quint16 kFont = 0x0031;
constexpr quint16 kXf = 0x00E0;
constexpr quint16 kStyle = 0x0293;
constexpr quint16 kBoundsheet = 0x0085;
constexpr quint16 kSst = 0x00FC;
constexpr quint16 kContinue = 0x003C;
constexpr quint16 kDimensions = 0x0200;
constexpr quint16 kWindow2 = 0x023E;
constexpr quint16 kDefaultRowHeight = 0x0225;
constexpr quint16 kColInfo = 0x007D;
constexpr quint16 kLabelSst = 0x00FD;
constexpr quint16 kBlank = 0x0201;

constexpr qsizetype kMaxRecordData = 8224;
constexpr quint16 kGeneralXf = 15; // the first cell format follows the 15 style formats
constexpr quint16 kTextXf = 16;
constexpr quint16 kTextFormat = 49; // the built-in number format "@"
constexpr quint16 kRowHeight = 330; // 16.5 points, in twentieths
constexpr int kNarrowestColumn = 6; // characters of the default font

void record(Bytes& out, quint16 type, const QByteArray& body) {
    out.u16(type);
    out.u16(static_cast<quint16>(body.size()));
    out.data.append(body);
}

QByteArray bof(quint16 kind) {
    Bytes b;
    b.u16(0x0600); // BIFF8
    b.u16(kind);   // 0x0005 workbook globals, 0x0010 worksheet
    b.u16(0x0DBB);
    b.u16(0x07CC);
    b.u32(0);
    b.u32(0x06);
    return b.data;
}

bool fitsOneByte(QStringView text) {
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

void characters(Bytes& b, QStringView text, bool wide) {
    for (const QChar c : text) {
        if (wide)
            b.u16(c.unicode());
        else
            b.u8(static_cast<quint8>(c.unicode()));
    }
}

QByteArray font() {
    Bytes b;
    b.u16(220); // 11 points, in twentieths
    b.u16(0);
    b.u16(0x7FFF); // automatic colour
    b.u16(400);    // normal weight
    b.u16(0);
    b.u8(0);
    b.u8(0);
    b.u8(134); // GB2312 character set
    b.u8(0);
    const QString name = QStringLiteral("宋体");
    b.u8(static_cast<quint8>(name.size()));
    b.u8(1);
    characters(b, name, true);
    return b.data;
}

QByteArray xf(quint16 format, bool style) {
    Bytes b;
    b.u16(0); // font
    b.u16(format);
    b.u16(style ? 0xFFF5 : 0x0001); // locked; a style has no parent
    b.u8(0x20);                     // aligned to the bottom
    b.u8(0);
    b.u8(0);
    b.u8(style ? 0xF4 : (format ? 0x04 : 0x00)); // a cell format says what it sets itself
    b.u32(0);
    b.u32(0);
    b.u16(0x20C0); // pattern colours: automatic
    return b.data;
}

// Writes `value` in little-endian order at `at`.
template <class T> void put(char* at, T value) {
    qToLittleEndian<T>(value, at);
}

} // namespace

// The shared strings are cut into an SST record and CONTINUE records no longer than a record
// may be. A string's header never ends a record; its characters may run on into the next,
// which then starts with the flag byte that says how they are stored. The first body opens
// with the two counts, written when the table is saved.
void TextSheet::SharedStrings::startBody() {
    ends.push_back(bodies.size());
}

void TextSheet::SharedStrings::add(QStringView text) {
    if (bodies.isEmpty())
        bodies.append(8, '\0');
    const bool wide = !fitsOneByte(text);
    const int width = wide ? 2 : 1;
    auto used = [&] { return bodies.size() - (ends.empty() ? 0 : ends.back()); };
    if (used() + 3 + width > kMaxRecordData)
        startBody();
    char header[3];
    put<quint16>(header, static_cast<quint16>(text.size()));
    header[2] = wide ? 1 : 0;
    bodies.append(header, 3);
    qsizetype done = 0;
    while (done < text.size()) {
        const qsizetype room = (kMaxRecordData - used()) / width;
        if (room == 0) {
            startBody();
            bodies.append(wide ? '\1' : '\0');
            continue;
        }
        const qsizetype part = std::min(room, text.size() - done);
        const QStringView piece = text.mid(done, part);
        if (wide) {
            const qsizetype at = bodies.size();
            bodies.resize(at + 2 * part);
            qToLittleEndian<quint16>(piece.utf16(), part, bodies.data() + at);
        } else {
            const qsizetype at = bodies.size();
            bodies.resize(at + part);
            char* out = bodies.data() + at;
            for (const QChar c : piece)
                *out++ = static_cast<char>(c.unicode());
        }
        done += part;
    }
}

void TextSheet::reserve(int rows, int columns, int characters) {
    const auto cells = static_cast<std::size_t>(std::max(rows, 0)) *
                       static_cast<std::size_t>(std::max(columns, 0));
    cells_.reserve(static_cast<qsizetype>(cells) * 14);
    const std::size_t perCell = static_cast<std::size_t>(std::max(characters, 0));
    // The table of distinct strings is zeroed when made, so it is sized for what a sheet of
    // records holds (its dates, payers and codes repeat: a fifth to a quarter of the cells
    // distinct) and grows past that; the characters are only reserved.
    numbers_.reserve(cells / 4, cells * perCell);
}

QStringView TextSheet::cellText(QStringView text) {
    QStringView cell = text;
    if (cell.size() > kMaxCellText) {
        // Not between the two halves of a character outside the basic plane.
        cell =
            cell.first(cell[kMaxCellText - 1].isHighSurrogate() ? kMaxCellText - 1 : kMaxCellText);
    }
    return cell;
}

qint32 TextSheet::share(QStringView cell, std::uint32_t hash) {
    ++stringUses_;
    return static_cast<qint32>(numbers_.number(cell, hash).number);
}

qint32 TextSheet::share(const QString& text) {
    const QStringView cell = cellText(text);
    return share(cell, StringNumbers::hash(cell));
}

void TextSheet::checkRow(int row, size_t columns) const {
    if (row < 0 || row >= kMaxRows)
        throw std::length_error("a sheet holds at most 65536 rows");
    if (columns > kMaxColumns)
        throw std::length_error("a sheet holds at most 256 columns");
    if (static_cast<size_t>(row) < rowSpans_.size() &&
        rowSpans_[static_cast<size_t>(row)].begin >= 0)
        throw std::logic_error("a row of a sheet is given once");
}

void TextSheet::noteRow(int row, qsizetype begin) {
    // A row after the last keeps the file's order (the rows between stay empty); one before
    // it does not.
    if (row < rows_)
        inOrder_ = false;
    const auto at = static_cast<size_t>(row);
    if (rowSpans_.size() <= at)
        rowSpans_.resize(at + 1, Span{-1, -1});
    rowSpans_[at] = {begin, cells_.size()};
    rows_ = std::max(rows_, row + 1);
}

void TextSheet::addCell(int sheetRow, quint16 column, quint16 xf, qint32 string) {
    char r[14];
    const auto row = static_cast<quint16>(sheetRow);
    if (string >= 0) {
        put<quint16>(r, kLabelSst);
        put<quint16>(r + 2, 10);
        put<quint16>(r + 4, row);
        put<quint16>(r + 6, column);
        put<quint16>(r + 8, xf);
        put<quint32>(r + 10, static_cast<quint32>(string));
        cells_.append(r, 14);
    } else {
        put<quint16>(r, kBlank);
        put<quint16>(r + 2, 6);
        put<quint16>(r + 4, row);
        put<quint16>(r + 6, column);
        put<quint16>(r + 8, xf);
        cells_.append(r, 10);
    }
}

void TextSheet::noteWidth(size_t column, QStringView text) {
    if (widths_.size() <= column)
        widths_.resize(column + 1, 0);
    int& widest = widths_[column];
    // A character is at most two columns wide: a shorter text cannot be wider.
    if (2 * std::min(text.size(), qsizetype{kWidestColumn}) <= widest)
        return;
    int width = 0;
    for (const QChar c : text) {
        if (c.isLowSurrogate())
            continue;
        width += c.unicode() >= 0x1100 ? 2 : 1; // Chinese and other wide characters
        if (width >= kWidestColumn)
            break;
    }
    widest = std::max(widest, std::min(width, kWidestColumn));
}

void TextSheet::addTitles(const std::vector<QString>& titles) {
    const int row = rows_;
    checkRow(row, titles.size());
    const qsizetype begin = cells_.size();
    for (size_t c = 0; c < titles.size(); ++c) {
        addCell(row, static_cast<quint16>(c), kGeneralXf, share(titles[c]));
        noteWidth(c, titles[c]);
    }
    columns_ = std::max(columns_, static_cast<int>(titles.size()));
    noteRow(row, begin);
}

void TextSheet::addRow(const std::vector<std::optional<QString>>& cells) {
    views_.resize(cells.size());
    for (size_t c = 0; c < cells.size(); ++c)
        views_[c] = cells[c] ? std::optional<QStringView>(*cells[c]) : std::nullopt;
    addRowOfViews(views_);
}

void TextSheet::addRowOfViews(const std::vector<std::optional<QStringView>>& cells) {
    addRowAt(rows_, cells);
}

void TextSheet::placeRowOfViews(int row, const std::vector<std::optional<QStringView>>& cells) {
    addRowAt(row, cells);
}

void TextSheet::addRowAt(int row, const std::vector<std::optional<QStringView>>& cells) {
    checkRow(row, cells.size());
    const qsizetype begin = cells_.size();
    // Hashes first, each cell's table slot fetched meanwhile; then the lookups.
    hashes_.resize(cells.size());
    for (size_t c = 0; c < cells.size(); ++c) {
        if (!cells[c])
            continue;
        hashes_[c] = StringNumbers::hash(cellText(*cells[c]));
        numbers_.prefetch(hashes_[c]);
    }
    for (size_t c = 0; c < cells.size(); ++c) {
        if (!cells[c]) {
            addCell(row, static_cast<quint16>(c), kTextXf, -1);
            continue;
        }
        const QStringView text = cellText(*cells[c]);
        addCell(row, static_cast<quint16>(c), kTextXf, share(text, hashes_[c]));
        noteWidth(c, text);
    }
    columns_ = std::max(columns_, static_cast<int>(cells.size()));
    noteRow(row, begin);
}

QByteArray TextSheet::globalsHead(quint32 sheetOffset) const {
    Bytes out;
    record(out, kBof, bof(0x0005));
    {
        Bytes b;
        b.u16(1200); // texts are UTF-16
        record(out, kCodepage, b.data);
    }
    {
        Bytes b;
        b.u16(0);
        b.u16(0);
        b.u16(0x4000);
        b.u16(0x2000);
        b.u16(0x0038); // horizontal and vertical scroll bars, sheet tabs
        b.u16(0);      // active sheet
        b.u16(0);
        b.u16(1);
        b.u16(600);
        record(out, kWindow1, b.data);
    }
    // Font 4 does not exist in this format: five records give fonts 0 to 3 and 5.
    for (int i = 0; i < 5; ++i)
        record(out, kFont, font());
    for (int i = 0; i < 15; ++i)
        record(out, kXf, xf(0, true));
    record(out, kXf, xf(0, false));
    record(out, kXf, xf(kTextFormat, false));
    {
        Bytes b;
        b.u16(0x8000); // the built-in style Normal, on style format 0
        b.u8(0);
        b.u8(0xFF);
        record(out, kStyle, b.data);
    }
    {
        Bytes b;
        b.u32(sheetOffset);
        b.u8(0); // visible
        b.u8(0); // worksheet
        const QString name = QStringLiteral("Sheet1");
        b.u8(static_cast<quint8>(name.size()));
        b.u8(0);
        characters(b, name, false);
        record(out, kBoundsheet, b.data);
    }
    return std::move(out.data);
}

std::vector<qsizetype> TextSheet::stringRecordEnds(const SharedStrings& strings) {
    std::vector<qsizetype> ends = strings.ends;
    ends.push_back(strings.bodies.size());
    return ends;
}

bool TextSheet::writeStrings(QIODevice& out, const SharedStrings& strings) const {
    auto put32 = [](quint32 value) {
        QByteArray b(4, '\0');
        qToLittleEndian<quint32>(value, b.data());
        return b;
    };
    auto header = [](quint16 type, qsizetype size) {
        QByteArray b(4, '\0');
        qToLittleEndian<quint16>(type, b.data());
        qToLittleEndian<quint16>(static_cast<quint16>(size), b.data() + 2);
        return b;
    };
    if (numbers_.size() == 0)
        return platform::writeAll(out, header(kSst, 8) + put32(0) + put32(0));
    qsizetype start = 0;
    bool first = true;
    for (const qsizetype end : stringRecordEnds(strings)) {
        QByteArray head = header(first ? kSst : kContinue, end - start);
        if (first) {
            head += put32(stringUses_) + put32(numbers_.size());
            start += 8;
        }
        if (!platform::writeAll(out, head) ||
            !platform::writeAll(out,
                                QByteArrayView(strings.bodies.constData() + start, end - start)))
            return false;
        start = end;
        first = false;
    }
    return true;
}

qsizetype TextSheet::stringsSize(const SharedStrings& strings) const {
    if (numbers_.size() == 0)
        return 4 + 8;
    return strings.bodies.size() + 4 * static_cast<qsizetype>(stringRecordEnds(strings).size());
}

// Rows given in order: the strings in the order they were met, which is their numbers' order.
TextSheet::SharedStrings TextSheet::stringsAsMet() const {
    SharedStrings strings;
    for (std::uint32_t number = 0; number < numbers_.size(); ++number)
        strings.add(numbers_.text(number));
    return strings;
}

// Rows given out of order: the strings numbered afresh in the order the file's rows first use
// them, which is the order rows given in order would have met them, and the table made in that
// order. `numberInRowOrder` maps each string's number to its new one.
TextSheet::SharedStrings
TextSheet::stringsInRowOrder(std::vector<std::uint32_t>& numberInRowOrder) const {
    constexpr std::uint32_t kNone = 0xFFFFFFFF;
    numberInRowOrder.assign(numbers_.size(), kNone);
    SharedStrings strings;
    std::uint32_t next = 0;
    for (const Span& span : rowSpans_) {
        for (qsizetype at = span.begin; at < span.end;) {
            const char* r = cells_.constData() + at;
            if (qFromLittleEndian<quint16>(r) == kLabelSst) {
                const auto number = qFromLittleEndian<quint32>(r + 10);
                if (numberInRowOrder[number] == kNone) {
                    numberInRowOrder[number] = next++;
                    strings.add(numbers_.text(number));
                }
            }
            at += 4 + qFromLittleEndian<quint16>(r + 2);
        }
    }
    return strings;
}

// The cell records row by row, each string's number replaced by its number in row order,
// written a block at a time.
bool TextSheet::writeCellsInRowOrder(QIODevice& out,
                                     const std::vector<std::uint32_t>& numbers) const {
    constexpr qsizetype kBlock = 64 * 1024;
    QByteArray block;
    block.reserve(kBlock + 14 * kMaxColumns);
    for (const Span& span : rowSpans_) {
        if (span.begin < 0)
            continue;
        const qsizetype at = block.size();
        block.append(cells_.constData() + span.begin, span.end - span.begin);
        for (qsizetype r = at; r < block.size();) {
            char* record = block.data() + r;
            if (qFromLittleEndian<quint16>(record) == kLabelSst)
                put<quint32>(record + 10, numbers[qFromLittleEndian<quint32>(record + 10)]);
            r += 4 + qFromLittleEndian<quint16>(record + 2);
        }
        if (block.size() >= kBlock) {
            if (!platform::writeAll(out, block))
                return false;
            block.resize(0); // the room stays
        }
    }
    return platform::writeAll(out, block);
}

QByteArray TextSheet::sheetHead() const {
    Bytes out;
    record(out, kBof, bof(0x0010));
    {
        // Rows tall enough for the font's Chinese characters in any face a reader puts in.
        Bytes b;
        b.u16(0x0001); // the height is not the font's own
        b.u16(kRowHeight);
        record(out, kDefaultRowHeight, b.data);
    }
    // Each column as wide as its widest text (within limits), in text format for what is
    // typed into it later.
    for (size_t c = 0; c < widths_.size(); ++c) {
        Bytes b;
        b.u16(static_cast<quint16>(c));
        b.u16(static_cast<quint16>(c));
        b.u16(static_cast<quint16>((std::max(widths_[c], kNarrowestColumn) + 2) * 256));
        b.u16(kTextXf);
        b.u16(0);
        b.u16(0);
        record(out, kColInfo, b.data);
    }
    {
        Bytes b;
        b.u32(0);
        b.u32(static_cast<quint32>(rows_));
        b.u16(0);
        b.u16(static_cast<quint16>(columns_));
        b.u16(0);
        record(out, kDimensions, b.data);
    }
    {
        Bytes b;
        b.u16(0x06B6); // grid lines, headers, zeros shown, this sheet selected and active
        b.u16(0);
        b.u16(0);
        b.u16(64);
        b.u16(0);
        b.u16(0);
        b.u16(0);
        b.u32(0);
        record(out, kWindow2, b.data);
    }
    return out.data;
}

bool TextSheet::write(QIODevice& out) const {
    Bytes eof;
    record(eof, kEof, {});
    std::vector<std::uint32_t> numberInRowOrder;
    const SharedStrings strings = inOrder_ ? stringsAsMet() : stringsInRowOrder(numberInRowOrder);
    // The globals name the sheet's offset; their own size does not depend on its value.
    const qsizetype sheetOffset = globalsHead(0).size() + stringsSize(strings) + eof.data.size();
    const QByteArray globals = globalsHead(static_cast<quint32>(sheetOffset));
    const QByteArray head = sheetHead();
    const CompoundFile file(QStringLiteral("Workbook"),
                            sheetOffset + head.size() + cells_.size() + eof.data.size());
    return platform::writeAll(out, file.head()) && platform::writeAll(out, globals) &&
           writeStrings(out, strings) && platform::writeAll(out, eof.data) &&
           platform::writeAll(out, head) &&
           (inOrder_ ? platform::writeAll(out, cells_)
                     : writeCellsInRowOrder(out, numberInRowOrder)) &&
           platform::writeAll(out, eof.data) && platform::writeAll(out, file.tail());
}

QByteArray TextSheet::toXls() const {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    write(buffer);
    return buffer.data();
}

} // namespace xls
