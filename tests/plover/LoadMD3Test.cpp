// The MD3 player without drawing: the file reader and its refusals, animation.cfg, skin lines,
// animation rows, links, the frame clock and the blended meshes.
#include "plover/LoadMD3.h"
#include "PloverFixtures.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

TEST(LoadMD3, ReadsHeaderFramesTagsAndSurfaces) {
    TMD3OutModel out = SquareMD3(3, {"tag_torso", "tag_weapon"});
    out.Surfaces.push_back(SquareSurface("s_second", 3));
    out.Surfaces[1].Shaders = {"shader_a"};
    TMD3Model model;
    model.CurrentFrame = 5;
    ASSERT_TRUE(ParseMD3Model(EncodeMD3(out), model));
    EXPECT_EQ(model.Frames.size(), 3u);
    ASSERT_EQ(model.Tags.size(), 6u);
    EXPECT_EQ(std::string(model.Tags[3].Name.data()), "tag_weapon");
    EXPECT_EQ(model.Tags[3].Origin, (std::array<float, 3>{1, 1, 0}));
    ASSERT_EQ(model.Meshes.size(), 2u);
    EXPECT_EQ(std::string(model.Meshes[1].Header.Name.data()), "s_second");
    EXPECT_EQ(model.Meshes[1].Shaders.size(), 1u);
    EXPECT_EQ(model.Meshes[1].Vertices.size(), 12u);
    EXPECT_EQ(model.Meshes[1].Vertices[5].V[2], 64); // vertex 1 of frame 1
    EXPECT_EQ(model.Links, (std::vector<TMD3Model*>{nullptr, nullptr}));
    EXPECT_EQ(model.FirstFrame, 0);
    EXPECT_EQ(model.LastFrame, 2);
    EXPECT_EQ(model.CurrentFrame, 5); // the animation state is the caller's
}

TEST(LoadMD3, InvalidFilesLeaveTheModelAsItWas) {
    TMD3Model model;
    ASSERT_TRUE(ParseMD3Model(EncodeMD3(SquareMD3(2, {"tag_head"})), model));

    struct Case {
        const char* Name;
        std::function<void(TMD3OutModel&)> Change;
        size_t Cut; // bytes taken off the end
    };
    const Case cases[] = {
        {"version 16", [](TMD3OutModel& m) { m.Version = 16; }, 0},
        {"ident IDP2", [](TMD3OutModel& m) { m.Ident = "IDP2"; }, 0},
        {"vertex index", [](TMD3OutModel& m) { m.Surfaces[0].Triangles[1][2] = 4; }, 0},
        {"negative index", [](TMD3OutModel& m) { m.Surfaces[0].Triangles[0][0] = -1; }, 0},
        {"truncated", [](TMD3OutModel&) {}, 10},
        {"surface frames", [](TMD3OutModel& m) { m.Surfaces[0].Frames = 9; }, 0},
        {"frames", [](TMD3OutModel& m) { m.Frames = 1000; }, 0},
    };
    for (const Case& c : cases) {
        TMD3OutModel out = SquareMD3(1, {"a", "b", "c"});
        c.Change(out);
        std::vector<uint8_t> bytes = EncodeMD3(out);
        bytes.resize(bytes.size() - c.Cut);
        EXPECT_FALSE(ParseMD3Model(bytes, model)) << c.Name;
        EXPECT_EQ(model.Frames.size(), 2u) << c.Name;
        EXPECT_EQ(model.Links.size(), 1u) << c.Name;
    }
    // Links are sized by the tag count, which must fit in the file even without frames.
    std::vector<uint8_t> bytes = EncodeMD3(SquareMD3(0, {}));
    for (size_t i = 80; i < 84; ++i)
        bytes[i] = i == 83 ? 0x7F : 0xFF;
    EXPECT_FALSE(ParseMD3Model(bytes, model));
    EXPECT_EQ(model.Links.size(), 1u);

    // The ident is compared without regard to case.
    TMD3OutModel lower = SquareMD3(1, {});
    lower.Ident = "idp3";
    EXPECT_TRUE(ParseMD3Model(EncodeMD3(lower), model));
}

