// The MD3 player without drawing: the file reader and its refusals, animation.cfg, skin lines,
// animation rows, links, the frame clock and the blended meshes.
#include "plover/LoadMD3.h"
#include "PloverFixtures.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Model tests describe a part in memory, encode it with EncodeMD3 and pass the bytes to
// ParseMD3Model, which fills a TMD3Model or returns false and leaves it unchanged. For movement,
// ParseAnimationConfig makes rows of frame ranges, SetAnimation copies a row into the Lower or
// Upper part of a Q3Player or both, and UpdateFrame steps a part through its range by the time it
// is given. BlendMD3Mesh then mixes two frames of a mesh into triangles. It reads the global
// MD3Normals, so BuildMD3Normals has to run first.
TEST(LoadMD3, ReadsHeaderFramesTagsAndSurfaces) {
    TMD3OutModel out = SquareMD3(3, {"tag_torso", "tag_weapon"});
    out.Surfaces.push_back(SquareSurface("s_second", 3));
    out.Surfaces[1].Shaders = {"shader_a"};
    TMD3Model model;
    model.CurrentFrame = 5;
    ASSERT_TRUE(ParseMD3Model(EncodeMD3(out), model));
    EXPECT_EQ(model.Frames.size(), 3u);
    // Tags are stored frame after frame, 3 frames * 2 tags = 6, so index 3 is the second tag of
    // frame 1.
    ASSERT_EQ(model.Tags.size(), 6u);
    EXPECT_EQ(std::string(model.Tags[3].Name.data()), "tag_weapon");
    EXPECT_EQ(model.Tags[3].Origin, (std::array<float, 3>{1, 1, 0}));
    ASSERT_EQ(model.Meshes.size(), 2u);
    EXPECT_EQ(std::string(model.Meshes[1].Header.Name.data()), "s_second");
    EXPECT_EQ(model.Meshes[1].Shaders.size(), 1u);
    // Four vertices in each of three frames; vertex v of frame f is at 4 * f + v.
    EXPECT_EQ(model.Meshes[1].Vertices.size(), 12u);
    // Positions are whole numbers in steps of 1/64, so 64 is a height of 1.
    EXPECT_EQ(model.Meshes[1].Vertices[5].V[2], 64); // vertex 1 of frame 1
    // There is one link for each tag name, not for each tag in each frame, and all are null until
    // LinkModel sets them.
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
    // The square has four vertices, so index 4 is the first beyond them and -1 tries the lower
    // end.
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
        // One frame and three tags differ from the two frames and one tag already loaded, so even
        // a partly applied load would show in the counts below.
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
    // Bytes 80 to 83 hold the tag count, lowest byte first, and become 0x7FFFFFFF. With no frames,
    // frames * tags is 0, so a check of that product alone would let the count through and Links
    // would be sized by it.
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
    // Neither failed load throws. The file name must stay with the frames it belongs to, so it
    // changes only when a load succeeds.
    LoadMD3Model(model, folder / "v16.md3");
    LoadMD3Model(model, folder / "missing.md3");
    EXPECT_EQ(model.Frames.size(), 4u);
    EXPECT_EQ(model.FileName, folder / "good.md3");
}

TEST(LoadMD3, AnimationConfigTakesTabbedRowsWithComments) {
    // A row is the first frame, the number of frames, a third number and the frames per second,
    // each followed by a tab, then a comment. Only an accepted line uses up a row, so BOTH_DEAD1
    // lands in row 1 although skipped lines stand before it.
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
    // The number of frames is stored less one, 30 as 29, so that first + NumFrames is the last
    // frame.
    EXPECT_EQ(rows[0], (TMD3Animation{0, 29, 0, 25}));
    EXPECT_EQ(rows[1], (TMD3Animation{29, 0, 0, 25}));
    EXPECT_EQ(rows[2], (TMD3Animation{}));

    // Without a tab after 25 the fourth field runs on into the comment and is no longer a number.
    for (const char* bad : {"0\t3x\t0\t25\t\t// x", "0\t30\t0\t25 // no tab after the last"}) {
        TMD3Animations r{};
        EXPECT_THROW(ParseAnimationConfig({bad}, r), EConvertError) << bad;
    }
    // The loop above already demands the exception; this looks at its message, which quotes the
    // bad field and not the whole line.
    try {
        ParseAnimationConfig({"0\t3x\t0\t25\t\t// x"}, rows);
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'3x' is not a valid integer value");
    }
}

