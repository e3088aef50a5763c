// TGLBMP's texture and the terrain's two ways of drawing, with an off-screen context.
#include "GLTest.h"
#include "egret/Terrain.h"
#include "egret/glBMP.h"

#include <gtest/gtest.h>

namespace {

// An 8 x 4 image with a colour per pixel.
TGLBMP Checker() {
    // The 32 colours all differ: i = 0 gives (0, 255, 40) and i = 31 gives (248, 7, 40). A flipped
    // row or swapped red and green therefore shows when the texture is read back.
    TGLBMP image;
    image.Width = 8;
    image.Height = 4;
    image.BitsPerPixel = 32;
    for (int i = 0; i < 32; ++i)
        image.Data.insert(image.Data.end(), {uint8_t(i * 8), uint8_t(255 - i * 8), 40, 255});
    return image;
}

// Asks about whichever texture is bound to GL_TEXTURE_2D, so the tests call it after GenTexture,
// which leaves its new texture bound.
GLint TextureParameter(GLenum name) {
    GLint value = 0;
    gl::GetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// Also reads the bound texture. A level that was never specified reports width 0, which is how a
// missing mipmap shows.
GLint LevelParameter(GLint level, GLenum name) {
    GLint value = 0;
    gl::GetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    return value;
}

using TGLBMPTexture = GLTest;

TEST_F(TGLBMPTexture, WithoutPixelsNothingIsCreated) {
    TGLBMP image;
    image.GenTexture(true, true);
    EXPECT_EQ(image.TextureID, 0u);
    GLint bound = -1;
    gl::GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // The binding is compared with its value before the call, so the test does not depend on which
    // texture was bound at the start.
    image.Bind(); // no texture: the binding stays
    GLint after = -1;
    gl::GetIntegerv(GL_TEXTURE_BINDING_2D, &after);
    EXPECT_EQ(after, bound);
}

TEST_F(TGLBMPTexture, TakesItsFiltersAndWrapModesAndBuildsEveryLevel) {
    TGLBMP image = Checker();
    // Only these two settings are changed; the magnification filter and the S wrap mode checked
    // below are those of an image left as constructed.
    image.MinFilter = GL_NEAREST_MIPMAP_NEAREST;
    image.WrapT = GL_CLAMP;
    image.GenTexture(false, false);
    ASSERT_NE(image.TextureID, 0u);
    EXPECT_TRUE(gl::IsTexture(image.TextureID));
    GLint bound = 0;
    gl::GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), image.TextureID);
    EXPECT_EQ(TextureParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
    EXPECT_EQ(TextureParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(TextureParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(TextureParameter(GL_TEXTURE_WRAP_T), GL_CLAMP);
    EXPECT_EQ(LevelParameter(0, GL_TEXTURE_WIDTH), 8);
    EXPECT_EQ(LevelParameter(0, GL_TEXTURE_HEIGHT), 4);
    // Halving 8 x 4 gives 4 x 2, 2 x 1 and 1 x 1, so level 3 is the last one.
    EXPECT_EQ(LevelParameter(3, GL_TEXTURE_WIDTH), 1) << "the last mipmap level";
    EXPECT_EQ(LevelParameter(0, GL_TEXTURE_COMPRESSED), GL_FALSE);
    if (HasGLExtension("GL_EXT_texture_filter_anisotropic")) {
        EXPECT_EQ(TextureParameter(GL_TEXTURE_MAX_ANISOTROPY_EXT), 1) << "OpenGL's default";
    }

    // Level 0 holds the pixels as given, bottom row first.
    std::vector<uint8_t> pixels(8 * 4 * 4);
    // A row is 8 * 4 = 32 bytes, a multiple of OpenGL's default pack alignment of 4, so no padding
    // is written and the 128 bytes suffice.
    gl::GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(pixels, image.Data);
}

TEST_F(TGLBMPTexture, CompressesAndFiltersAnisotropicallyWhereOffered) {
    // Both extensions are needed, so the lack of either one skips the test.
    if (!HasGLExtension("GL_EXT_texture_compression_s3tc") ||
        !HasGLExtension("GL_EXT_texture_filter_anisotropic"))
        GTEST_SKIP() << "the driver offers neither S3TC nor anisotropic filtering";
    TGLBMP image = Checker();
    image.GenTexture(true, true);
    EXPECT_EQ(LevelParameter(0, GL_TEXTURE_COMPRESSED), GL_TRUE);
    EXPECT_EQ(LevelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), GL_COMPRESSED_RGBA_S3TC_DXT1_EXT);
    GLfloat largest = 0, set = 0;
    gl::GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
    gl::GetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &set);
    // The default anisotropy is 1, so with a limit of 1 the comparison below would pass even if
    // nothing had been set.
    EXPECT_GT(largest, 1);
    EXPECT_EQ(set, largest);
}

TEST_F(TGLBMPTexture, ANewTextureReplacesTheOldAndTheObjectDeletesItsOwn) {
    // The names are kept outside the inner block so that the second can still be checked once the
    // image is destroyed.
    GLuint first = 0, second = 0;
    {
        TGLBMP image = Checker();
        image.GenTexture(false, false);
        first = image.TextureID;
        image.GenTexture(false, false);
        second = image.TextureID;
        // OpenGL may hand out a deleted name again, so this check relies on the second texture
        // having a different name from the first.
        EXPECT_FALSE(gl::IsTexture(first)) << "the first texture is deleted";
        image.FreeImage();
        EXPECT_TRUE(image.Data.empty());
        EXPECT_TRUE(gl::IsTexture(second)) << "the texture outlives the pixels";
        // GenTexture left the second texture bound; unbinding it first makes the effect of Bind
        // visible.
        gl::BindTexture(GL_TEXTURE_2D, 0);
        image.Bind();
        GLint bound = 0;
        gl::GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GLuint(bound), second);
    }
    EXPECT_FALSE(gl::IsTexture(second));
}

