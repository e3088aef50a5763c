#include "tern/glFont.h"

namespace {

// The bitmaps of the character lists.
constexpr int CharacterHeight = 11;
constexpr bool Bold = true;

} // namespace

void MakeFontLists(GLuint& FontBase, const std::string& FaceName) {
    const TFontBitmaps font = RasterizeFont(MatchFontFace(FaceName, Bold), CharacterHeight);
    FontBase = gl::GenLists(256);
    // The images are taken as they are laid out: rows of whole bytes, high bit first. Unpacking
    // happens while a list is compiled, so the settings need not outlive this loop.
    gl::PushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl::PixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    gl::PixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    gl::PixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    gl::PixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    for (GLuint code = 0; code < 256; ++code) {
        const TGlyphBitmap& glyph = font.Glyphs[code];
        gl::NewList(FontBase + code, GL_COMPILE);
        gl::Bitmap(glyph.Width, glyph.Height, glyph.XOrig, glyph.YOrig, glyph.XMove, 0,
                   glyph.Bits.empty() ? nullptr : glyph.Bits.data());
        gl::EndList();
    }
    gl::PopClientAttrib();
}

void BeginText() {
    gl::PushAttrib(GL_ALL_ATTRIB_BITS);
    gl::Disable(GL_LIGHTING);
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_TEXTURE_2D);
    gl::Disable(GL_BLEND);
}

void PrintText(GLuint FontBase, const std::string& Text, float X, float Y) {
    gl::RasterPos2f(X, Y);
    gl::ListBase(FontBase);
    if (!Text.empty())
        gl::CallLists(static_cast<GLsizei>(Text.size()), GL_UNSIGNED_BYTE, Text.data());
}

void EndText() {
    gl::PopAttrib();
}
