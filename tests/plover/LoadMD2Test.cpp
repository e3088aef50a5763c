// The MD2 reader and the frame lists: counts, packets, positions, the tables, and files that are
// short, broken or point outside their data.
#include "plover/LoadMD2.h"
#include "PloverFixtures.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A test describes a model, EncodeMD2 turns it into file bytes, TMD2Model::LoadFromStream reads
// them, and BuildMD2Frames makes one triangle list for each frame. Build chains these steps, and
// ErrorOf gives the message of an EMD2Error thrown by either. Tests of the reader alone stop after
// LoadFromStream and may use two frames, because the demand for 198 frames is made in
// BuildMD2Frames. LoadMD2Frames does the same work from a file and leaves its result in the global
// MD2Frames, so the order of the loads matters in its test.
std::vector<TMD2FrameList> Build(const TMD2OutModel& out) {
    TMD2Model model;
    model.LoadFromStream(EncodeMD2(out));
    return BuildMD2Frames(model);
}

// An empty string means that no EMD2Error was thrown. Other exceptions pass through and fail the
// test.
std::string ErrorOf(const TMD2OutModel& out) {
    try {
        Build(out);
    } catch (const EMD2Error& e) {
        return e.what();
    }
    return "";
}

// The vertex of FiveVertexMD2 each corner came from (its x is 10 * index).
std::vector<int> CornerIndices(const TMD2FrameList& list) {
    std::vector<int> result;
    // Rounding to the nearest integer keeps a float a little below 30 at index 3. It holds only
    // for frames whose scale and translate the test left alone.
    for (const TMD2DrawVertex& v : list)
        result.push_back(static_cast<int>(std::lround(v.X / 10)));
    return result;
}

TEST(LoadMD2, OnlyModelsOf198FramesAreStandard) {
    // 197 and 199 sit on either side of the one accepted count, so a test for "at least" or "at
    // most" 198 would be caught. 0 shows that the count is judged before frame 0 is needed.
    for (size_t frames : {0u, 1u, 197u, 199u}) {
        TMD2OutModel out = FiveVertexMD2(frames);
        out.Commands = {Packet(false, 3)};
        EXPECT_EQ(ErrorOf(out), "This does not appear to be a standard Quake2 model!") << frames;
    }
    TMD2OutModel out = FiveVertexMD2(198);
    out.Commands = {Packet(false, 3)};
    EXPECT_EQ(Build(out).size(), 198u);
}

