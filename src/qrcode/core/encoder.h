#pragma once

#include "qrcode/core/module_matrix.h"
#include "qrcode/core/series.h"
#include "qrcode/core/version_table.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The encoding state of the QR component and the steps from its Code to the module matrix of
// each symbol. Setters keep every value in range: an out-of-range value is refused (the
// setter returns false and nothing changes). The work areas of one symbol are fixed arrays
// sized for version 40, so encoding a symbol allocates nothing.
namespace qrcode {

class Encoder {
public:
    // The text as given and its data bytes. Setting Code or BinaryOperation converts again.
    const std::string& Code() const { return code_; }
    void setCode(std::string_view code);
    bool BinaryOperation() const { return binaryOperation_; }
    void setBinaryOperation(bool on);
    bool Binary() const { return binary_; }
    int Len() const { return series_.len; }
    const std::vector<std::uint8_t>& data() const { return data_; }

    // Series: qrSingle sets Count to 1, qrConnect clamps it into 2..16, qrPlus into 2..1024.
    TQRMode Mode() const { return static_cast<TQRMode>(series_.mode); }
    bool setMode(int mode);
    int Count() const { return series_.count; }
    bool setCount(int count); // 1..1024
    int Column() const { return series_.column; }
    bool setColumn(int column); // 1..1024
    const Series& series() const { return series_; }
    int Parity() const { return parity_; }

    // Symbol settings. Emode and Masktype −1 mean automatic.
    int Version() const { return version_; }
    bool setVersion(int version); // 1..40
    int Eclevel() const { return eclevel_; }
    bool setEclevel(int level); // 0..3 for L, M, Q, H
    int Emode() const { return emode_; }
    int EmodeR() const { return emodeR_; }
    bool setEmode(int mode); // −1..3
    int Masktype() const { return masktype_; }
    int MasktypeR() const { return masktypeR_; }
    bool setMasktype(int mask); // −1..7
    bool Usejis() const { return usejis_; }
    void setUsejis(bool on) { usejis_ = on; }

    int modules() const { return versionRecord(version_).modules; }
    // Characters of one symbol in mode EmodeR (alphanumeric while it is −1), times Count.
    int Capacity() const;

    // Converts Code into the data bytes and returns Len.
    int ConvertCode();
    // Cuts the data into Count slices, adjusting Count and Mode.
    void SplitData();
    // Throws SettingsError for a setting out of range; sets Parity in qrConnect.
    void CheckSettings();

    // Encodes symbol k (from 1) of the last split: copies its slice, writes its data
    // codewords, error correction and matrix. False when the slice exceeds 7089 bytes or its
    // data does not fit the version; the matrix is then not a symbol.
    bool EncodeSymbol(int k);
    int symbolNumber() const { return symbolNumber_; }
    const ModuleMatrix& matrix() const { return matrix_; }
    std::span<const std::uint8_t> dataCodewords() const;
    std::span<const std::uint8_t> finalCodewords() const;

private:
    const LevelRecord& level() const { return versionRecord(version_).levels[eclevel_]; }

    std::string code_;
    std::vector<std::uint8_t> data_;
    bool binaryOperation_ = true;
    bool binary_ = true;
    Series series_;
    int parity_ = 0;
    int version_ = 1;
    int eclevel_ = 0;
    int emode_ = -1;
    int emodeR_ = -1;
    int masktype_ = -1;
    int masktypeR_ = -1;
    bool usejis_ = false;
    int symbolNumber_ = 1;

    std::array<std::uint8_t, kMaxSliceBytes> slice_{};
    std::array<std::uint8_t, kMaxDataCodewords> dataCodewords_{};
    std::array<std::uint8_t, kMaxEcCodewords> ecCodewords_{};
    std::array<std::uint8_t, kMaxTotalCodewords> finalCodewords_{};
    ModuleMatrix matrix_;
};

} // namespace qrcode