TEST(LoadMD3, LegsRowsMoveDownToTheLegsFile) {
    std::vector<std::string> lines;
    // Rows 0 to 5 start at 0, 10 and so on to 50, rows 6 to 12 at 90 to 120, and the legs rows
    // from 13 on at 153. The configuration counts the legs frames after the torso's, but the legs
    // file does not hold the torso frames. The parser therefore takes the difference between rows
    // 13 and 6, 153 - 90 = 63, off every row from 13 on.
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
    // A line needs a mesh name, a comma and a path with a slash that ends in an accepted image
    // type. The part after the last slash is kept with its case. Names starting with "tag_" are
    // refused even with a good texture path, since they mark joints and not meshes.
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
    // The values tell which row was used: row 3 gives first frame 103, last frame 103 + 4 = 107
    // and 4 frames per second. The parts have no frames loaded, so the numbers are not held to a
    // frame count.
    for (int r = 0; r < 26; ++r)
        player.Animations[static_cast<size_t>(r)] = {100 + r, 4, 0, r + 1};
    // 7 lies in none of the rows, so it shows whether a call sets NextFrame.
    player.Lower.NextFrame = player.Upper.NextFrame = 7;

    SetAnimation(player, 3); // whole body: NextFrame stays
    EXPECT_EQ(player.Lower.FirstFrame, 103);
    EXPECT_EQ(player.Upper.LastFrame, 107);
    EXPECT_EQ(player.Upper.FPS, 4);
    EXPECT_EQ(player.Lower.NextFrame, 7);
    EXPECT_EQ(player.LegsAnimation, 3);
    EXPECT_EQ(player.TorsoAnimation, 3);

    // Starting a single part also sets NextFrame to the row's first frame, so the part heads for
    // the new animation at its next step.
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
    // Row 25 holds numbers but cannot be selected. 0xFFFFFFFF is what -1 becomes as an unsigned
    // row, so one upper bound covers negative rows too.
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
    // A name that matches no tag changes nothing and raises no error.
    LinkModel(lower, "Tag_Torso", upper);
    EXPECT_EQ(lower.Links, (std::vector<TMD3Model*>{nullptr, nullptr}));
    LinkModel(lower, "tag_torso", upper);
    // The link stands at the place of its tag, here 1. It is a plain pointer, so upper must live
    // as long as lower uses it.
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
    // Each call comes 0.06 s after the last, more than the 0.05 s a frame lasts, so each makes one
    // step. The first step shows frame 0, because a step moves NextFrame, still 0, into
    // CurrentFrame. Call 30 shows frame 29 and call 31 is back at FirstFrame.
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
    // Exactly one frame's time is not yet enough for a step, so the blend reaches 1 with the old
    // frame still current.
    UpdateFrame(m, 0.05f);
    EXPECT_EQ(m.CurrentFrame, 0);
    EXPECT_FLOAT_EQ(m.Blend, 1);
    UpdateFrame(m, 0.0501f);
    EXPECT_EQ(m.CurrentFrame, 1);
    EXPECT_EQ(m.Blend, 0);
    // Almost ten seconds late, the model still moves by one frame. LastTime becomes the time of
    // the call, so the missed frames are not caught up later.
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
    // Normals lie frame after frame, so 4 + 2 skips the four of frame 0.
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
    // A blend of 0.25 takes 0.75 of the first frame and 0.25 of the second: 0.75 * 0 + 0.25 * 1.
    EXPECT_FLOAT_EQ(triangles[2].Z, 0.25f);
    EXPECT_FLOAT_EQ(triangles[2].S, 1);
    EXPECT_FLOAT_EQ(triangles[2].T, 0); // 1 - t
    EXPECT_FLOAT_EQ(triangles[0].T, 1);
    const auto& n1 = MD3Normals[64][0];
    // Vertex 2 has the normal (0, 0, 1) in frame 0. The two normals are mixed like positions and
    // not brought back to length 1.
    EXPECT_FLOAT_EQ(triangles[2].NX, 0.25f * n1[0]);
    EXPECT_FLOAT_EQ(triangles[2].NZ, 0.75f + 0.25f * n1[2]);

    // Frames beyond the mesh's are held at its last one.
    BlendMD3Mesh(model.Meshes[0], 7, -3, 0, triangles);
    // The same vector is passed again, and corner 2 now has the new height: each call replaces the
    // list instead of adding to it.
    EXPECT_FLOAT_EQ(triangles[2].Z, 2);
    // A blend of 1 takes the second frame alone, and -3 is held at frame 0, where the square has
    // height 0.
    BlendMD3Mesh(model.Meshes[0], 2, -3, 1, triangles);
    EXPECT_FLOAT_EQ(triangles[2].Z, 0);
}