TEST(LoadMD2, StripsAndFansBecomeTriangles) {
    struct Case {
        std::vector<TMD2OutCommand> Commands;
        std::vector<int> Corners;
    };
    // A packet of n vertices gives n - 2 triangles. A fan keeps its first vertex, (0, i, i + 1),
    // while a strip slides along, (i, i + 1, i + 2), without swapping corners in every second
    // triangle. Packets of one or two vertices add nothing, so the third case leaves just the
    // strip of three.
    const Case cases[] = {
        {{Packet(true, 5)}, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {{Packet(false, 5)}, {0, 1, 2, 1, 2, 3, 2, 3, 4}},
        {{Packet(false, 1), Packet(true, 2), Packet(false, 3)}, {0, 1, 2}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        TMD2OutModel out = FiveVertexMD2();
        out.Commands = c.Commands;
        const auto frames = Build(out);
        ASSERT_EQ(frames.size(), 198u);
        EXPECT_EQ(CornerIndices(frames[0]), c.Corners);
        EXPECT_EQ(CornerIndices(frames[197]), c.Corners);
    }
}

TEST(LoadMD2, DrawVerticesCarryTexCoordNormalAndPosition) {
    TMD2OutModel out = FiveVertexMD2();
    out.Commands = {Packet(true, 3)};
    // The first three numbers of a vertex are its packed position and the fourth is its row in
    // MD2Normals.
    out.Frames[7].Vertices[2] = {0, 0, 0, 5};
    out.Frames[7].Vertices[1] = {255, 255, 255, 161};
    // The negative z scale shows that position bytes are unsigned: 255 gives 100 - 255 = -155,
    // where a signed -1 would give 101.
    out.Frames[7].Scale = {0.5f, 2, -1};
    out.Frames[7].Translate = {-3, 4, 100};
    const auto frames = Build(out);
    const TMD2FrameList& f = frames[7];
    ASSERT_EQ(f.size(), 3u);
    // Bytes (0, 0, 0) land on the translate, (255, 255, 255) on translate + 255 * scale.
    EXPECT_EQ(f[2], (TMD2DrawVertex{2, -2, 0, 0, 1, -3, 4, 100}));
    EXPECT_EQ(f[1], (TMD2DrawVertex{1, -1, -0.688191f, -0.587785f, -0.425325f, -3 + 127.5f, 4 + 510,
                                    100 - 255}));
    // Another frame keeps its own positions: vertex 0 of frame 9 lies at (0, 9, 0).
    EXPECT_EQ(frames[9][0].Y, 9);
}

TEST(LoadMD2, TablesHoldTheStandardValues) {
    EXPECT_EQ(MD2Normals[0], (std::array<float, 3>{-0.525731f, 0, 0.850651f}));
    EXPECT_EQ(MD2Normals[161], (std::array<float, 3>{-0.688191f, -0.587785f, -0.425325f}));
    // A length of 1 is required of every row, which catches a mistyped number in the rows not
    // compared above.
    for (const auto& n : MD2Normals)
        EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1, 1e-5);
    // The animations must cover the 198 frames without gap or overlap: each starts where the one
    // before it ended, and next carries the running sum.
    int next = 0;
    for (const TMD2Animation& a : MD2Animations) {
        EXPECT_EQ(a.FirstFrame, next);
        next += a.FrameCount;
    }
    EXPECT_EQ(next, 198);
}

TEST(LoadMD2, ReaderKeepsTheFileBlocksAndCountsPackets) {
    TMD2OutModel out = FiveVertexMD2(2);
    out.Skins = {"skin_a.pcx", "skin_b.pcx"};
    out.TexCoords = {{3, 4}, {-5, 6}};
    out.Triangles = {{0, 1, 2, 0, 1, 1}};
    out.Commands = {Packet(false, 4), Packet(true, 3), Packet(false, 1)};
    TMD2Model model;
    model.LoadFromStream(EncodeMD2(out));
    EXPECT_EQ(model.Header.NumGLCommands, 3); // packets, not words
    EXPECT_EQ(model.Header.NumVertices, 5);
    EXPECT_EQ(std::string(model.Skins[1].Name.data()), "skin_b.pcx");
    EXPECT_EQ(model.TexCoords[1].S, -5);
    // A triangle lists three vertex indices and then three texture coordinate indices, so
    // TexCoord[2] is the sixth number.
    EXPECT_EQ(model.Triangles[0].TexCoord[2], 1);
    // Frame f of the fixture lies at y = f, so the packed y byte in frame 1 is 1.
    EXPECT_EQ(model.GetFrame(1).Vertices[3].V[1], 1);
    EXPECT_TRUE(model.GetGLCommands(1).IsFan);
    EXPECT_EQ(model.GetGLCommands(0).Vertices.size(), 4u);
}

TEST(LoadMD2, BrokenFilesGiveClearErrorsAndKeepTheModel) {
    TMD2OutModel good = FiveVertexMD2(2);
    good.Commands = {Packet(false, 3)};
    TMD2Model model;
    model.LoadFromStream(EncodeMD2(good));

    struct Case {
        const char* Name;
        // The encoded bytes are changed, not the description, so a count can claim something the
        // data does not hold.
        std::function<void(std::vector<uint8_t>&)> Break;
        const char* Message; // the start of the message
    };
    // Writes v with its lowest byte first, as the header stores its numbers, whatever the byte
    // order of the machine.
    auto set32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // The header has the frame size at byte 16 and the counts of skins, texture coordinates,
    // triangles and frames at 20, 28, 32 and 40. A frame takes 40 bytes plus 4 for each vertex, so
    // 39 is too small and 40 + 4 * 4097 = 16428 is one vertex too many. 0xFFFFFFFF reads as -1.
    const Case cases[] = {
        {"ident", [](auto& b) { b[3] = '3'; }, "Not a valid MD2 file!"},
        {"empty", [](auto& b) { b.clear(); }, "Not a valid MD2 file!"},
        {"huge frame count", [&](auto& b) { set32(b, 40, 0x7FFFFFFF); }, "The MD2 file announces"},
        {"negative skins", [&](auto& b) { set32(b, 20, 0xFFFFFFFF); }, "The MD2 file announces"},
        {"frame size", [&](auto& b) { set32(b, 16, 39); }, "The MD2 frame size 39"},
        // A short file may not claim more than a model holds: nothing that large is zero-filled.
        {"frame too large", [&](auto& b) { set32(b, 16, 40 + 4 * 4097); },
         "The MD2 file announces 2 frames of 16428"},
        {"too many frames", [&](auto& b) { set32(b, 40, 1025); },
         "The MD2 file announces 1025 frames"},
        {"too many skins", [&](auto& b) { set32(b, 20, 65); }, "The MD2 file announces 65 skins"},
        {"too many triangles", [&](auto& b) { set32(b, 32, 8193); },
         "The MD2 file announces 8193 triangles"},
        {"too many texture coordinates", [&](auto& b) { set32(b, 28, 3 * 8192 + 1); },
         "The MD2 file announces 24577 texture"},
    };
    for (const Case& c : cases) {
        // The bytes are made afresh so that the breaks do not add up, while the model is shared so
        // that damage from a failed load shows.
        std::vector<uint8_t> bytes = EncodeMD2(good);
        c.Break(bytes);
        try {
            model.LoadFromStream(bytes);
            ADD_FAILURE() << c.Name << " loaded";
        } catch (const EMD2Error& e) {
            // rfind from position 0 can match only there, so this asks whether the message starts
            // with the expected text.
            EXPECT_EQ(std::string(e.what()).rfind(c.Message, 0), 0u) << c.Name << ": " << e.what();
        }
        EXPECT_EQ(model.Frames.size(), 2u) << c.Name;
        EXPECT_EQ(model.GLCommands.size(), 1u) << c.Name;
    }
}

TEST(LoadMD2, IndicesOutsideTheDataAreRejected) {
    TMD2OutModel vertex = FiveVertexMD2();
    vertex.Commands = {Packet(false, 3)};
    // Five vertices have the indices 0 to 4, so 5 is the first one outside; -1 below tries the
    // other end.
    vertex.Commands[0].Vertices[1].VertexIndex = 5;
    EXPECT_EQ(ErrorOf(vertex), "An MD2 GL command names vertex 5, but frame 0 has 5 vertices");
    vertex.Commands[0].Vertices[1].VertexIndex = -1;
    EXPECT_EQ(ErrorOf(vertex), "An MD2 GL command names vertex -1, but frame 0 has 5 vertices");

    TMD2OutModel normal = FiveVertexMD2();
    normal.Commands = {Packet(false, 3)};
    // The last normal is 161. The error sits in frame 4 to show that frames after the first are
    // checked too.
    normal.Frames[4].Vertices[2][3] = 162;
    EXPECT_EQ(ErrorOf(normal), "MD2 vertex 2 of frame 4 names normal 162, but there are 162");

    // A strip of more triangles than a model holds is refused before the 198 lists are made.
    TMD2OutModel huge = FiveVertexMD2();
    huge.Commands = {Packet(false, 3)};
    huge.Commands[0].Vertices.resize(MaxMD2Triangles + 3);
    EXPECT_EQ(ErrorOf(huge), "The MD2 GL commands make 8193 triangles, more than a model holds");

    // Packets too short to draw are not looked at.
    TMD2OutModel unused = FiveVertexMD2();
    unused.Commands = {Packet(false, 2)};
    unused.Commands[0].Vertices[1].VertexIndex = 99;
    EXPECT_EQ(ErrorOf(unused), "");
}

TEST(LoadMD2, AShortFileReadsWhatItHolds) {
    TMD2OutModel out = FiveVertexMD2();
    out.Commands = {Packet(true, 5), Packet(false, 4)};
    // The command list ends the file, with a closing word of 4 bytes, and a vertex takes 12.
    // Taking off 4 + 12 + 6 bytes removes that word, the fourth vertex and half of the third.
    std::vector<uint8_t> bytes = EncodeMD2(out);
    // Cut inside the second packet's third vertex: the first packet stays whole.
    bytes.resize(bytes.size() - 4 - 12 - 6);
    TMD2Model model;
    model.LoadFromStream(bytes);
    ASSERT_EQ(model.GLCommands.size(), 2u);
    EXPECT_EQ(model.GLCommands[0].Vertices.size(), 5u);
    // The half vertex is dropped, not filled with zeros. The two left are too few for a triangle,
    // so only the fan's nine corners remain below.
    EXPECT_EQ(model.GLCommands[1].Vertices.size(), 2u);
    EXPECT_EQ(CornerIndices(BuildMD2Frames(model)[0]),
              (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 4}));

    // A header alone: every block lies beyond the end and stays zero.
    TMD2Model header;
    // 68 bytes are exactly the header, whose counts still announce 198 frames of five vertices.
    bytes.resize(68);
    header.LoadFromStream(bytes);
    EXPECT_EQ(header.Frames.size(), 198u);
    EXPECT_EQ(header.Frames[0].Vertices.size(), 5u);
    EXPECT_EQ(header.Frames[0].Scale[0], 0);
    EXPECT_TRUE(header.GLCommands.empty());
}

