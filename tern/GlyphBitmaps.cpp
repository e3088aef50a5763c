/*
 * Finds a font file for a face name through fontconfig and turns 256 character codes into one-bit
 * images with FreeType. Matching first examines the configuration file, then builds a pattern,
 * lets fontconfig complete it and copies the answer into a plain face record. Rasterising opens
 * that file, sets a size, and for each code maps to Unicode, loads, optionally thickens, renders
 * and converts the glyph. The two halves share no state beyond the face record. Library objects
 * are held by smart pointers, so they are released when an error is thrown.
 */
#include "tern/GlyphBitmaps.h"

#include <cstdlib>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_SYNTHESIS_H

#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Codes 0x80-0x9F of Windows-1252; 0 where the code page assigns no character.
constexpr char16_t HighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

struct TPatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using TPattern = std::unique_ptr<FcPattern, TPatternFree>;

// FT_Done_FreeType also destroys the faces opened from the library, so a face has to be released
// before its library.
struct TLibraryFree {
    void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};
struct TFaceFree {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};

// A glyph slot's image as one bit per pixel, bottom row first.
TGlyphBitmap ToGlyphBitmap(FT_Library library, FT_GlyphSlot slot) {
    TGlyphBitmap glyph;
    // The advance is in 1/64 pixel, and adding 32 before the shift rounds to the nearest pixel:
    // 680 (10.625 pixels) gives 712 >> 6 = 11.
    glyph.XMove = static_cast<float>((slot->advance.x + 32) >> 6);
    FT_Bitmap gray;
    FT_Bitmap_Init(&gray);
    // One byte per pixel whatever the slot holds: 0 or 1 from a one-bit image, 0 to
    // num_grays - 1 from an antialiased one (a bitmap-only face may offer no other).
    if (FT_Bitmap_Convert(library, &slot->bitmap, &gray, 1) != 0) {
        // The glyph keeps its advance but has no pixels, so the text after it stays in place.
        FT_Bitmap_Done(library, &gray);
        return glyph;
    }
    // The number of grey levels sets the threshold at half. With 2 levels a value of 1 passes (2
    // >= 2); with 256, 128 passes and 127 does not.
    const int levels = gray.num_grays > 1 ? gray.num_grays : 2;
    glyph.Width = static_cast<int>(gray.width);
    glyph.Height = static_cast<int>(gray.rows);
    // FreeType measures from the origin to the image, the result from the image's corner to the
    // origin, hence the sign change. An image of 12 rows whose top lies 9 above the baseline has
    // YOrig 3: three rows hang below.
    glyph.XOrig = static_cast<float>(-slot->bitmap_left);
    glyph.YOrig = static_cast<float>(glyph.Height - slot->bitmap_top);
    // All bits start at zero because the loop below only sets pixels and never clears them.
    glyph.Bits.assign(static_cast<size_t>(glyph.RowBytes()) * glyph.Height, 0);
    for (int row = 0; row < glyph.Height; ++row) {
        const unsigned char* source =
            gray.buffer + static_cast<ptrdiff_t>(row) * std::abs(gray.pitch);
        // FreeType's first row is the top one, so it is written to the last row of the target:
        // with 12 rows, row 0 goes to row 11.
        uint8_t* target =
            &glyph.Bits[static_cast<size_t>(glyph.Height - 1 - row) * glyph.RowBytes()];
        for (int x = 0; x < glyph.Width; ++x)
            if (source[x] * 2 >= levels) target[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    FT_Bitmap_Done(library, &gray);
    return glyph;
}

} // namespace

char32_t Windows1252ToUnicode(uint8_t code) {
    // Outside 0x80-0x9F the code page agrees with Unicode, so the code is its own answer. Inside,
    // 0x80 reads entry 0 and gives 0x20AC, while 0x81 reads a 0 and comes back unchanged.
    if (code < 0x80 || code >= 0xA0) return code;
    const char16_t c = HighControls[code - 0x80];
    return c ? c : code;
}

std::string FontConfigurationProblem() {
    const char* variable = std::getenv("FONTCONFIG_FILE");
    if (!variable || !*variable) return "";
    const std::string name = variable;
    // As fontconfig looks for it: from the home folder, as it stands, or in the folders of
    // FONTCONFIG_PATH and then the system's.
    std::vector<std::string> candidates;
    // With HOME set to /home/u, "~/fonts.conf" becomes /home/u/fonts.conf. Without HOME there is
    // no candidate and no problem is reported.
    if (name[0] == '~') {
        if (const char* home = std::getenv("HOME")) candidates.push_back(home + name.substr(1));
    } else if (name[0] == '/') {
        candidates.push_back(name);
    } else {
        std::string folders;
        if (const char* path = std::getenv("FONTCONFIG_PATH")) folders = std::string(path) + ":";
        folders += "/etc/fonts";
        // Splits the list at its colons, skipping empty entries. After the last folder, end equals
        // the length, so start moves beyond it and the loop stops.
        for (size_t start = 0; start <= folders.size();) {
            size_t end = folders.find(':', start);
            if (end == std::string::npos) end = folders.size();
            if (end > start) candidates.push_back(folders.substr(start, end - start) + "/" + name);
            start = end + 1;
        }
    }
    // The first candidate that can be read decides the answer; later ones are not examined.
    // Missing or unreadable ones are passed over.
    for (const std::string& file : candidates) {
        struct stat status {};
        if (::access(file.c_str(), R_OK) != 0 || ::stat(file.c_str(), &status) != 0) continue;
        // The kind is tested before the size, since st_size is a meaningful length only for a
        // regular file.
        if (S_ISDIR(status.st_mode)) return "";
        if (!S_ISREG(status.st_mode)) return "the font configuration " + file + " is not a file";
        if (status.st_size > FontConfigurationLimit)
            return "the font configuration " + file + " is larger than " +
                   std::to_string(FontConfigurationLimit / (1 << 20)) + " MB";
        return "";
    }
    return "";
}

TFontFace MatchFontFace(const std::string& faceName, bool bold, FcConfig* config) {
    // fontconfig reads its configuration whole, without a bound, and waits on a FIFO.
    if (const std::string problem = FontConfigurationProblem(); !problem.empty())
        throw EFontError("No font for the face " + Quoted(faceName) + ": " + problem + ".");
    if (!FcInit()) throw EFontError("No font for the face " + Quoted(faceName) + ".");
    TPattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(faceName.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // Fills in the default families after the name, so that a name without a face of its own
    // still finds the default sans-serif face.
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    TPattern match(FcFontMatch(config, pattern.get(), &result));
    FcChar8* file = nullptr;
    // The file string belongs to the match pattern, so it is copied into the face before that
    // pattern is freed on return.
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file)
        throw EFontError("No font for the face " + Quoted(faceName) + ".");
    TFontFace face;
    face.Name = faceName;
    face.File = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch) face.Index = index;
    FcChar8* family = nullptr;
    if (FcPatternGetString(match.get(), FC_FAMILY, 0, &family) == FcResultMatch && family)
        face.Family = reinterpret_cast<const char*>(family);
    FcBool embolden = FcFalse;
    if (FcPatternGetBool(match.get(), FC_EMBOLDEN, 0, &embolden) == FcResultMatch)
        face.Embolden = embolden == FcTrue;
    return face;
}

