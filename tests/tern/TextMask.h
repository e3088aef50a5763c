// What a text drawn with glFont's lists should light, worked out from the glyph images alone:
// each character's image placed with its origin at the pen, the pen moved by its advance.
#pragma once

#include "tern/GlyphBitmaps.h"

#include <cstdint>
#include <string>
#include <vector>

// The face the lists are built from: "Arial", bold, 11 pixels high.
inline const TFontBitmaps& ArialBold11() {
    static const TFontBitmaps font = RasterizeFont(MatchFontFace("Arial", true), 11);
    return font;
}

// A Width x Height mask, bottom row first, of a text whose first origin lies on the corner of
// pixel (X, Y) counted from the bottom left.
inline std::vector<uint8_t> TextMask(const TFontBitmaps& font, const std::string& text, int X,
                                     int Y, int Width, int Height) {
    std::vector<uint8_t> mask(static_cast<size_t>(Width) * Height, 0);
    float pen = static_cast<float>(X);
    for (unsigned char code : text) {
        const TGlyphBitmap& glyph = font.Glyphs[code];
        const int left = static_cast<int>(pen - glyph.XOrig);
        const int bottom = static_cast<int>(static_cast<float>(Y) - glyph.YOrig);
        for (int row = 0; row < glyph.Height; ++row)
            for (int column = 0; column < glyph.Width; ++column) {
                const int x = left + column, y = bottom + row;
                if (glyph.Pixel(column, row) && x >= 0 && y >= 0 && x < Width && y < Height)
                    mask[static_cast<size_t>(y) * Width + x] = 1;
            }
        pen += glyph.XMove;
    }
    return mask;
}

// The pixels of an image that differ from its background, as a mask bottom row first.
// Pixels: RGB or RGBA (Channels), top row first when TopFirst.
inline std::vector<uint8_t> LitMask(const std::vector<uint8_t>& pixels, int Width, int Height,
                                    int Channels, bool TopFirst, const uint8_t (&Background)[3]) {
    std::vector<uint8_t> mask(static_cast<size_t>(Width) * Height, 0);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const int row = TopFirst ? Height - 1 - y : y;
            const uint8_t* p = &pixels[(static_cast<size_t>(row) * Width + x) * Channels];
            mask[static_cast<size_t>(y) * Width + x] =
                p[0] != Background[0] || p[1] != Background[1] || p[2] != Background[2];
        }
    return mask;
}
