// A player drawn with a context: LoadPlayer on a folder like other tools make (skins naming
// textures of another folder tree, a head of one frame without tags), and the parts drawn where
// the tags put them, flat and tessellated.
#include "GLTest.h"
#include "ImageWriters.h"
#include "PloverFixtures.h"
#include "plover/LoadMD3.h"
#include "plover/PNTriangles.h"
#include "render/MessageBoxHook.h"

#include <algorithm>
#include <limits>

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

TEST_F(MD3Draw, ATagsRotationTurnsTheLinkedPartAboutItsOrigin) {
    // tag_torso at (2, 0) turned 90 degrees about z: the torso's x axis along y, its y along -x.
    // Its unit square then covers x 1 to 2, y 0 to 1; the transposed turn would put it at x 2 to
    // 3, y -1 to 0.
    TMD3OutModel lower;
    TMD3OutTag tag = TagAt("tag_torso", 2, 0);
    tag.Axis = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
    lower.Tags = {{tag}};
    lower.Surfaces = {SquareSurface("l_legs")};
    Folder.Write("lower.md3", EncodeMD3(lower));
    LoadPlayer(*player, Folder.Folder(), "default");
    player->Upper.Links.assign(player->Upper.Links.size(), nullptr); // the torso alone
    for (int level : {0, 2}) {
        TPNTessellator tessellator;
        const auto pixels = Draw(&tessellator, level);
        EXPECT_TRUE(Near(At(pixels, 0.5f, 0.5f), {255, 0, 0})) << level;
        EXPECT_TRUE(Near(At(pixels, 1.5f, 0.5f), {0, 255, 0})) << level;
        EXPECT_TRUE(Near(At(pixels, 1.2f, 0.8f), {0, 255, 0})) << level;
        EXPECT_TRUE(Near(At(pixels, 2.5f, -0.5f), {0, 0, 0})) << level;
        EXPECT_TRUE(Near(At(pixels, 2.5f, 0.5f), {0, 0, 0})) << level;
    }
}

// The next texture name the driver hands out: names freed are handed out again, so a skin that
// leaves textures behind shows as a name far above the ones it kept.
GLuint NextTextureName() {
    GLuint name = 0;
    gl::GenTextures(1, &name);
    gl::DeleteTextures(1, &name);
    return name;
}

TEST_F(MD3Draw, SkinsLoadEachTextureOnceAndFreeTheOnesTheyReplace) {
    int messages = 0;
    const TMessageBoxHandler previous =
        SetMessageBoxHandler([&messages](const std::string&, const std::string&) { ++messages; });
    TMD3OutModel model;
    model.Surfaces = {SquareSurface("s_a"), SquareSurface("S_B")};
    Folder.Write("two.md3", EncodeMD3(model));
    TMD3Model part;
    LoadMD3Model(part, Folder / "two.md3");
    ASSERT_EQ(part.Meshes.size(), 2u);
    const GLuint before = NextTextureName();

    // 10,000 lines of one texture for both meshes, and as many naming no mesh with a texture
    // that does not exist: one texture, no message.
    std::string skin;
    for (int i = 0; i < 5000; ++i)
        skin += "s_a,models/x/red.jpg\ns_b,models/x/red.jpg\ns_c,models/x/missing.tga\n"
                "S_A,models/x/red.jpg\n";
    Folder.WriteText("one.skin", skin);
    LoadSkin(part, Folder.Folder(), "one.skin");
    const GLuint red = part.Meshes[0].Texture;
    EXPECT_TRUE(gl::IsTexture(red));
    EXPECT_EQ(part.Meshes[1].Texture, red);
    EXPECT_TRUE(part.Meshes[0].HasTexture && part.Meshes[1].HasTexture);
    EXPECT_LE(NextTextureName(), before + 4);
    EXPECT_EQ(messages, 0);

    // Another skin: the red texture goes once no mesh holds it; a texture named by a line that a
    // later line overrides goes too.
    Folder.WriteText("two.skin", "s_a,x/blue.tga\ns_b,x/blue.tga\ns_b,x/green.tga\n");
    LoadSkin(part, Folder.Folder(), "two.skin");
    EXPECT_FALSE(gl::IsTexture(red));
    EXPECT_NE(part.Meshes[0].Texture, part.Meshes[1].Texture);
    EXPECT_TRUE(gl::IsTexture(part.Meshes[0].Texture));
    EXPECT_TRUE(gl::IsTexture(part.Meshes[1].Texture));
    EXPECT_LE(NextTextureName(), before + 8);

    // A texture that cannot be loaded is reported once and leaves the mesh its texture.
    const GLuint blue = part.Meshes[0].Texture;
    Folder.WriteText("bad.skin", "s_a,x/none.tga\ns_a,x/none.tga\n");
    LoadSkin(part, Folder.Folder(), "bad.skin");
    EXPECT_EQ(part.Meshes[0].Texture, blue);
    EXPECT_TRUE(gl::IsTexture(blue));
    EXPECT_EQ(messages, 1);
    SetMessageBoxHandler(previous);
}

TEST_F(MD3Draw, ReloadingAPlayerFreesTheTexturesOfThePartsItReplaced) {
    LoadPlayer(*player, Folder.Folder(), "default");
    const GLuint legs = player->Lower.Meshes[0].Texture, torso = player->Upper.Meshes[0].Texture;
    // New legs without a skin: the old legs' texture goes with them; the torso gets its texture
    // anew and the old one goes.
    Folder.WriteText("lower_default.skin", "");
    LoadPlayer(*player, Folder.Folder(), "default");
    EXPECT_FALSE(player->Lower.Meshes[0].HasTexture);
    EXPECT_FALSE(gl::IsTexture(legs));
    EXPECT_FALSE(gl::IsTexture(torso));
    EXPECT_TRUE(gl::IsTexture(player->Upper.Meshes[0].Texture));
}

TEST_F(MD3Draw, CurvedPatchesAreDrawnNearestFirstUnderATurnedModelview) {
    // Flat patches along x; turned 90 degrees about y, a patch's eye depth is -x, so the patch
    // at the largest x is the farthest. Read from the matrix's column, the order would reverse.
    std::vector<TMD2DrawVertex> patches;
    for (float x : {2.0f, -3.0f, 0.0f, -1.0f, 1.0f})
        for (std::array<float, 2> p : {std::array<float, 2>{0, 0}, {0.5f, 0}, {0, 0.5f}}) {
            TMD2DrawVertex v;
            v.X = x + p[0];
            v.Y = p[1];
            v.NX = 1;
            patches.push_back(v);
        }
    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadIdentity();
    gl::Rotatef(90, 0, 1, 0);
    TPNTessellator tessellator;
    DrawPNTriangles(patches, &tessellator, 1);
    const auto indices = tessellator.Indices();
    const auto vertices = tessellator.Vertices();
    const size_t perPatch = indices.size() / 5;
    std::vector<float> xs;
    for (size_t p = 0; p < 5; ++p) {
        float sum = 0;
        for (size_t i = 0; i < perPatch; ++i)
            sum += vertices[indices[p * perPatch + i]].X;
        xs.push_back(sum / static_cast<float>(perPatch));
    }
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end())) << xs[0] << " " << xs[4];
}

} // namespace