TEST(LoadMD3, LoadMD3ModelLeavesTheModelForMissingAndInvalidFiles) {
    TTempFolder folder;
    folder.Write("good.md3", EncodeMD3(SquareMD3(4, {})));
    TMD3OutModel v16 = SquareMD3(1, {});
    v16.Version = 16;
    folder.Write("v16.md3", EncodeMD3(v16));
    TMD3Model model;
    LoadMD3Model(model, folder / "good.md3");
    EXPECT_EQ(model.FileName, folder / "good.md3");
    LoadMD3Model(model, folder / "v16.md3");
    LoadMD3Model(model, folder / "missing.md3");
    EXPECT_EQ(model.Frames.size(), 4u);
    EXPECT_EQ(model.FileName, folder / "good.md3");
}

TEST(LoadMD3, AnimationConfigTakesTabbedRowsWithComments) {
    const std::vector<std::string> lines = {
        "// a comment line",
        "sex m",
        "headoffset 0 0 0",
        "footsteps boot",
        "",
        "0\t30\t0\t25\t\t// BOTH_DEATH1",
        "1\t2\t3\t4\t",                      // no comment: skipped
        "7\t8\t9\t10\t\t// headoffset here", // "headoffset": skipped
        "1\t1//\t1\t1\t\t",                  // "//" before the sixth character: skipped
        " 29 \t1\t0\t25\t// BOTH_DEAD1",
    };
    TMD3Animations rows{};
    ParseAnimationConfig(lines, rows);
    EXPECT_EQ(rows[0], (TMD3Animation{0, 29, 0, 25}));
    EXPECT_EQ(rows[1], (TMD3Animation{29, 0, 0, 25}));
    EXPECT_EQ(rows[2], (TMD3Animation{}));

    for (const char* bad : {"0\t3x\t0\t25\t\t// x", "0\t30\t0\t25 // no tab after the last"}) {
        TMD3Animations r{};
        EXPECT_THROW(ParseAnimationConfig({bad}, r), EConvertError) << bad;
    }
    try {
        ParseAnimationConfig({"0\t3x\t0\t25\t\t// x"}, rows);
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'3x' is not a valid integer value");
    }
}

TEST(LoadMD3, LegsRowsMoveDownToTheLegsFile) {
    std::vector<std::string> lines;
    for (int row = 0; row < 28; ++row) {
        const int first = row < 6 ? 10 * row : row < 13 ? 90 + 5 * (row - 6) : 153 + 4 * (row - 13);
        lines.push_back(std::to_string(first) + "\t" + std::to_string(row == 3 ? 0 : 5) +
                        "\t0\t20\t\t// row " + std::to_string(row));
    }
    TMD3Animations rows{};
    ParseAnimationConfig(lines, rows);
    EXPECT_EQ(rows[6].FirstFrame, 90);
    EXPECT_EQ(rows[12].FirstFrame, 120);
    EXPECT_EQ(rows[13].FirstFrame, 90);
    EXPECT_EQ(rows[14].FirstFrame, 157 - 63);
    EXPECT_EQ(rows[25].FirstFrame, 153 + 48 - 63); // read, adjusted, never selected
    EXPECT_EQ(rows[5].FirstFrame, 50);
    EXPECT_EQ(rows[0].NumFrames, 4); // last frame = first + 4
    EXPECT_EQ(rows[3].NumFrames, 0); // not below 0
}

