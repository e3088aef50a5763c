// A player drawn with a context: LoadPlayer on a folder like other tools make (skins naming
// textures of another folder tree, a head of one frame without tags), and the parts drawn where
// the tags put them, flat and tessellated.
#include "GLTest.h"
#include "ImageWriters.h"
#include "PloverFixtures.h"
#include "plover/LoadMD3.h"
#include "plover/PNTriangles.h"

namespace {

TMD3OutTag TagAt(const std::string& name, float x, float y) {
    TMD3OutTag t;
    t.Name = name;
    t.Origin = {x, y, 0};
    return t;
}

void WriteSolid(const TTempFolder& folder, const std::string& name, uint8_t r, uint8_t g,
                uint8_t b) {
    ::TImage image{8, 8, 3, {}};
    for (int i = 0; i < 64; ++i)
        image.Pixels.insert(image.Pixels.end(), {r, g, b});
    const bool jpg = name.ends_with(".jpg");
    folder.Write(name, jpg ? EncodeJPEG(image, 100) : EncodeTGA(image, false));
}

// Legs (red, two frames) with tag_torso at (2, 0) then (2, -2); a torso (green) with tag_head at
// (0, 2); a head (blue) of one frame without tags.
void WritePlayerFolder(const TTempFolder& folder) {
    TMD3OutModel lower;
    lower.Frames = 2;
    lower.Tags = {{TagAt("tag_torso", 2, 0)}, {TagAt("tag_torso", 2, -2)}};
    lower.Surfaces = {SquareSurface("l_legs", 2)};
    TMD3OutModel upper;
    upper.Tags = {{TagAt("tag_weapon", 0, 0), TagAt("tag_head", 0, 2)}};
    upper.Surfaces = {SquareSurface("u_torso")};
    TMD3OutModel head;
    head.Surfaces = {SquareSurface("H_Head")};
    folder.Write("lower.md3", EncodeMD3(lower));
    folder.Write("upper.md3", EncodeMD3(upper));
    folder.Write("head.md3", EncodeMD3(head));
    folder.WriteText("lower_default.skin", "l_legs,models/players/other/red.jpg\n");
    folder.WriteText("upper_default.skin",
                     "tag_head,\r\nu_torso,models/players/other/green.tga\r\n");
    folder.WriteText("head_default.skin", "h_head,models/players/other/blue.tga\n");
    WriteSolid(folder, "red.jpg", 255, 0, 0);
    WriteSolid(folder, "green.tga", 0, 255, 0);
    WriteSolid(folder, "blue.tga", 0, 0, 255);
    std::string cfg = "sex m\nheadoffset 0 0 0\nfootsteps normal\n";
    for (int row = 0; row < 25; ++row)
        cfg += std::to_string(row == 14 ? 0 : 1) + "\t2\t0\t" + std::to_string(row == 14 ? 10 : 0) +
               "\t\t// row\n";
    folder.WriteText("animation.cfg", cfg);
}

bool Near(std::array<uint8_t, 3> a, std::array<uint8_t, 3> b) {
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 8) return false;
    return true;
}

class MD3Draw : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        WritePlayerFolder(Folder);
        player = std::make_unique<Q3Player>();
    }
    // The colour at model point (x, y) of an 8 x 8 orthographic view centred on the origin.
    std::array<uint8_t, 3> At(const std::vector<uint8_t>& pixels, float x, float y) const {
        const int px = static_cast<int>((x + 4) / 8 * Window->Width);
        const int py = Window->Height - 1 - static_cast<int>((y + 4) / 8 * Window->Height);
        const uint8_t* p = &pixels[static_cast<size_t>((py * Window->Width + px) * 4)];
        return {p[0], p[1], p[2]};
    }
    std::vector<uint8_t> Draw(TPNTessellator* tessellator, int level) {
        gl::ClearColor(0, 0, 0, 1);
        gl::Clear(GL_COLOR_BUFFER_BIT);
        gl::MatrixMode(GL_PROJECTION);
        gl::LoadIdentity();
        gl::Ortho(-4, 4, -4, 4, -10, 10);
        gl::MatrixMode(GL_MODELVIEW);
        gl::LoadIdentity();
        gl::Enable(GL_TEXTURE_2D);
        gl::Color3f(1, 1, 1);
        DrawLinkedModel(player->Lower, tessellator, level);
        return Window->ReadPixels();
    }
    TTempFolder Folder;
    std::unique_ptr<Q3Player> player;
};

