#include "query/xls/text_sheet.h"

#include "query/xls/compound_file.h"
#include "query/xls/little_endian.h"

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
constexpr quint16 kLabelSst = 0x00FD;
constexpr quint16 kBlank = 0x0201;

constexpr qsizetype kMaxRecordData = 8224;
constexpr quint16 kGeneralXf = 15; // the first cell format follows the 15 style formats
constexpr quint16 kTextXf = 16;
constexpr quint16 kTextFormat = 49; // the built-in number format "@"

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

bool fitsOneByte(const QString& text) {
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
    b.u16(240); // 12 points, in twentieths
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

// The shared strings, cut into an SST record and CONTINUE records no longer than a record
// may be. A string's header never ends a record; its characters may run on into the next,
// which then starts with the flag byte that says how they are stored.
void sharedStrings(Bytes& out, const std::vector<QString>& strings, quint32 uses) {
    std::vector<QByteArray> bodies;
    Bytes current;
    current.u32(uses);
    current.u32(static_cast<quint32>(strings.size()));
    auto next = [&] {
        bodies.push_back(std::move(current.data));
        current.data = QByteArray();
    };
    for (const QString& text : strings) {
        const bool wide = !fitsOneByte(text);
        const int width = wide ? 2 : 1;
        if (current.data.size() + 3 + width > kMaxRecordData)
            next();
        current.u16(static_cast<quint16>(text.size()));
        current.u8(wide ? 1 : 0);
        qsizetype done = 0;
        while (done < text.size()) {
            const qsizetype room = (kMaxRecordData - current.data.size()) / width;
            if (room == 0) {
                next();
                current.u8(wide ? 1 : 0);
                continue;
            }
            const qsizetype part = std::min(room, text.size() - done);
            characters(current, QStringView(text).mid(done, part), wide);
            done += part;
        }
    }
    next();
    for (size_t i = 0; i < bodies.size(); ++i)
        record(out, i == 0 ? kSst : kContinue, bodies[i]);
}

} // namespace

qint32 TextSheet::share(const QString& text) {
    ++stringUses_;
    const auto found = index_.constFind(text);
    if (found != index_.constEnd())
        return found.value();
    const auto index = static_cast<qint32>(strings_.size());
    strings_.push_back(text);
    index_.insert(text, index);
    return index;
}

void TextSheet::checkRow(size_t columns) const {
    if (rows_ >= kMaxRows)
        throw std::length_error("a sheet holds at most 65536 rows");
    if (columns > kMaxColumns)
        throw std::length_error("a sheet holds at most 256 columns");
}

void TextSheet::addTitles(const std::vector<QString>& titles) {
    checkRow(titles.size());
    for (size_t c = 0; c < titles.size(); ++c)
        cells_.push_back(
            {static_cast<quint16>(rows_), static_cast<quint16>(c), kGeneralXf, share(titles[c])});
    columns_ = std::max(columns_, static_cast<int>(titles.size()));
    ++rows_;
}

void TextSheet::addRow(const std::vector<std::optional<QString>>& cells) {
    checkRow(cells.size());
    for (size_t c = 0; c < cells.size(); ++c)
        cells_.push_back({static_cast<quint16>(rows_), static_cast<quint16>(c), kTextXf,
                          cells[c] ? share(*cells[c]) : -1});
    columns_ = std::max(columns_, static_cast<int>(cells.size()));
    ++rows_;
}

QByteArray TextSheet::globals(quint32 sheetOffset) const {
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
    sharedStrings(out, strings_, stringUses_);
    record(out, kEof, {});
    return out.data;
}

QByteArray TextSheet::sheet() const {
    Bytes out;
    out.data.reserve(static_cast<qsizetype>(cells_.size()) * 14 + 256);
    record(out, kBof, bof(0x0010));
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
    for (const Cell& cell : cells_) {
        if (cell.string >= 0) {
            out.u16(kLabelSst);
            out.u16(10);
            out.u16(cell.row);
            out.u16(cell.column);
            out.u16(cell.xf);
            out.u32(static_cast<quint32>(cell.string));
        } else {
            out.u16(kBlank);
            out.u16(6);
            out.u16(cell.row);
            out.u16(cell.column);
            out.u16(cell.xf);
        }
    }
    record(out, kEof, {});
    return out.data;
}

QByteArray TextSheet::toXls() const {
    // The globals name the sheet's offset; their own size does not depend on its value.
    const auto offset = static_cast<quint32>(globals(0).size());
    QByteArray workbook = globals(offset);
    workbook.append(sheet());
    return compoundFile(QStringLiteral("Workbook"), std::move(workbook));
}

} // namespace xls