TEST(LoadMD3, SkinLinesNameAMeshAndATextureFile) {
    struct Case {
        const char* Line;
        std::optional<TSkinLine> Skin;
    };
    const Case cases[] = {
        {"h_head,models/players/sarge/skin.tga", TSkinLine{"h_head", "skin.tga"}},
        {"u_torso,a/b/c/Body.JPG", TSkinLine{"u_torso", "Body.JPG"}},
        {"tag_head,", std::nullopt},
        {"tag_head,models/x/y.tga", std::nullopt},
        {"h_head,skin.tga", std::nullopt}, // no "/"
        {"h_head,models/skin.png", std::nullopt},
        {"h_head,x", std::nullopt}, // one character after the comma
        {"h_head", std::nullopt},
        {"x", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseSkinLine(c.Line), c.Skin) << c.Line;
}

TEST(LoadMD3, SetAnimationStartsLegsTorsoOrBoth) {
    Q3Player player;
    for (int r = 0; r < 26; ++r)
        player.Animations[static_cast<size_t>(r)] = {100 + r, 4, 0, r + 1};
    player.Lower.NextFrame = player.Upper.NextFrame = 7;

    SetAnimation(player, 3); // whole body: NextFrame stays
    EXPECT_EQ(player.Lower.FirstFrame, 103);
    EXPECT_EQ(player.Upper.LastFrame, 107);
    EXPECT_EQ(player.Upper.FPS, 4);
    EXPECT_EQ(player.Lower.NextFrame, 7);
    EXPECT_EQ(player.LegsAnimation, 3);
    EXPECT_EQ(player.TorsoAnimation, 3);

    SetAnimation(player, 12); // torso only
    EXPECT_EQ(player.Upper.NextFrame, 112);
    EXPECT_EQ(player.Upper.FirstFrame, 112);
    EXPECT_EQ(player.Lower.FirstFrame, 103);
    EXPECT_EQ(player.TorsoAnimation, 12);

    SetAnimation(player, 13); // legs only
    EXPECT_EQ(player.Lower.NextFrame, 113);
    EXPECT_EQ(player.Lower.LastFrame, 117);
    EXPECT_EQ(player.Upper.FirstFrame, 112);
    EXPECT_EQ(player.LegsAnimation, 13);

    const Q3Player before = player;
    for (uint32_t row : {25u, 26u, 0xFFFFFFFFu}) {
        SetAnimation(player, row);
        EXPECT_EQ(player.Lower.FirstFrame, before.Lower.FirstFrame);
        EXPECT_EQ(player.Upper.FirstFrame, before.Upper.FirstFrame);
        EXPECT_EQ(player.LegsAnimation, 13);
    }
}

TEST(LoadMD3, LinkModelMatchesTheTagNameWithItsCase) {
    TMD3Model lower, upper;
    ASSERT_TRUE(ParseMD3Model(EncodeMD3(SquareMD3(2, {"tag_weapon", "tag_torso"})), lower));
    LinkModel(lower, "Tag_Torso", upper);
    EXPECT_EQ(lower.Links, (std::vector<TMD3Model*>{nullptr, nullptr}));
    LinkModel(lower, "tag_torso", upper);
    EXPECT_EQ(lower.Links, (std::vector<TMD3Model*>{nullptr, &upper}));

    TMD3Model none; // one frame, no tags
    ASSERT_TRUE(ParseMD3Model(EncodeMD3(SquareMD3(1, {})), none));
    LinkModel(none, "tag_head", upper);
    EXPECT_TRUE(none.Links.empty());
}

TEST(LoadMD3, UpdateFrameStepsByTheClockAndWraps) {
    TMD3Model model;
    model.FirstFrame = 0;
    model.LastFrame = 29; // a 30-frame row
    model.FPS = 20;
    std::vector<int> shown;
    float time = 0;
    for (int i = 0; i < 31; ++i) {
        time += 0.06f;
        UpdateFrame(model, time);
        shown.push_back(model.CurrentFrame);
    }
    EXPECT_EQ(shown[0], 0);
    EXPECT_EQ(shown[29], 29);
    EXPECT_EQ(shown[30], 0); // wrapped
    EXPECT_EQ(model.NextFrame, 1);

    // At 20 frames per second: a step after more than 0.05 s, never two in one call.
    TMD3Model m;
    m.LastFrame = 10;
    m.FPS = 20;
    m.NextFrame = 1;
    UpdateFrame(m, 0.05f);
    EXPECT_EQ(m.CurrentFrame, 0);
    EXPECT_FLOAT_EQ(m.Blend, 1);
    UpdateFrame(m, 0.0501f);
    EXPECT_EQ(m.CurrentFrame, 1);
    EXPECT_EQ(m.Blend, 0);
    UpdateFrame(m, 10.0f);
    EXPECT_EQ(m.CurrentFrame, 2);
    EXPECT_EQ(m.LastTime, 10.0f);

    // The blend is the fraction of the way to the next frame.
    UpdateFrame(m, 10.025f);
    EXPECT_NEAR(m.Blend, 0.5f, 1e-3);
    EXPECT_EQ(m.CurrentFrame, 2);

    // Without frames per second a model never steps.
    TMD3Model still;
    UpdateFrame(still, 100);
    EXPECT_EQ(still.CurrentFrame, 0);
    EXPECT_EQ(still.Blend, 0);
}

TEST(LoadMD3, BlendedMeshesMixTwoFramesAndStayInsideTheirData) {
    BuildMD3Normals();
    TMD3OutSurface square = SquareSurface("s", 3);
    square.Normals[4 + 2] = {64, 0}; // vertex 2 of frame 1: a = 64 steps, about +x
    TMD3Model model;
    TMD3OutModel out;
    out.Frames = 3;
    out.Surfaces = {square};
    ASSERT_TRUE(ParseMD3Model(EncodeMD3(out), model));
    std::vector<TMD2DrawVertex> triangles;
    BlendMD3Mesh(model.Meshes[0], 0, 1, 0.25f, triangles);
    ASSERT_EQ(triangles.size(), 6u);
    // Corner 2 of the first triangle: vertex 2, (1, 1, 0) in frame 0 and (1, 1, 1) in frame 1.
    EXPECT_FLOAT_EQ(triangles[2].X, 1);
    EXPECT_FLOAT_EQ(triangles[2].Z, 0.25f);
    EXPECT_FLOAT_EQ(triangles[2].S, 1);
    EXPECT_FLOAT_EQ(triangles[2].T, 0); // 1 - t
    EXPECT_FLOAT_EQ(triangles[0].T, 1);
    const auto& n1 = MD3Normals[64][0];
    EXPECT_FLOAT_EQ(triangles[2].NX, 0.25f * n1[0]);
    EXPECT_FLOAT_EQ(triangles[2].NZ, 0.75f + 0.25f * n1[2]);

    // Frames beyond the mesh's are held at its last one.
    BlendMD3Mesh(model.Meshes[0], 7, -3, 0, triangles);
    EXPECT_FLOAT_EQ(triangles[2].Z, 2);
    BlendMD3Mesh(model.Meshes[0], 2, -3, 1, triangles);
    EXPECT_FLOAT_EQ(triangles[2].Z, 0);
}

TEST(LoadMD3, NormalTableFollowsItsAngles) {
    BuildMD3Normals();
    EXPECT_EQ(MD3Normals[0][0], (std::array<float, 3>{0, 0, 1}));
    const double a = 64 * 2 * 3.14159265358979 / 255, b = 32 * 2 * 3.14159265358979 / 255;
    EXPECT_NEAR(MD3Normals[64][32][0], std::cos(b) * std::sin(a), 1e-6);
    EXPECT_NEAR(MD3Normals[64][32][1], std::sin(b) * std::sin(a), 1e-6);
    EXPECT_NEAR(MD3Normals[64][32][2], std::cos(a), 1e-6);
}

} // namespace