TEST_F(MD3Draw, LoadPlayerLinksPartsSkinsAndStartsTheirAnimations) {
    LoadPlayer(*player, Folder.Folder(), "default");
    ASSERT_EQ(player->Lower.Links.size(), 1u);
    EXPECT_EQ(player->Lower.Links[0], &player->Upper);
    EXPECT_EQ(player->Upper.Links, (std::vector<TMD3Model*>{nullptr, &player->Head}));
    EXPECT_TRUE(player->Head.Links.empty());
    for (const TMD3Model* part : {&player->Lower, &player->Upper, &player->Head}) {
        ASSERT_EQ(part->Meshes.size(), 1u);
        EXPECT_TRUE(part->Meshes[0].HasTexture);
        EXPECT_TRUE(gl::IsTexture(part->Meshes[0].Texture));
    }
    // Rows 11 (torso) and 14 (legs, moved down by row 13 - row 6 = 0) are running.
    EXPECT_EQ(player->TorsoAnimation, 11);
    EXPECT_EQ(player->LegsAnimation, 14);
    EXPECT_EQ(player->Lower.FirstFrame, 0);
    EXPECT_EQ(player->Lower.LastFrame, 1);
    EXPECT_EQ(player->Lower.FPS, 10);
    EXPECT_EQ(player->Head.FPS, 0);
    EXPECT_EQ(player->Time, 0);

    // A configuration with a bad number stops the load after the models and skins.
    Folder.WriteText("animation.cfg", "0\tten\t0\t10\t\t// bad\n");
    Q3Player other;
    EXPECT_THROW(LoadPlayer(other, Folder.Folder(), "default"), EConvertError);
    EXPECT_EQ(other.Lower.Meshes.size(), 1u);
    EXPECT_TRUE(other.Lower.Links[0] == nullptr);
}

TEST_F(MD3Draw, PartsAreDrawnAtTheirTagsFlatAndTessellated) {
    LoadPlayer(*player, Folder.Folder(), "default");
    TPNTessellator tessellator;
    for (int level : {0, 3}) {
        player->Lower.CurrentFrame = 0;
        auto pixels = Draw(&tessellator, level);
        EXPECT_TRUE(Near(At(pixels, 0.5f, 0.5f), {255, 0, 0})) << level;
        EXPECT_TRUE(Near(At(pixels, 2.5f, 0.5f), {0, 255, 0})) << level;
        EXPECT_TRUE(Near(At(pixels, 2.5f, 2.5f), {0, 0, 255})) << level;
        EXPECT_TRUE(Near(At(pixels, -2.5f, -2.5f), {0, 0, 0})) << level;

        // The tag of the current frame moves the torso and the head with it.
        player->Lower.CurrentFrame = 1;
        pixels = Draw(&tessellator, level);
        EXPECT_TRUE(Near(At(pixels, 2.5f, -1.5f), {0, 255, 0})) << level;
        EXPECT_TRUE(Near(At(pixels, 2.5f, 0.5f), {0, 0, 255})) << level;
    }
    // A frame beyond the file's is held at its last.
    player->Lower.CurrentFrame = 40;
    player->Lower.NextFrame = -5;
    const auto pixels = Draw(nullptr, 0);
    EXPECT_TRUE(Near(At(pixels, 2.5f, -1.5f), {0, 255, 0}));
}

TEST_F(MD3Draw, AnEmptyPlayerDrawsNothing) {
    DrawPlayer(*player, 1.0f);
    const auto pixels = Draw(nullptr, 0);
    EXPECT_TRUE(Near(At(pixels, 0.5f, 0.5f), {0, 0, 0}));
}

} // namespace
