// glFont's display lists drawn off-screen and read back: where characters land, which codes
// draw which characters, and the state BeginText and EndText save and restore.
#include "tern/glFont.h"
#include "GLTest.h"
#include "TextMask.h"

#include <gtest/gtest.h>

namespace {

const uint8_t Black[3] = {0, 0, 0};

class FontLists : public ::testing::Test {
  protected:
    static constexpr int Width = 96, Height = 24;
    void SetUp() override {
        Window = std::make_unique<TGLTestWindow>(Width, Height);
        ActivateGLContext(Window->DC, Window->RC);
        MakeFontLists(FontBase, "Arial");
        // One unit a pixel, origin at the bottom left.
        gl::Viewport(0, 0, Width, Height);
        gl::MatrixMode(GL_PROJECTION);
        gl::LoadIdentity();
        gl::Ortho(0, Width, 0, Height, -1, 1);
        gl::MatrixMode(GL_MODELVIEW);
        gl::LoadIdentity();
        gl::ClearColor(0, 0, 0, 0);
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override { Window.reset(); }
    std::vector<uint8_t> Drawn() const {
        return LitMask(Window->ReadPixels(), Width, Height, 4, true, Black);
    }
    std::unique_ptr<TGLTestWindow> Window;
    GLuint FontBase = 0;
};

TEST_F(FontLists, TextsDrawTheirCharactersFromTheOriginOnward) {
    const struct {
        std::string Text;
        int x, y;
    } cases[] = {
        {"H", 3, 5},         {"Tg", 10, 8},       // a descender below the baseline
        {"12:34:56", 2, 6},  {"\xE9t\xE9", 4, 4}, // e-acute, code 0xE9, as an unsigned byte
        {"\x80 \x96", 6, 7},                      // the euro sign, a space and an en dash
    };
    for (const auto& c : cases) {
        gl::Clear(GL_COLOR_BUFFER_BIT);
        BeginText();
        PrintText(FontBase, c.Text, static_cast<float>(c.x), static_cast<float>(c.y));
        EndText();
        const std::vector<uint8_t> drawn = Drawn();
        EXPECT_EQ(drawn, TextMask(ArialBold11(), c.Text, c.x, c.y, Width, Height)) << c.Text;
        EXPECT_NE(std::count(drawn.begin(), drawn.end(), 1), 0) << c.Text;
    }
    // The accented character is not the plain one.
    EXPECT_NE(TextMask(ArialBold11(), "\xE9", 4, 4, Width, Height),
              TextMask(ArialBold11(), "e", 4, 4, Width, Height));
}

TEST_F(FontLists, EmptyTextOrOriginOutsideTheViewportDrawsNothing) {
    BeginText();
    PrintText(FontBase, "", 10, 12);
    GLfloat position[4] = {};
    gl::GetFloatv(GL_CURRENT_RASTER_POSITION, position);
    EXPECT_EQ(position[0], 10);
    EXPECT_EQ(position[1], 12);
    PrintText(FontBase, "12:34:56", -2, 10); // the whole text goes with its first origin
    PrintText(FontBase, "12:34:56", 10, Height + 0.5f);
    EndText();
    const std::vector<uint8_t> drawn = Drawn();
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 1), 0);
}

// Building the lists sets the unpacking of pixel rectangles to the glyphs' layout and gives the
// caller's settings back afterwards; the characters come out right whatever those were.
TEST_F(FontLists, BuildingTheListsRestoresThePixelStoreAndIgnoresIt) {
    const struct {
        GLenum Name;
        GLint Value;
    } settings[] = {
        {GL_UNPACK_ALIGNMENT, 8},   {GL_UNPACK_ROW_LENGTH, 37},     {GL_UNPACK_SKIP_ROWS, 2},
        {GL_UNPACK_SKIP_PIXELS, 5}, {GL_UNPACK_LSB_FIRST, GL_TRUE}, {GL_UNPACK_SWAP_BYTES, GL_TRUE},
        {GL_PACK_ALIGNMENT, 2},
    };
    for (const auto& setting : settings)
        gl::PixelStorei(setting.Name, setting.Value);
    GLuint base = 0;
    MakeFontLists(base, "Arial");
    for (const auto& setting : settings) {
        GLint value = -1;
        gl::GetIntegerv(setting.Name, &value);
        EXPECT_EQ(value, setting.Value) << "pixel-store setting 0x" << std::hex << setting.Name;
    }
    for (const auto& setting : settings)
        gl::PixelStorei(
            setting.Name,
            setting.Name == GL_UNPACK_ALIGNMENT || setting.Name == GL_PACK_ALIGNMENT ? 4 : 0);
    BeginText();
    PrintText(base, "12:34", 3, 6);
    EndText();
    EXPECT_EQ(Drawn(), TextMask(ArialBold11(), "12:34", 3, 6, Width, Height));
    gl::DeleteLists(base, 256);
}

TEST_F(FontLists, TextIsPlainBetweenBeginAndEndAndTheStateReturnsAfter) {
    // Every state that would hide or tint the text: a black texture, lighting without lights,
    // a depth test no fragment passes.
    const uint8_t black[4] = {0, 0, 0, 255};
    GLuint texture = 0;
    gl::GenTextures(1, &texture);
    gl::BindTexture(GL_TEXTURE_2D, texture);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    const GLenum states[] = {GL_TEXTURE_2D, GL_LIGHTING, GL_DEPTH_TEST, GL_BLEND};
    for (GLenum state : states)
        gl::Enable(state);
    gl::BlendFunc(GL_ZERO, GL_ZERO);
    gl::ClearDepth(0);
    gl::Clear(GL_DEPTH_BUFFER_BIT);

    BeginText();
    for (GLenum state : states)
        EXPECT_FALSE(gl::IsEnabled(state)) << state;
    PrintText(FontBase, "12:34", 3, 6);
    EndText();
    for (GLenum state : states)
        EXPECT_TRUE(gl::IsEnabled(state)) << state;

    const std::vector<uint8_t> pixels = Window->ReadPixels();
    EXPECT_EQ(LitMask(pixels, Width, Height, 4, true, Black),
              TextMask(ArialBold11(), "12:34", 3, 6, Width, Height));
    for (size_t i = 0; i < pixels.size(); i += 4) {
        if (pixels[i] || pixels[i + 1] || pixels[i + 2]) {
            ASSERT_TRUE(pixels[i] == 255 && pixels[i + 1] == 255 && pixels[i + 2] == 255)
                << "text is drawn in the current colour, white";
        }
    }
    gl::DeleteTextures(1, &texture);
}

} // namespace