TEST(LoadMD3, NormalTableFollowsItsAngles) {
    BuildMD3Normals();
    EXPECT_EQ(MD3Normals[0][0], (std::array<float, 3>{0, 0, 1}));
    // A full turn is 255 steps, not 256, so 64 steps are about 90.4 degrees, a little past a right
    // angle. The first index is the angle away from +z, the second the angle around it.
    const double a = 64 * 2 * 3.14159265358979 / 255, b = 32 * 2 * 3.14159265358979 / 255;
    EXPECT_NEAR(MD3Normals[64][32][0], std::cos(b) * std::sin(a), 1e-6);
    EXPECT_NEAR(MD3Normals[64][32][1], std::sin(b) * std::sin(a), 1e-6);
    EXPECT_NEAR(MD3Normals[64][32][2], std::cos(a), 1e-6);
}

TEST(LoadMD3, SetAnimationDrivesBothPartsUpToTheLastDeathRowOnly) {
    Q3Player player;
    for (int r = 0; r < 26; ++r)
        player.Animations[static_cast<size_t>(r)] = {10 * r, 4, 0, r + 1};
    SetAnimation(player, 5); // the last row of both parts
    EXPECT_EQ(player.Lower.FirstFrame, 50);
    EXPECT_EQ(player.Upper.FirstFrame, 50);
    EXPECT_EQ(player.LegsAnimation, 5);
    EXPECT_EQ(player.TorsoAnimation, 5);
    // Rows 0 to 5 move both parts, 6 to 12 the torso and 13 to 24 the legs, so 5 and 6 are the two
    // sides of the first border.
    SetAnimation(player, 6); // the first torso row leaves the legs as they were
    EXPECT_EQ(player.Upper.FirstFrame, 60);
    EXPECT_EQ(player.Upper.LastFrame, 64);
    EXPECT_EQ(player.Lower.FirstFrame, 50);
    EXPECT_EQ(player.Lower.LastFrame, 54);
    // 6 frames per second belong to row 5 (r + 1), so the legs kept their speed as well as their
    // range.
    EXPECT_EQ(player.Lower.FPS, 6);
    EXPECT_EQ(player.LegsAnimation, 5);
    EXPECT_EQ(player.TorsoAnimation, 6);
}

TEST(LoadMD3, AnimationRowsAtTheIntegerLimitsStayInsideThePartsFrames) {
    const int32_t most = std::numeric_limits<int32_t>::max();
    const int32_t least = std::numeric_limits<int32_t>::min();
    const std::array<std::array<int32_t, 4>, 4> extremes = {{{most, most, 0, most},
                                                             {least, least, 0, least},
                                                             {least, most, 0, 1},
                                                             {most, least, 0, 25}}};
    std::vector<std::string> lines;
    // The four extreme rows repeat, so row r takes extremes[r % 4]; rows 6 and 13 are then
    // replaced, because their first frames set the shift of the legs rows.
    for (size_t r = 0; r < MD3AnimationRows; ++r) {
        std::string line;
        for (int32_t field : extremes[r % 4])
            line += std::to_string(field) + "\t";
        lines.push_back(line + "\t// row");
    }
    lines[6] = std::to_string(most) + "\t1\t0\t10\t\t// torso row 6";
    lines[13] = std::to_string(least) + "\t1\t0\t10\t\t// legs row 13";
    TMD3Animations rows{};
    ParseAnimationConfig(lines, rows);
    // Row 13 lies below row 6 by more than 32 bits hold: the legs rows move up to the limit.
    EXPECT_EQ(rows[13].FirstFrame, most);
    EXPECT_EQ(rows[14].FirstFrame, most); // least + (most - least) stays at most
    // One is taken off the largest count, but the least one stays as it is, since one less would
    // not fit in 32 bits.
    EXPECT_EQ(rows[0].NumFrames, most - 1);
    EXPECT_EQ(rows[1].NumFrames, least);

    Q3Player player;
    player.Animations = rows;
    // Seven and five frames allow the indices 0 to 6 and 0 to 4, to which SetAnimation must hold
    // every row.
    player.Lower.Frames.resize(7);
    player.Upper.Frames.resize(5);
    float time = 0;
    for (uint32_t row = 0; row < 25; ++row) {
        SetAnimation(player, row);
        for (const TMD3Model* part : {&player.Lower, &player.Upper}) {
            const auto last = static_cast<int32_t>(part->Frames.size()) - 1;
            EXPECT_TRUE(part->FirstFrame >= 0 && part->FirstFrame <= last) << row;
            EXPECT_TRUE(part->LastFrame >= 0 && part->LastFrame <= last) << row;
        }
        for (int step = 0; step < 10; ++step) {
            // The clock runs on from row to row because the parts keep their LastTime; if it went
            // back, they would wait instead of stepping.
            time += 1;
            UpdateFrame(player.Lower, time);
            UpdateFrame(player.Upper, time);
        }
        EXPECT_GE(player.Lower.NextFrame, 0) << row;
        EXPECT_LE(player.Lower.NextFrame, 6) << row;
    }

    // A part without frames keeps the row's numbers, with the last frame at the limit.
    TMD3Model part;
    // NextFrame already equals LastFrame, so the step has to go back to FirstFrame without
    // counting past the largest 32-bit number.
    part.FirstFrame = part.NextFrame = part.LastFrame = most;
    part.FPS = 1;
    UpdateFrame(part, 5);
    EXPECT_EQ(part.NextFrame, most);
    Q3Player bare;
    // first + NumFrames would be twice the largest number; the sum is held at the limit.
    bare.Animations[0] = {most, most, 0, most};
    SetAnimation(bare, 0);
    EXPECT_EQ(bare.Lower.FirstFrame, most);
    EXPECT_EQ(bare.Lower.LastFrame, most);
}