TEST(LoadMD2, LoadMD2FramesReplacesFramesOnlyWhenTheLoadSucceeds) {
    TTempFolder folder;
    TMD2OutModel first = FiveVertexMD2();
    first.Commands = {Packet(false, 3)};
    folder.Write("first.md2", EncodeMD2(first));
    TMD2OutModel second = FiveVertexMD2();
    second.Commands = {Packet(true, 5)};
    folder.Write("second.md2", EncodeMD2(second));
    // 197 frames pass the reader and fail only in the building step, so MD2Frames must not be
    // touched before that step is done.
    folder.Write("short.md2", EncodeMD2(FiveVertexMD2(197)));

    LoadMD2Frames(folder / "first.md2");
    ASSERT_EQ(MD2Frames.size(), 198u);
    EXPECT_EQ(MD2Frames[0].size(), 3u);
    EXPECT_THROW(LoadMD2Frames(folder / "short.md2"), EMD2Error);
    EXPECT_THROW(LoadMD2Frames(folder / "missing.md2"), EMD2Error);
    EXPECT_EQ(MD2Frames[0].size(), 3u);
    LoadMD2Frames(folder / "second.md2");
    for (const TMD2FrameList& f : MD2Frames)
        EXPECT_EQ(f.size(), 9u);
}

