#pragma once

#include <cstdint>
#include <cstring>

// Writes bits, most significant first, into a fixed data codeword area.
namespace qrcode {

class BitStream {
public:
    // Clears the first `capacity` bytes of `area` and starts at its first bit.
    BitStream(std::uint8_t* area, int capacity) : area_(area), capacity_(capacity) {
        std::memset(area_, 0, static_cast<std::size_t>(capacity_));
    }

    int freeBits() const { return (capacity_ - byte_) * 8 - bit_; }

    // Appends the low `bits` bits of `value` (at most 24); the caller checks the room first.
    void put(std::uint32_t value, int bits) {
        while (bits > 0) {
            const int room = 8 - bit_;
            const int take = bits < room ? bits : room;
            const std::uint32_t chunk = (value >> (bits - take)) & ((1U << take) - 1);
            area_[byte_] = static_cast<std::uint8_t>(area_[byte_] | (chunk << (room - take)));
            bits -= take;
            bit_ += take;
            if (bit_ == 8) {
                bit_ = 0;
                ++byte_;
            }
        }
    }

    // Appends whole bytes; the caller checks the room first.
    void putBytes(const std::uint8_t* bytes, int n) {
        if (bit_ == 0) {
            std::memcpy(area_ + byte_, bytes, static_cast<std::size_t>(n));
            byte_ += n;
            return;
        }
        // Each byte straddles two bytes of the area at the same offset.
        const int low = 8 - bit_;
        for (int i = 0; i < n; ++i) {
            area_[byte_] = static_cast<std::uint8_t>(area_[byte_] | (bytes[i] >> bit_));
            ++byte_;
            area_[byte_] = static_cast<std::uint8_t>(bytes[i] << low);
        }
    }

    // Terminator of up to four zero bits, zero bits to the byte boundary, then the pad
    // codewords 0xEC and 0x11 in turn. The area is already zero, so only the position moves.
    void close() {
        const int terminator = freeBits() < 4 ? freeBits() : 4;
        skip(terminator);
        if (bit_ != 0) {
            bit_ = 0;
            ++byte_;
        }
        for (bool first = true; byte_ < capacity_; first = !first)
            area_[byte_++] = first ? 0xEC : 0x11;
    }

private:
    void skip(int bits) {
        bit_ += bits;
        byte_ += bit_ / 8;
        bit_ %= 8;
    }

    std::uint8_t* area_;
    int capacity_;
    int byte_ = 0;
    int bit_ = 0;
};

} // namespace qrcode