TFontBitmaps RasterizeFont(const TFontFace& faceInfo, int pixelHeight) {
    // Built first because every failure below throws this same text.
    const std::string unreadable = "The font for the face " + Quoted(faceInfo.Name) +
                                   " cannot be read: " + faceInfo.File + ".";
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0) throw EFontError(unreadable);
    std::unique_ptr<FT_LibraryRec_, TLibraryFree> library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(library.get(), faceInfo.File.c_str(), faceInfo.Index, &rawFace) != 0)
        throw EFontError(unreadable);
    // Declared after library and therefore destroyed before it, also when an exception unwinds the
    // function.
    std::unique_ptr<FT_FaceRec_, TFaceFree> face(rawFace);

    if (FT_IS_SCALABLE(face.get())) {
        // A width of 0 means the same as the height.
        if (FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(pixelHeight)) != 0)
            throw EFontError(unreadable);
    } else {
        // A bitmap-only face: the strike nearest to the height asked for.
        if (face->num_fixed_sizes <= 0) throw EFontError(unreadable);
        int best = 0;
        // The strict comparison keeps the earlier strike on a tie: for a height of 12 with strikes
        // of 10 and 14, the 10 stays.
        for (int i = 1; i < face->num_fixed_sizes; ++i)
            if (std::abs(face->available_sizes[i].height - pixelHeight) <
                std::abs(face->available_sizes[best].height - pixelHeight))
                best = i;
        if (FT_Select_Size(face.get(), best) != 0) throw EFontError(unreadable);
    }
    // The lookups below pass Unicode values, so the face's Unicode character map has to be the
    // active one.
    FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE);

    TFontBitmaps font;
    for (int code = 0; code < 256; ++code) {
        // A character the face lacks gives index 0, the missing-character glyph, which is then
        // loaded like any other.
        const FT_UInt index =
            FT_Get_Char_Index(face.get(), Windows1252ToUnicode(static_cast<uint8_t>(code)));
        // A glyph that does not load (a broken outline) stays empty and does not advance.
        if (FT_Load_Glyph(face.get(), index, FT_LOAD_TARGET_MONO) != 0) continue;
        // Thickening has to come between loading and rendering, because it works on the outline; a
        // glyph that is already a bitmap is left as it is.
        if (faceInfo.Embolden && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_GlyphSlot_Embolden(face->glyph);
        // Loading did not ask for rendering, so an outline is turned into pixels here. A glyph
        // from a bitmap strike already has them and skips the call.
        if (face->glyph->format != FT_GLYPH_FORMAT_BITMAP &&
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0)
            continue;
        font.Glyphs[static_cast<size_t>(code)] = ToGlyphBitmap(library.get(), face->glyph);
    }
    return font;
}
