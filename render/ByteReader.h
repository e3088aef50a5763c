// A bounds-checked cursor over a byte buffer: every read of a file parser goes through it, so no
// read can leave the buffer. A read that does not fit fails and leaves the position unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

class TByteReader {
  public:
    explicit TByteReader(std::span<const uint8_t> data) : Data(data), Limit(data.size()) {}

    size_t Position() const { return Pos; }
    size_t Size() const { return Data.size(); }
    // Bytes that can still be read: up to the limit, which is the end of the data unless a
    // parser of nested records narrows it to the end of the record being read.
    size_t Remaining() const { return Limit > Pos ? Limit - Pos : 0; }
    void SetLimit(size_t limit) { Limit = limit < Data.size() ? limit : Data.size(); }

    bool Seek(uint64_t position) {
        if (position > Data.size()) return false;
        Pos = static_cast<size_t>(position);
        return true;
    }
    bool Skip(uint64_t count) {
        if (count > Remaining()) return false;
        Pos += static_cast<size_t>(count);
        return true;
    }
    // The next `count` bytes, consumed.
    bool Take(uint64_t count, std::span<const uint8_t>& bytes) {
        if (count > Remaining()) return false;
        bytes = Data.subspan(Pos, static_cast<size_t>(count));
        Pos += static_cast<size_t>(count);
        return true;
    }
    bool ReadU8(uint8_t& value) {
        if (Remaining() < 1) return false;
        value = Data[Pos++];
        return true;
    }
    bool ReadU16LE(uint16_t& value) {
        if (Remaining() < 2) return false;
        value = static_cast<uint16_t>(Data[Pos] | Data[Pos + 1] << 8);
        Pos += 2;
        return true;
    }
    bool ReadU32LE(uint32_t& value) {
        if (Remaining() < 4) return false;
        value = static_cast<uint32_t>(Data[Pos]) | static_cast<uint32_t>(Data[Pos + 1]) << 8 |
                static_cast<uint32_t>(Data[Pos + 2]) << 16 |
                static_cast<uint32_t>(Data[Pos + 3]) << 24;
        Pos += 4;
        return true;
    }
    bool ReadF32LE(float& value) {
        uint32_t raw;
        if (!ReadU32LE(raw)) return false;
        std::memcpy(&value, &raw, sizeof value);
        return true;
    }
    bool ReadI32LE(int32_t& value) {
        uint32_t raw;
        if (!ReadU32LE(raw)) return false;
        value = static_cast<int32_t>(raw);
        return true;
    }

  private:
    std::span<const uint8_t> Data;
    size_t Limit;
    size_t Pos = 0;
};