// The terrain drawn in a context of its own.
using EgretDraw = GLTest;

// A small hill seen from above: both ways of drawing give the same picture.
TEST_F(EgretDraw, DisplayListAndVertexArraysDrawTheSamePicture) {
    TGLBMP heightmap;
    heightmap.Width = heightmap.Height = 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The peak at (8, 8) is 200, and the farthest corner (0, 0), at distance 16, still
            // gets 200 - 192 = 8. On a larger grid the clamp would keep negative values from
            // wrapping round in uint8_t.
            const auto v = uint8_t(std::max(0, 200 - 12 * (std::abs(x - 8) + std::abs(y - 8))));
            heightmap.Data.insert(heightmap.Data.end(), {v, v, v, 255});
        }
    std::vector<TTerrainVertex> vertices;
    std::vector<TTerrainTexCoord> coords;
    BuildTerrainQuads(heightmap, 16, vertices, coords);
    TGLBMP texture = Checker();
    // The texture stays bound from here on, so both ways of drawing use it.
    texture.GenTexture(false, false);
    gl::Enable(GL_TEXTURE_2D);
    gl::Enable(GL_DEPTH_TEST);

    // Clears the picture and resets both matrices, so that each drawing starts from the same
    // state. Since OpenGL applies the last transformation to the vertices first, the terrain is
    // tilted about its own origin and then moved 45 units away.
    auto begin = [] {
        gl::ClearColor(0, 0, 0, 0);
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl::MatrixMode(GL_PROJECTION);
        gl::LoadIdentity();
        glu::Perspective(45, 1, 0.1, 512);
        gl::MatrixMode(GL_MODELVIEW);
        gl::LoadIdentity();
        gl::Translatef(0, 0, -45);
        gl::Rotatef(50, 1, 0, 0);
    };
    begin();
    // The window has just been cleared to zero, so any byte other than zero read back afterwards
    // would come from the compilation.
    const GLuint list = CompileTerrainList(vertices, coords);
    ASSERT_NE(list, 0u);
    const std::vector<uint8_t> untouched = Window->ReadPixels();
    EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](uint8_t b) { return b == 0; }))
        << "compiling draws nothing";

    begin();
    DrawTerrainArrays(vertices, coords);
    // The pixels must be read before the next begin() clears them.
    const std::vector<uint8_t> arrays = Window->ReadPixels();
    begin();
    gl::CallList(list);
    const std::vector<uint8_t> listed = Window->ReadPixels();
    EXPECT_EQ(arrays, listed);
    // Two black pictures would also be equal, so this count makes sure that something was drawn.
    // It counts bytes, not pixels.
    const size_t lit = std::count_if(arrays.begin(), arrays.end(), [](uint8_t b) { return b > 0; });
    EXPECT_GT(lit, arrays.size() / 8) << "the terrain covers part of the picture";
    // OpenGL holds an error until it is read, so this call can also report one raised earlier in
    // the test.
    EXPECT_EQ(gl::GetError(), GLenum(GL_NO_ERROR));
    gl::DeleteLists(list, 1);
}

} // namespace
