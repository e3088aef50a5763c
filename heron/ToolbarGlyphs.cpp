/*
 * Paints each toolbar picture pixel by pixel on a canvas of its own that starts fully transparent.
 * Later shapes overwrite earlier ones, so the order of the calls decides what lies in front.
 */
#include "heron/ToolbarGlyphs.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr int Size = 16;

struct TCanvas {
    platform::TPicture Picture{Size, Size, std::vector<uint8_t>(Size* Size * 4, 0)};

    // The colour is 0xRRGGBB and is stored as R, G, B and an opaque alpha; points outside the
    // picture are ignored.
    void Pixel(int x, int y, uint32_t rgb) {
        if (x < 0 || y < 0 || x >= Size || y >= Size) return;
        uint8_t* p = &Picture.Pixels[static_cast<size_t>(y * Size + x) * 4];
        p[0] = static_cast<uint8_t>(rgb >> 16);
        p[1] = static_cast<uint8_t>(rgb >> 8);
        p[2] = static_cast<uint8_t>(rgb);
        p[3] = 255;
    }
    void Rect(int x0, int y0, int x1, int y1, uint32_t rgb) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                Pixel(x, y, rgb);
    }
    void Line(int x0, int y0, int x1, int y1, uint32_t rgb) {
        // One pixel per step along the longer axis leaves no gaps. A single point has 0 steps, and
        // the divisor of at least 1 keeps it from dividing by zero, as in the top row of
        // DrawModeGlyph.
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= steps; ++i)
            Pixel(x0 + (x1 - x0) * i / std::max(steps, 1), y0 + (y1 - y0) * i / std::max(steps, 1),
                  rgb);
    }
};

} // namespace

platform::TPicture OpenGlyph() {
    TCanvas c;
    c.Rect(1, 3, 6, 4, 0xC8A000);   // tab
    c.Rect(1, 5, 13, 13, 0xC8A000); // back of the folder
    for (int y = 8; y <= 13; ++y)   // front flap, leaning open
        c.Line(3 + (13 - y) / 2, y, 15 - (13 - y) / 2, y, 0xF8D838);
    c.Line(1, 13, 14, 13, 0x806000);
    return c.Picture;
}

platform::TPicture DrawModeGlyph() {
    TCanvas c;
    for (int y = 2; y <= 13; ++y) { // the left half filled
        // The width grows from 0 at row 2 to 6 at row 13, following the left edge drawn below.
        const int half = (y - 2) * 6 / 11;
        c.Line(8 - half, y, 8, y, 0x3070D0);
    }
    c.Line(8, 2, 1, 13, 0x000000);
    c.Line(8, 2, 15, 13, 0x000000);
    c.Line(1, 13, 15, 13, 0x000000);
    c.Line(8, 2, 8, 13, 0x000000);
    return c.Picture;
}

platform::TPicture SequenceGlyph() {
    TCanvas c;
    c.Rect(1, 2, 14, 13, 0x303030);
    for (int x = 2; x <= 13; x += 3) {
        c.Rect(x, 3, x + 1, 3, 0xFFFFFF); // perforations
        c.Rect(x, 12, x + 1, 12, 0xFFFFFF);
    }
    c.Rect(2, 5, 6, 10, 0x80B0E0); // two frames
    c.Rect(9, 5, 13, 10, 0x80B0E0);
    return c.Picture;
}
