// The bitmap characters of glFont, without OpenGL: the face that fontconfig matches for a face
// name, rasterised by FreeType to one-bit images, one per character code 0-255 of the ANSI code
// page (Windows-1252). Each image is laid out as glBitmap takes it, with its origin and advance,
// so that glFont only has to compile them into display lists.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct _FcConfig;

// No font could be found or read. The message names the face asked for.
class EFontError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The Unicode character of an ANSI (Windows-1252) code. The five codes the code page leaves
// unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) stay the C1 control characters of the same number.
char32_t Windows1252ToUnicode(uint8_t Code);

// A font file chosen for a face name.
struct TFontFace {
    std::string Name;      // the face name asked for ("Arial")
    std::string Family;    // the family matched ("Liberation Sans")
    std::string File;      // the font file
    int Index = 0;         // the face within the file
    bool Embolden = false; // bold was asked for but the face is not: thicken its outlines
};

// The largest font configuration file (FONTCONFIG_FILE) handed to fontconfig, in bytes;
// fontconfig reads the file whole into memory. Real ones are a few kilobytes.
inline constexpr long long FontConfigurationLimit = 1 << 20;

// Why the font configuration file that FONTCONFIG_FILE names (found as fontconfig finds it)
// cannot be used: a file larger than FontConfigurationLimit, or something that is neither a
// file nor a folder (a device, a FIFO). Empty when it can, or when the variable is not set or
// names nothing (fontconfig then says so itself). Nothing is opened or read.
std::string FontConfigurationProblem();

// The face fontconfig matches for FaceName in the given weight: a face of that name or one
// metric-compatible with it, else fontconfig's default sans-serif face. Raises EFontError naming
// FaceName when there is no font at all, or when the font configuration file cannot be used
// (FontConfigurationProblem). Config: the configuration to ask (null: the current one).
TFontFace MatchFontFace(const std::string& FaceName, bool Bold, _FcConfig* Config = nullptr);

// One character as glBitmap draws it: Height rows of Width pixels, the bottom row first, each
// row in (Width + 7) / 8 bytes with the leftmost pixel in the high bit of the first byte.
// XOrig, YOrig: where the character's origin (the left end of its baseline) lies, counted from
// the image's bottom left corner; XMove: the advance to the next character's origin.
struct TGlyphBitmap {
    int Width = 0, Height = 0;
    float XOrig = 0, YOrig = 0, XMove = 0;
    std::vector<uint8_t> Bits;

    int RowBytes() const { return (Width + 7) / 8; }
    // The pixel in column x of row y, counted from the bottom.
    bool Pixel(int x, int y) const {
        return (Bits[static_cast<size_t>(y) * RowBytes() + x / 8] >> (7 - x % 8)) & 1;
    }
};

// Characters 0 to 255 of a face. A code whose character the face lacks gets the face's
// missing-character glyph, as do the control codes.
struct TFontBitmaps {
    std::array<TGlyphBitmap, 256> Glyphs;
};

// Rasterises the characters of Face with a character height (the em size) of PixelHeight
// pixels. Raises EFontError naming Face.Name when the file cannot be read as a font.
TFontBitmaps RasterizeFont(const TFontFace& Face, int PixelHeight);