// A surface of `vertices` vertices (all at the origin), `triangles` triangles over vertex 0,
// `frames` frames and `shaders` shaders.
TMD3OutSurface CountedSurface(int32_t vertices, size_t triangles, int32_t frames = 1,
                              size_t shaders = 0) {
    TMD3OutSurface s;
    s.Name = "s_counted";
    s.Frames = frames;
    s.Vertices = vertices;
    s.Shaders.assign(shaders, "shader");
    // The triangles all name vertex 0, so a surface with triangles needs at least one vertex.
    s.Triangles.assign(triangles, {0, 0, 0});
    s.TexCoords.assign(static_cast<size_t>(vertices), {0, 0});
    // Positions and normals are stored for each vertex in each frame, while texture coordinates
    // are shared by all frames.
    s.Positions.assign(static_cast<size_t>(vertices * frames), {0, 0, 0});
    s.Normals.assign(static_cast<size_t>(vertices * frames), {0, 0});
    return s;
}

TEST(LoadMD3, PartsHoldUpToTwiceTheFormatsLimitsAndNoMore) {
    struct TCase {
        const char* What;
        std::function<TMD3OutModel(int32_t)> Make; // a model with n of what the case counts
        int32_t Limit;
    };
    const std::vector<TCase> cases = {
        {"frames",
         [](int32_t n) {
             TMD3OutModel m;
             m.Frames = n;
             return m;
         },
         2048},
        {"tags",
         [](int32_t n) {
             TMD3OutModel m;
             m.Tags = {std::vector<TMD3OutTag>(static_cast<size_t>(n), TMD3OutTag{"tag_x"})};
             return m;
         },
         32},
        {"surfaces",
         [](int32_t n) {
             TMD3OutModel m;
             m.Surfaces.assign(static_cast<size_t>(n), CountedSurface(0, 0));
             return m;
         },
         64},
        {"shaders of a surface",
         [](int32_t n) {
             TMD3OutModel m;
             m.Surfaces = {CountedSurface(0, 0, 1, static_cast<size_t>(n))};
             return m;
         },
         512},
        {"vertices of a surface",
         [](int32_t n) {
             TMD3OutModel m;
             m.Surfaces = {CountedSurface(n, 0)};
             return m;
         },
         8192},
        {"triangles of a surface",
         [](int32_t n) {
             TMD3OutModel m;
             m.Surfaces = {CountedSurface(1, static_cast<size_t>(n))};
             return m;
         },
         16384},
        {"frames of a surface",
         [](int32_t n) {
             TMD3OutModel m;
             // Only the surface's frame count grows, not the model's, so this case also shows that
             // the two may differ.
             m.Surfaces = {CountedSurface(1, 1, n)};
             return m;
         },
         2048},
        {"triangles of a part",
         [](int32_t n) {
             TMD3OutModel m;
             // Four surfaces at their own limit already make 65536 triangles. The fifth holds none
             // at the part's limit and one beyond it, so no single surface is over its own limit.
             m.Surfaces.assign(4, CountedSurface(1, 16384));
             m.Surfaces.push_back(CountedSurface(1, static_cast<size_t>(n - 4 * 16384)));
             return m;
         },
         65536},
    };
    for (const TCase& c : cases) {
        TMD3Model model;
        EXPECT_TRUE(ParseMD3Model(EncodeMD3(c.Make(c.Limit)), model)) << c.What;
        TMD3Model refused;
        // The extra item is really present in the encoded bytes, so the refusal comes from the
        // limit and not from a file that is too short.
        EXPECT_FALSE(ParseMD3Model(EncodeMD3(c.Make(c.Limit + 1)), refused)) << c.What;
    }
}

} // namespace
