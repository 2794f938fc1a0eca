#pragma once

// Reads a coded picture most significant bit first. The camera packs its
// codes in big-endian 16-bit words, which is the same bit order as a plain
// byte stream, so the reader takes bytes and keeps a 64-bit window. It never
// touches a byte past the data it was given: past the end it shifts in
// zeros and remembers that it did, so a decoder checks Overrun() where it
// would otherwise have read outside the frame.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace rvcam::pipeline {

class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> data) : data_(data) { Refill(); }

    // The next n bits (1..32) without consuming them.
    uint32_t Peek(int n) const { return static_cast<uint32_t>(window_ >> (64 - n)); }
    // The whole window, next bit on top (at least 32 valid or zero-padded bits).
    uint64_t Window() const { return window_; }
    void Skip(int n)
    {
        window_ <<= n;
        valid_ -= n;
        consumed_ += static_cast<size_t>(n);
        if (valid_ < 32)
            Refill();
    }
    uint32_t Read(int n)
    {
        uint32_t v = Peek(n);
        Skip(n);
        return v;
    }

    size_t ConsumedBits() const { return consumed_; }
    // Whole bytes the consumed bits reach into.
    size_t ConsumedBytes() const { return (consumed_ + 7) / 8; }
    // True once a consumed bit lay beyond the data.
    bool Overrun() const { return consumed_ > data_.size() * 8; }

private:
    void Refill()
    {
        if (next_ + 8 <= data_.size()) {
            // Eight bytes at once; the bits of a byte taken only in part
            // sit below the valid ones and are the same again next time.
            uint64_t word;
            std::memcpy(&word, data_.data() + next_, sizeof word);
            window_ |= __builtin_bswap64(word) >> valid_;
            const int bytes = (63 - valid_) >> 3;
            next_ += static_cast<size_t>(bytes);
            valid_ += 8 * bytes;
            return;
        }
        while (valid_ <= 56) {
            uint64_t byte = next_ < data_.size() ? data_[next_] : 0;
            ++next_;
            window_ |= byte << (56 - valid_);
            valid_ += 8;
        }
    }

    std::span<const uint8_t> data_;
    size_t next_ = 0;
    uint64_t window_ = 0;
    int valid_ = 0;
    size_t consumed_ = 0;
};

}
