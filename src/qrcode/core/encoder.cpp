/*
 * Implements the Encoder's setters and its path from text to one finished symbol. Setting Code or
 * BinaryOperation converts the text into data bytes and Len straight away. SplitData fills the
 * series' split table, and EncodeSymbol reads that table to copy symbol k's bytes into the slice
 * array. EncodeSymbol then writes the data codewords, error correction, interleaving, matrix, mask
 * and format information, in that order, into fixed member arrays that every symbol reuses. The
 * mode and mask actually used end up in EmodeR and MasktypeR.
 */
#include "qrcode/core/encoder.h"

#include "qrcode/core/data_encoding.h"
#include "qrcode/core/error_correction.h"
#include "qrcode/core/mask.h"
#include "qrcode/core/placement.h"

#include <algorithm>
#include <cstring>

namespace qrcode {

void Encoder::setCode(std::string_view code) {
    code_.assign(code);
    ConvertCode();
}

void Encoder::setBinaryOperation(bool on) {
    binaryOperation_ = on;
    ConvertCode();
}

// Count is adjusted before Mode is stored. For example, Count 1 under qrConnect becomes 2. An
// unknown mode leaves both unchanged.
bool Encoder::setMode(int mode) {
    switch (mode) {
    case qrSingle:
        series_.count = 1;
        break;
    case qrConnect:
        series_.count = std::clamp(series_.count, 2, kMaxConnectCount);
        break;
    case qrPlus:
        series_.count = std::clamp(series_.count, 2, kMaxCount);
        break;
    default:
        return false;
    }
    series_.mode = mode;
    return true;
}

bool Encoder::setCount(int count) {
    if (count < 1 || count > kMaxCount)
        return false;
    series_.count = count;
    return true;
}

bool Encoder::setColumn(int column) {
    if (column < 1 || column > kMaxCount)
        return false;
    series_.column = column;
    return true;
}

bool Encoder::setVersion(int version) {
    if (version < kMinVersion || version > kMaxVersion)
        return false;
    version_ = version;
    return true;
}

bool Encoder::setEclevel(int level) {
    if (level < 0 || level >= kLevels)
        return false;
    eclevel_ = level;
    return true;
}

bool Encoder::setEmode(int mode) {
    if (mode < -1 || mode > kKanji)
        return false;
    // Both copies are set, so a fixed mode shows in EmodeR and Capacity at once. With −1, EmodeR
    // stays −1 until EncodeAuto writes the class it chose.
    emode_ = emodeR_ = mode;
    return true;
}

bool Encoder::setMasktype(int mask) {
    if (mask < -1 || mask > 7)
        return false;
    masktype_ = masktypeR_ = mask;
    return true;
}

int Encoder::Capacity() const {
    // A negative EmodeR falls back to the alphanumeric column.
    return level().capacity[emodeR_ < 0 ? kAlphanumeric : emodeR_] * series_.count;
}

int Encoder::ConvertCode() {
    series_.len = qrcode::ConvertCode(code_, binaryOperation_, binary_, data_);
    return series_.len;
}

void Encoder::SplitData() {
    qrcode::SplitData(data_.data(), series_);
}

void Encoder::CheckSettings() {
    parity_ = qrcode::CheckSettings(data_.data(), series_, parity_);
}

bool Encoder::EncodeSymbol(int k) {
    if (k < 1 || k > series_.count)
        return false;
    symbolNumber_ = k;
    // The split table may be older than the data (Code written while painting was off): never
    // reach past the data.
    const int len = series_.len;
    // The end is clamped to at least begin, so length is never negative. For example, splits 10
    // and 30 with Len 20 give bytes 10..20, a length of 10.
    const int begin = std::clamp(series_.split[static_cast<std::size_t>(k - 1)], 0, len);
    const int end = std::clamp(series_.split[static_cast<std::size_t>(k)], begin, len);
    const int length = end - begin;
    if (length > kMaxSliceBytes)
        return false;
    if (length > 0)
        std::memcpy(slice_.data(), data_.data() + begin, static_cast<std::size_t>(length));

    SliceInput input;
    input.bytes = slice_.data();
    input.length = length;
    input.version = version_;
    input.usejis = usejis_;
    input.connect = series_.mode == qrConnect;
    input.symbolNumber = k;
    input.count = series_.count;
    input.parity = parity_;

    const LevelRecord& record = level();
    // The stream is bounded by this level's data codewords. EncodeAuto writes its last segment
    // class straight into emodeR_.
    BitStream stream(dataCodewords_.data(), record.dataCodewords);
    const bool encoded =
        emode_ < 0 ? EncodeAuto(input, stream, emodeR_) : EncodeFixed(input, emode_, stream);
    if (!encoded)
        return false;

    // Error correction needs the complete data codewords, and interleaving needs both sets. The
    // mask is chosen only after the data is placed, because it scores the placed matrix. Format
    // information comes last because it records that mask.
    MakeErrorCorrection(record, dataCodewords_.data(), ecCodewords_.data());
    InterleaveCodewords(record, dataCodewords_.data(), ecCodewords_.data(), finalCodewords_.data());
    PlaceFunctionPatterns(matrix_, version_);
    PlaceData(matrix_, finalCodewords_.data(), versionRecord(version_).totalCodewords);
    masktypeR_ = SelectMask(matrix_, masktype_);
    PlaceFormatInfo(matrix_, eclevel_, masktypeR_, version_);
    return true;
}

std::span<const std::uint8_t> Encoder::dataCodewords() const {
    // The span length follows the current Version and Eclevel, not the ones used at encode time.
    return {dataCodewords_.data(), static_cast<std::size_t>(level().dataCodewords)};
}

std::span<const std::uint8_t> Encoder::finalCodewords() const {
    return {finalCodewords_.data(),
            static_cast<std::size_t>(versionRecord(version_).totalCodewords)};
}

} // namespace qrcode