TEST(LoadMD2, AModelWhoseFramesAreAllIdenticalLoads) {
    TMD2OutModel out = FiveVertexMD2();
    for (TMD2OutFrame& f : out.Frames)
        f = out.Frames[0];
    out.Commands = {Packet(false, 5)};
    const auto frames = Build(out);
    for (const TMD2FrameList& f : frames)
        EXPECT_EQ(f, frames[0]);
}

// A bare header whose one count field (at byte offset) is n; every block then lies at offset 0.
std::vector<uint8_t> HeaderWithCount(size_t offset, int32_t n, int32_t frameSize = 40) {
    std::vector<uint8_t> bytes(68, 0);
    std::memcpy(bytes.data(), "IDP2", 4);
    // The default of 40 is a frame without vertices, the smallest size accepted, so only the count
    // under test can be refused.
    std::memcpy(&bytes[16], &frameSize, 4);
    std::memcpy(&bytes[offset], &n, 4);
    return bytes;
}

TEST(LoadMD2, CountLimitsAcceptTheLimitAndRefuseOneMore) {
    struct TCase {
        const char* What;
        size_t Offset;
        int32_t Limit;
    };
    for (const TCase& c : {TCase{"skins", 20, 64}, TCase{"texture coordinates", 28, 24576},
                           TCase{"triangles", 32, 8192}, TCase{"frames", 40, 1024}}) {
        TMD2Model model;
        EXPECT_NO_THROW(model.LoadFromStream(HeaderWithCount(c.Offset, c.Limit))) << c.What;
        EXPECT_THROW(model.LoadFromStream(HeaderWithCount(c.Offset, c.Limit + 1)), EMD2Error)
            << c.What;
    }
    // A frame holds at most 4,096 vertices.
    TMD2Model model;
    // The header's vertex count is 0 here; the number of vertices comes from the frame size,
    // (16424 - 40) / 4 = 4096.
    EXPECT_NO_THROW(model.LoadFromStream(HeaderWithCount(40, 1, 40 + 4 * 4096)));
    EXPECT_EQ(model.Frames[0].Vertices.size(), 4096u);
    EXPECT_THROW(model.LoadFromStream(HeaderWithCount(40, 1, 40 + 4 * 4097)), EMD2Error);

    // The GL commands make at most 8,192 triangles: a strip of n + 2 vertices makes n.
    for (const size_t triangles : {size_t{8192}, size_t{8193}}) {
        TMD2OutModel out = FiveVertexMD2();
        TMD2OutCommand strip;
        // The indices run through 0 to 4, all valid, so nothing but the number of triangles can be
        // refused.
        for (size_t i = 0; i < triangles + 2; ++i)
            strip.Vertices.push_back({0, 0, static_cast<int32_t>(i % 5)});
        out.Commands = {strip};
        TMD2Model big;
        // The reader takes both strips; the triangle limit is checked in BuildMD2Frames.
        big.LoadFromStream(EncodeMD2(out));
        if (triangles == 8192) {
            EXPECT_EQ(BuildMD2Frames(big)[197].size(), 3 * triangles);
        } else {
            EXPECT_THROW(BuildMD2Frames(big), EMD2Error);
        }
    }
}

} // namespace
