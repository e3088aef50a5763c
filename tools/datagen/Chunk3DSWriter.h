// A small writer of 3D Studio (.3ds) chunk streams: nested chunks whose lengths are filled in
// when they are closed, and the little-endian values inside them. Used by the data generator
// for the terrain model and by tests to build model files in memory.
#pragma once

#include "ByteWriter.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class TChunk3DSWriter {
  public:
    std::vector<uint8_t> Bytes;

    // Opens a chunk: its id and a length that Close fills in.
    void Open(uint16_t id) {
        U16(id);
        Starts.push_back(Bytes.size());
        U32(0);
    }
    // Closes the innermost open chunk; its length counts the 6-byte header.
    void Close() {
        const size_t lengthAt = Starts.back();
        Starts.pop_back();
        const uint32_t length = static_cast<uint32_t>(Bytes.size() - (lengthAt - 2));
        for (int i = 0; i < 4; ++i)
            Bytes[lengthAt + i] = static_cast<uint8_t>(length >> 8 * i);
    }

    void U8(uint8_t v) { Bytes.push_back(v); }
    void U16(uint16_t v) { Put16(Bytes, v); }
    void U32(uint32_t v) { Put32(Bytes, v); }
    void F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        U32(bits);
    }
    void Vector(float x, float y, float z) {
        F32(x);
        F32(y);
        F32(z);
    }
    // Text followed by its terminating zero byte.
    void Text(const std::string& text) {
        Bytes.insert(Bytes.end(), text.begin(), text.end());
        U8(0);
    }

    // Whole chunks that hold only values.
    void VersionChunk(uint32_t version) {
        Open(0x0002);
        U32(version);
        Close();
    }
    void ColorFloats(float r, float g, float b) {
        Open(0x0010);
        Vector(r, g, b);
        Close();
    }
    void ColorBytes(uint8_t r, uint8_t g, uint8_t b) {
        Open(0x0011);
        U8(r);
        U8(g);
        U8(b);
        Close();
    }

  private:
    std::vector<size_t> Starts; // positions of the open chunks' length fields
};
