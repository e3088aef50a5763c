// The Unreal mesh parsers, sequences, frame stepping and normals, without OpenGL.
#include "CommaLocale.h"
#include "UnrealMeshFixtures.h"
#include "base/FileBytes.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <locale>
#include <optional>

namespace {

using ::testing::HasSubstr;

// ---- packed vertices ----------------------------------------------------------------------

struct UnpackCase {
    // Eight significant bits hold each coordinate: x in bits 3-10, y in bits 14-21 and z in bits
    // 24-31. A field above 128 stands for a negative number and has 256 taken off, which gives the
    // range -127 to 128. For 0x408, shifting right by three leaves 0x81, or 129, and 129 - 256 is
    // -127.
    uint32_t Packed;
    TVector3f Expected;
    friend std::ostream& operator<<(std::ostream& out, const UnpackCase& c) {
        return out << std::hex << "0x" << c.Packed;
    }
};

class UnpackTest : public ::testing::TestWithParam<UnpackCase> {};

TEST_P(UnpackTest, UnpacksEachComponent) {
    EXPECT_EQ(UnpackUnrealVertex(GetParam().Packed), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Bits, UnpackTest,
                         ::testing::Values(UnpackCase{0x7FF, {-1, 0, 0}},        // 255 - 256
                                           UnpackCase{0x400, {128, 0, 0}},       // 128 stays +128
                                           UnpackCase{0x408, {-127, 0, 0}},      // 129 - 256
                                           UnpackCase{0x3FF, {127, 0, 0}},       // bits 0-2 dropped
                                           UnpackCase{0x7FFu << 11, {0, -1, 0}}, // y in bits 11-21
                                           UnpackCase{0x400u << 11, {0, 128, 0}}, //
                                           UnpackCase{0x3u << 22,
                                                      {0, 0, 0}}, // z bits 22-23 dropped
                                           UnpackCase{0xFFu << 24, {0, 0, -1}},  // z in bits 24-31
                                           UnpackCase{0x80u << 24, {0, 0, 128}}, //
                                           UnpackCase{0xFFFFFFFF, {-1, -1, -1}})); //

TEST(PackUnrealVertex, RoundTripsEveryStorableValue) {
    // The loop covers the whole storable range, with 128 as its positive end and -127 as its
    // negative one. y runs through the same range backwards: at value -127 it is 128, at value 128
    // it is -127. Since y never equals x, a packer that swapped the two fields would fail here.
    for (int value = -127; value <= 128; ++value) {
        const float f = static_cast<float>(value);
        ASSERT_EQ(UnpackUnrealVertex(PackUnrealVertex({value, -value + 1, value})),
                  (TVector3f{f, static_cast<float>(std::clamp(-value + 1, -127, 128)), f}))
            << value;
    }
}

// ---- ExtractStr, numbers --------------------------------------------------------------------

struct ExtractCase {
    const char* Text;
    const char* Key;
    const char* Expected;
    friend std::ostream& operator<<(std::ostream& out, const ExtractCase& c) {
        return out << '"' << c.Text << '"';
    }
};

class ExtractStrTest : public ::testing::TestWithParam<ExtractCase> {};

// The value starts right behind the first occurrence of the key. Its first character is taken
// whatever it is, and the delimiter ends the value only from the second character on. "SEQ=  Walk"
// therefore gives one blank: the first blank is taken, the second one ends the value. A missing
// key gives an empty string, which leaves it to the caller to apply a default or to fail in the
// number conversion.
TEST_P(ExtractStrTest, TakesTheValueAfterTheKey) {
    EXPECT_EQ(ExtractStr(GetParam().Text, GetParam().Key, ' '), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ExtractStrTest,
    ::testing::Values(ExtractCase{"MESH=A SEQ=Walk STARTFRAME=0", "SEQ=", "Walk"},
                      ExtractCase{"SEQ= Walk", "SEQ=", " Walk"}, // first character always taken
                      ExtractCase{"SEQ=  Walk", "SEQ=", " "}, ExtractCase{"SEQ= ", "SEQ=", " "},
                      ExtractCase{"SEQ=Walk\tRATE=5",
                                  "SEQ=", "Walk\tRATE=5"}, // tab does not end it
                      ExtractCase{"NUMFRAMES=10", "NUMFRAMES=", "10"},
                      ExtractCase{"SEQ=A SEQ=B", "SEQ=", "A"},  // first occurrence
                      ExtractCase{"STARTFRAME=3", "RATE=", ""}, // no key, no error
                      ExtractCase{"", "SEQ=", ""}));

TEST(ExtractStr, KeyAtTheEndOfTheLineRaises) {
    // A key that is present with nothing behind it is an error, unlike a key that is absent,
    // because there is no first character to take.
    try {
        ExtractStr("#exec MESH SEQUENCE MESH=A SEQ=", "SEQ=", ' ');
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "ExtractStr->Could not extract string!");
    }
}

TEST(DotStrToFloat, ReadsADotInACommaLocale) {
    TCommaLocale comma;
    // The two assertions prove the setup: strtod really stops at the dot here, so the 7.5 expected
    // below can't come from a conversion that depends on the locale. Without a comma locale in the
    // C library the test still runs, but proves less.
    if (comma.CLocale) {
        ASSERT_EQ(*std::localeconv()->decimal_point, ',');
        ASSERT_EQ(std::strtod("7.5", nullptr), 7.0); // the C library now stops at the dot
    } else {
        std::printf("note: no comma C locale available; only the C++ locale is switched\n");
    }
    EXPECT_EQ(DotStrToFloat("7.5"), 7.5f);
    // The same number goes through the script parser as well, so that a RATE value is also read
    // independently of the locale.
    EXPECT_EQ(ParseUnrealScript("MESH SEQUENCE SEQ=A STARTFRAME=0 NUMFRAMES=2 RATE=7.5")
                  .Sequences.at(0)
                  .Rate,
              7.5f);
}

TEST(DotStrToFloat, ReadsNumbers) {
    EXPECT_EQ(DotStrToFloat("15"), 15.0f);
    EXPECT_EQ(DotStrToFloat(" -2.25 "), -2.25f);
    EXPECT_EQ(DotStrToFloat("+1e1"), 10.0f);
}

class NotANumberTest : public ::testing::TestWithParam<const char*> {};

// The accepted syntax is narrower than that of strtod, which would take "nan", "inf" and "0x10"
// and would stop quietly at the x of "7.5x". "1e99" fits a double but not a float, whose largest
// value is about 3.4e38, so it must raise instead of becoming infinity.
TEST_P(NotANumberTest, FloatRaisesAConversionError) {
    EXPECT_THROW(DotStrToFloat(GetParam()), EConvertError);
}
INSTANTIATE_TEST_SUITE_P(Texts, NotANumberTest,
                         ::testing::Values("", " ", "abc", "7,5", "7.5x", "nan", "inf", "1e99",
                                           "0x10", "+-1"));

TEST(StrToWord, ReadsDecimalWords) {
    EXPECT_EQ(StrToWord("0"), 0);
    EXPECT_EQ(StrToWord(" 3"), 3); // "STARTFRAME= 3"
    EXPECT_EQ(StrToWord("+12"), 12);
    EXPECT_EQ(StrToWord("65535"), 65535);
    // Leading zeros don't count against the range, so the length of the text can't be used to
    // detect overflow. "-0" is accepted because its value is 0, while "-1" is out of range.
    EXPECT_EQ(StrToWord("000000000065535"), 65535);
    EXPECT_EQ(StrToWord("-0"), 0);
}

class NotAWordTest : public ::testing::TestWithParam<const char*> {};

TEST_P(NotAWordTest, RaisesAConversionErrorQuotingTheText) {
    try {
        StrToWord(GetParam());
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.what(), "'" + std::string(GetParam()) + "' is not a valid integer value");
    }
}
// The last text is what ExtractStr hands over when a tab instead of a blank separates two keys.
// The error quotes it whole, which shows the writer of the script where the value failed to end.
INSTANTIATE_TEST_SUITE_P(Texts, NotAWordTest,
                         ::testing::Values("", "x", "1.5", "-", "+-1", "0x10", "3\tRATE=2"));

class OutOfRangeTest : public ::testing::TestWithParam<const char*> {};

// Whole numbers that do not fit a frame number are named as such, not as "not a valid integer".
TEST_P(OutOfRangeTest, SaysTheNumberIsOutOfRange) {
    try {
        StrToWord(GetParam());
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.what(), "'" + std::string(GetParam()) + "' is out of range (0 to 65535)");
    }
}
// The last number has 23 digits and exceeds even 64 bits. It must get the same message as 65536,
// so the conversion has to notice overflow while reading the digits and may not wrap around.
INSTANTIATE_TEST_SUITE_P(Numbers, OutOfRangeTest,
                         ::testing::Values("65536", "100000", "-1", "99999999999999999999999"));

// ---- script --------------------------------------------------------------------------------

TEST(ParseUnrealScript, ReadsEveryMeshSequenceLineInOrder) {
    // The text mixes the line ends CR LF, LF and a lone CR, and each of them must separate lines.
    // A line counts when it contains MESH SEQUENCE in capitals: the Walk line is read although it
    // is commented out, the lower-case line and the IMPORT line are skipped. Keys may come in any
    // order, as RATE before STARTFRAME in Run shows, and a line without RATE gets 30.
    const TUnrealSequences s = ParseUnrealScript(
        "class Soldier extends Actor;\r\n"
        "#exec MESH IMPORT MESH=Soldier ANIVFILE=MODELS\\Soldier_a.3d\r\n"
        "#exec MESH SEQUENCE MESH=Soldier SEQ=All STARTFRAME=0 NUMFRAMES=30\r\n"
        "//#exec MESH SEQUENCE MESH=Soldier SEQ=Walk STARTFRAME=0 NUMFRAMES=10 RATE=15\n"
        "#exec mesh sequence MESH=Soldier SEQ=Lower STARTFRAME=1 NUMFRAMES=1\n"
        "\n"
        "  #exec MESH SEQUENCE MESH=Soldier SEQ=Run RATE=7.5 STARTFRAME=10 NUMFRAMES=20\r"
        "#exec MESH SEQUENCE MESH=Soldier SEQ=Idle STARTFRAME=3 NUMFRAMES=1");
    ASSERT_EQ(s.Names, (std::vector<std::string>{"All", "Walk", "Run", "Idle"}));
    ASSERT_EQ(s.Sequences.size(), 4u);
    const float rates[] = {30, 15, 7.5f, 30};
    const uint16_t starts[] = {0, 0, 10, 3}, counts[] = {30, 10, 20, 1};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s.Sequences[i].StartFrame, starts[i]) << i;
        EXPECT_EQ(s.Sequences[i].NumFrames, counts[i]) << i;
        EXPECT_EQ(s.Sequences[i].Rate, rates[i]) << i;
    }
}

TEST(ParseUnrealScript, NoSequenceLinesGiveNoSequences) {
    EXPECT_TRUE(ParseUnrealScript("class A extends Actor;\n").Sequences.empty());
    EXPECT_TRUE(ParseUnrealScript("").Names.empty());
}

struct BadLineCase {
    const char* Line;
    const char* Message;
    friend std::ostream& operator<<(std::ostream& out, const BadLineCase& c) {
        return out << '"' << c.Line << '"';
    }
};

class BadSequenceLineTest : public ::testing::TestWithParam<BadLineCase> {};

TEST_P(BadSequenceLineTest, Raises) {
    try {
        // The bad line stands between two good ones, so the parser may neither stop early with the
        // first sequence nor skip the bad line and go on to the last. One bad line fails the whole
        // script.
        ParseUnrealScript(std::string("MESH SEQUENCE SEQ=Good STARTFRAME=0 NUMFRAMES=1\n") +
                          GetParam().Line + "\nMESH SEQUENCE SEQ=Late STARTFRAME=0 NUMFRAMES=1");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), GetParam().Message);
    }
}

// STARTFRAME has no default: when the key is missing, ExtractStr returns an empty string and the
// integer conversion rejects it. A missing RATE is fine, but one that is present must be a number.
// NUMFRAMES at the end of its line fails earlier, in ExtractStr itself.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadSequenceLineTest,
    ::testing::Values(BadLineCase{"MESH SEQUENCE SEQ=A STARTFRAME=x NUMFRAMES=1",
                                  "'x' is not a valid integer value"},
                      BadLineCase{"MESH SEQUENCE SEQ=A NUMFRAMES=1",
                                  "'' is not a valid integer value"},
                      BadLineCase{"MESH SEQUENCE SEQ=A STARTFRAME=0 NUMFRAMES=",
                                  "ExtractStr->Could not extract string!"},
                      BadLineCase{"MESH SEQUENCE SEQ=A STARTFRAME=0 NUMFRAMES=2 RATE=fast",
                                  "'fast' is not a valid floating point value"},
                      BadLineCase{"MESH SEQUENCE SEQ=A STARTFRAME=0 NUMFRAMES=2\tRATE=5",
                                  "'2\tRATE=5' is not a valid integer value"}));

// ---- binary files --------------------------------------------------------------------------

TEST(ParseUnrealDataFile, ReadsHeaderAndTriangleRecords) {
    TUnrealFaceRecord face;
    // Corner 65535 lies far beyond the three vertices announced, and the parser must still keep
    // it. Code that uses the corners has to check them against the vertex count itself, as the
    // normals test below expects.
    face.Vertex = {2, 0, 65535};
    face.Type = 5;
    face.UV = {{{1, 2}, {3, 4}, {254, 255}}};
    std::vector<uint8_t> bytes = EncodeUnrealDataFile({face, face}, 3);
    bytes[47] = 0xAB;                     // header bytes 4-47 are kept
    // The header takes 48 bytes and a record 16, with the colour at offset 7 of the record.
    // Checking the second record rather than the first also pins the record size, since a wrong
    // step would shift its fields.
    bytes[48 + 16 + 7] = 0x11;            // colour of the second record
    bytes.insert(bytes.end(), {1, 2, 3}); // trailing bytes are ignored
    const TUnrealGeometry g = ParseUnrealDataFile(bytes);
    EXPECT_EQ(g.Header.PolygonCount, 2);
    EXPECT_EQ(g.Header.VertexCount, 3);
    EXPECT_EQ(g.Header.Unused[43], 0xAB);
    ASSERT_EQ(g.Triangles.size(), 2u);
    const TUnrealTriangle& t = g.Triangles[1];
    EXPECT_EQ(t.Vertex, (std::array<uint16_t, 3>{2, 0, 65535}));
    EXPECT_EQ(t.Type, 5);
    EXPECT_EQ(t.Color, 0x11);
    EXPECT_EQ(t.Tex[0][1], 2);
    EXPECT_EQ(t.Tex[2][0], 254);
    EXPECT_EQ(t.Tex[2][1], 255);
}

TEST(ParseUnrealAnimFile, UnpacksEveryFrame) {
    const std::vector<uint8_t> bytes = EncodeUnrealAnimFile(OneTriangleFrames(3));
    const TUnrealAnimation a = ParseUnrealAnimFile(bytes, 3);
    EXPECT_EQ(a.FrameCount, 3);
    // A frame takes four bytes per vertex, here 3 * 4 = 12. Normals stay empty after parsing; they
    // are filled by ComputeFrameNormals for the frame shown.
    EXPECT_EQ(a.FrameSize, 12);
    ASSERT_EQ(a.Frames.size(), 3u);
    EXPECT_EQ(a.Frames[2].Vertices.at(1), (TVector3f{100, 0, 2}));
    EXPECT_TRUE(a.Frames[2].Normals.empty());
}

TEST(ParseUnrealAnimFile, FrameCountZeroGivesNoFrames) {
    // The frame size in this header is zero too, which doesn't match three vertices. With no
    // frames to read that is no error.
    EXPECT_TRUE(ParseUnrealAnimFile(std::vector<uint8_t>{0, 0, 0, 0}, 3).Frames.empty());
}

struct ShortFileCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    // Chooses the parser: true for the animation file, false for the data file.
    bool Anim;
    friend std::ostream& operator<<(std::ostream& out, const ShortFileCase& c) {
        return out << c.Name;
    }
};

class ShortFileTest : public ::testing::TestWithParam<ShortFileCase> {};

TEST_P(ShortFileTest, RaisesInsteadOfReadingPastTheEnd) {
    const ShortFileCase& c = GetParam();
    if (c.Anim)
        EXPECT_THROW(ParseUnrealAnimFile(c.Bytes, 3), EUnrealMeshError);
    else
        EXPECT_THROW(ParseUnrealDataFile(c.Bytes), EUnrealMeshError);
}

// Takes the bytes by value, so the caller's vector stays whole. drop may not exceed the size,
// because the unsigned subtraction would wrap to a huge length.
std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes, size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// The cuts are one byte short where they can be: 47 bytes for a header of 48, and 63 for a header
// with one record. HugeFrameCount announces 65535 frames of 12 bytes, 786420 bytes in all, but
// only four follow its header, so the length must be checked against the data at hand.
INSTANTIATE_TEST_SUITE_P(
    Files, ShortFileTest,
    ::testing::Values(ShortFileCase{"EmptyData", {}, false},
                      ShortFileCase{"HalfHeader", std::vector<uint8_t>(47, 0), false},
                      ShortFileCase{"LastRecordCut",
                                    Truncated(EncodeUnrealDataFile(OneTriangleFaces(), 3), 1),
                                    false},
                      ShortFileCase{"CountBeyondData", {0xFF, 0xFF, 3, 0}, false},
                      ShortFileCase{"EmptyAnim", {}, true}, ShortFileCase{"OneByteAnim", {1}, true},
                      ShortFileCase{"LastVertexCut",
                                    Truncated(EncodeUnrealAnimFile(OneTriangleFrames(2)), 1), true},
                      ShortFileCase{"HugeFrameCount", {0xFF, 0xFF, 12, 0, 1, 2, 3, 4}, true}),
    [](const auto& c) { return std::string(c.param.Name); });

TEST(ParseUnrealDataFile, ErrorNamesTheFileAndTheMeshKeepsItsModel) {
    TTempFolder folder;
    WriteMeshFiles(folder, "Good", OneTriangleFaces(), 3, OneTriangleFrames(2),
                   "MESH SEQUENCE SEQ=Still STARTFRAME=1 NUMFRAMES=1");
    WriteMeshFiles(folder, "Short", OneTriangleFaces(), 3, OneTriangleFrames(2), nullptr);
    // Four header bytes and two frames of 12 make 28 bytes; the file keeps 27, so the last vertex
    // is incomplete.
    std::filesystem::resize_file(folder.Path / "Short_a.3d", 4 + 12 * 2 - 1);
    // Geometry and animation of this model are valid and only the script fails, on its second
    // line. Its four frames differ from the two of the good model, so a mesh that took over the
    // frames before the script was parsed would be caught below.
    WriteMeshFiles(folder, "BadScript", OneTriangleFaces(), 3, OneTriangleFrames(4),
                   "MESH SEQUENCE SEQ=A STARTFRAME=0 NUMFRAMES=4\nMESH SEQUENCE SEQ=B STARTFRAME=");
    // Scripts no script can be: one byte over the bound (sparse, it costs no disk), and endless.
    const std::string huge = folder / "Huge.uc";
    std::ofstream(huge, std::ios::binary) << "MESH SEQUENCE SEQ=A STARTFRAME=0 NUMFRAMES=1\n";
    std::filesystem::resize_file(huge, TextFileLimit + 1);
    const std::string endless = folder / "Endless.uc";
    std::filesystem::create_symlink("/dev/zero", endless);

    TUnrealMesh mesh;
    mesh.Assign(
        ReadUnrealMeshFiles(folder / "Good_d.3d", folder / "Good_a.3d", folder / "Good.uc"));
    // Assign sets the current frame to 0. Moving it to 1 makes an unwanted Assign during a failed
    // load visible, even in the rows that reuse the good model's files.
    mesh.CurrentFrame = 1;

    // In the messages, folder / name binds tighter than +, so each path is a finished string
    // before it is joined to the text. The directory rows pass the folder itself where a file is
    // expected.
    const struct {
        std::string Data, Anim, Script, Message;
    } failures[] = {
        {folder / "Missing_d.3d", folder / "Good_a.3d", folder / "Good.uc",
         "Cannot open file \"" + folder / "Missing_d.3d" + "\". No such file or directory"},
        {folder / "Good_d.3d", folder / "Missing_a.3d", folder / "Good.uc",
         "Cannot open file \"" + folder / "Missing_a.3d" + "\""},
        {folder / "Short_d.3d", folder / "Short_a.3d", folder / "Short.uc",
         "Stream read error in file \"" + folder / "Short_a.3d" + "\""},
        {folder / "BadScript_d.3d", folder / "BadScript_a.3d", folder / "BadScript.uc",
         "ExtractStr->Could not extract string!"},
        {folder / "Good_d.3d", folder / "Good_a.3d", folder.Path.string(),
         "Cannot read file \"" + folder.Path.string() + "\". Is a directory"},
        {folder / "Good_d.3d", folder / "Good_a.3d", huge,
         "Cannot read file \"" + huge + "\". The file is larger than 16 MB"},
        {folder / "Good_d.3d", folder / "Good_a.3d", endless,
         "Cannot read file \"" + endless + "\". The file is larger than 16 MB"},
        {folder.Path.string(), folder / "Good_a.3d", folder / "Good.uc",
         "Cannot read file \"" + folder.Path.string() + "\". Is a directory"},
    };
    for (const auto& f : failures) {
        try {
            // Good.jpg is never created. The expected messages name the mesh files or the script,
            // so those errors must come out before any about the missing picture.
            mesh.LoadFromFiles(f.Data, f.Anim, f.Script, folder / "Good.jpg");
            ADD_FAILURE() << "no exception for " << f.Message;
        } catch (const std::runtime_error& e) {
            // A substring is enough because most rows leave out the reason given by the system;
            // the first row includes it. The state checks after the handler run for each row, so a
            // failed load may not disturb the next one either.
            EXPECT_THAT(e.what(), HasSubstr(f.Message));
        }
        EXPECT_EQ(mesh.Frames.size(), 2u);
        EXPECT_EQ(mesh.SequenceNames, std::vector<std::string>{"Still"});
        EXPECT_EQ(mesh.CurrentFrame, 1);
    }
}

TEST(ReadUnrealMeshFiles, ReadsNoMoreOfAFileThanItsCountsAnnounce) {
    // Endless files whose counts are zero: only their headers are read.
    const TUnrealMeshData empty = ReadUnrealMeshFiles("/dev/zero", "/dev/zero", "/nonexistent.uc");
    EXPECT_TRUE(empty.Geometry.Triangles.empty());
    EXPECT_TRUE(empty.Animation.Frames.empty());

    // Bytes after the announced data are never looked at.
    TTempFolder folder;
    WriteMeshFiles(folder, "Tail", OneTriangleFaces(), 3, OneTriangleFrames(2), nullptr);
    for (const char* file : {"Tail_d.3d", "Tail_a.3d"})
        std::ofstream(folder / file, std::ios::binary | std::ios::app) << std::string(100, 'x');
    const TUnrealMeshData tail =
        ReadUnrealMeshFiles(folder / "Tail_d.3d", folder / "Tail_a.3d", folder / "Tail.uc");
    EXPECT_EQ(tail.Geometry.Triangles.size(), 1u);
    EXPECT_EQ(tail.Animation.Frames.size(), 2u);
}

TEST(ReadUnrealMeshFiles, WithoutScriptPlaysAllFramesAtRate30) {
    TTempFolder folder;
    WriteMeshFiles(folder, "Bare", OneTriangleFaces(), 3, OneTriangleFrames(5), nullptr);
    TUnrealMesh mesh;
    mesh.Assign(
        ReadUnrealMeshFiles(folder / "Bare_d.3d", folder / "Bare_a.3d", folder / "Bare.uc"));
    // The sequence named "all" comes from ReadUnrealMeshFiles when the script file is absent, and
    // takes its length from the animation. Assign doesn't add it: a mesh built from an empty
    // script text has no sequences and stands still.
    EXPECT_EQ(mesh.SequenceNames, std::vector<std::string>{"all"});
    ASSERT_EQ(mesh.Sequences.size(), 1u);
    EXPECT_EQ(mesh.Sequences[0].StartFrame, 0);
    EXPECT_EQ(mesh.Sequences[0].NumFrames, 5);
    EXPECT_EQ(mesh.Sequences[0].Rate, 30);
    mesh.Advance(1);
    EXPECT_EQ(mesh.FrameShown(), 1);
}

// ---- frame stepping ------------------------------------------------------------------------

TEST(TUnrealMesh, StartsAtFrameZeroAndPlaysUpToALaterSequence) {
    TUnrealMesh mesh;
    mesh.CurrentFrame = 7;
    mesh.CurrentSequence = 3;
    // Both positions are set to stale values first, to show that Assign resets them.
    mesh.Assign(MakeMeshData(OneTriangleFaces(), 3, OneTriangleFrames(5),
                             "#exec MESH SEQUENCE MESH=A SEQ=Idle STARTFRAME=3 NUMFRAMES=1"));
    EXPECT_EQ(mesh.CurrentFrame, 0);
    EXPECT_EQ(mesh.CurrentSequence, 0);
    // Playback starts at frame 0 although the sequence starts at 3, and runs up to it instead of
    // jumping. From frame 3 the next step would reach 4, past the only frame of the sequence, so
    // it returns to 3 and stays there.
    std::vector<int> shown;
    for (int tick = 0; tick < 5; ++tick) {
        mesh.Advance(1);
        shown.push_back(mesh.FrameShown());
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 3, 3}));
}

struct AdvanceCase {
    const char* Name;
    const char* Script;
    float Current;
    std::vector<float> Expected; // CurrentFrame after each tick
    friend std::ostream& operator<<(std::ostream& out, const AdvanceCase& c) {
        return out << c.Name;
    }
};

class AdvanceTest : public ::testing::TestWithParam<AdvanceCase> {};

TEST_P(AdvanceTest, StepsAtTheRateAndWrapsToTheStart) {
    TUnrealMesh mesh;
    mesh.Assign(MakeMeshData(OneTriangleFaces(), 3, OneTriangleFrames(20), GetParam().Script));
    mesh.CurrentFrame = GetParam().Current;
    for (float expected : GetParam().Expected) {
        mesh.Advance(1);
        // Exact comparison works because the steps, such as 15 / 30 = 0.5 and 22.5 / 30 = 0.75,
        // have exact binary values.
        EXPECT_EQ(mesh.CurrentFrame, expected);
    }
}

// One tick adds Rate / 30 frames. A step past the last frame goes back to the start frame itself,
// without carrying the remainder over: in HalfRate the last frame is 5, so 5.0 + 0.5 gives 4.0,
// and in FractionIsDropped 2.75 + 0.75 = 3.5 passes frame 3 and gives 2.0. An empty sequence holds
// its start frame.
INSTANTIATE_TEST_SUITE_P(
    Sequences, AdvanceTest,
    ::testing::Values(AdvanceCase{"WrapsAfterTheLastFrame",
                                  "MESH SEQUENCE SEQ=A STARTFRAME=0 NUMFRAMES=10",
                                  9.0f,
                                  {0, 1}},
                      AdvanceCase{"HalfRate",
                                  "MESH SEQUENCE SEQ=A STARTFRAME=4 NUMFRAMES=2 RATE=15",
                                  4.0f,
                                  {4.5f, 5.0f, 4.0f}},
                      AdvanceCase{"FractionIsDropped",
                                  "MESH SEQUENCE SEQ=A STARTFRAME=2 NUMFRAMES=2 RATE=22.5",
                                  2.0f,
                                  {2.75f, 2.0f}},
                      AdvanceCase{"NoFramesInSequence",
                                  "MESH SEQUENCE SEQ=A STARTFRAME=5 NUMFRAMES=0",
                                  5.0f,
                                  {5, 5}},
                      AdvanceCase{"NoSequences", "", 2.0f, {2, 2}}),
    [](const auto& c) { return std::string(c.param.Name); });

TEST(TUnrealMesh, AdvanceLeavesAnEmptyMeshOrABadSequenceIndexAlone) {
    TUnrealMesh empty;
    // The sequence is valid in itself, so only the lack of frames can keep the mesh from moving.
    empty.Sequences.push_back({0, 10, 30});
    empty.Advance(1);
    EXPECT_EQ(empty.CurrentFrame, 0);

    TUnrealMesh mesh;
    mesh.Assign(MakeMeshData(OneTriangleFaces(), 3, OneTriangleFrames(3),
                             "MESH SEQUENCE SEQ=A STARTFRAME=0 NUMFRAMES=3"));
    // Index 1 is just past the single sequence. With the valid index 0 the same tick would move to
    // frame 1, so a result of 0 shows that the step was skipped.
    for (int index : {-1, 1, 1000}) {
        mesh.CurrentSequence = index;
        mesh.Advance(1);
        EXPECT_EQ(mesh.CurrentFrame, 0) << index;
    }
}

struct ShownCase {
    float Current;
    int Shown;
    friend std::ostream& operator<<(std::ostream& out, const ShownCase& c) {
        return out << c.Current << " shows " << c.Shown;
    }
};

class FrameShownTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(FrameShownTest, RoundsHalfToEvenInsideTheFramesRead) {
    TUnrealMesh mesh;
    mesh.Assign(MakeMeshData(OneTriangleFaces(), 3, OneTriangleFrames(6), ""));
    mesh.CurrentFrame = GetParam().Current;
    EXPECT_EQ(mesh.FrameShown(), GetParam().Shown);
}

// There are six frames, so results are held between 0 and 5. A half goes to the even neighbour:
// 2.5 shows 2 but 3.5 shows 4, and 5.5 would round to 6 and is held at 5. Converting NaN, infinity
// or another value outside the range of int is undefined in C++, so the limits must be applied
// while the number is still a float.
INSTANTIATE_TEST_SUITE_P(Frames, FrameShownTest,
                         ::testing::Values(ShownCase{2.5f, 2}, ShownCase{3.5f, 4},
                                           ShownCase{2.4f, 2}, ShownCase{2.6f, 3},
                                           ShownCase{4.5f, 4}, ShownCase{5.4f, 5},
                                           ShownCase{5.5f, 5}, ShownCase{70000.f, 5},
                                           ShownCase{-0.6f, 0}, ShownCase{-9.f, 0},
                                           ShownCase{NAN, 0}, ShownCase{INFINITY, 5}));

TEST(TUnrealMesh, NoFramesShowsNothing) {
    TUnrealMesh mesh;
    mesh.Assign(MakeMeshData(OneTriangleFaces(), 3, {}, ""));
    // -1 means that there is no frame, so callers must test for it before they index Frames.
    EXPECT_EQ(mesh.FrameShown(), -1);
    mesh.ComputeFrameNormals(); // nothing to compute, nothing read
    mesh.Advance(1);
}

// ---- normals -------------------------------------------------------------------------------

void ExpectNear(const TVector3f& a, const TVector3f& b) {
    // The tolerance allows for rounding in the square root and division. A NaN fails these checks
    // too, which matters for the zero-length cases below.
    EXPECT_NEAR(a.X, b.X, 1e-6f);
    EXPECT_NEAR(a.Y, b.Y, 1e-6f);
    EXPECT_NEAR(a.Z, b.Z, 1e-6f);
}

TEST(ComputeFrameNormals, SumsTheTriangleNormalsOfEveryCornerOfTheFrameShown) {
    // Two triangles folded along the edge 0-1 (the x axis): one in the z = 0 plane, one in the
    // y = 0 plane. Vertex 4 is used by no triangle, triangle 3 is degenerate, triangle 4 points
    // past the vertices, triangle 2 is of a type that is not drawn (its normal still counts).
    std::vector<TUnrealFaceRecord> faces(5);
    faces[0].Vertex = {0, 1, 2};
    faces[1].Vertex = {1, 0, 3};
    faces[2].Vertex = {1, 0, 3};
    faces[2].Type = 9;
    // Its first and third corners coincide, so A - B equals C - B and the cross product is zero.
    // It may add nothing, and must not turn the sums of vertices 0 and 1 into NaN by a division by
    // zero.
    faces[3].Vertex = {0, 1, 0};
    // With five vertices the highest valid corner is 4. The triangle must be left out as a whole,
    // including its valid corners 0 and 1, whose expected sums below have no share from it.
    faces[4].Vertex = {0, 1, 5};
    const std::vector<TUnrealPoint> frame = {
        {0, 0, 0}, {50, 0, 0}, {0, 50, 0}, {0, 0, 50}, {9, 9, 9}};
    TUnrealMesh mesh;
    mesh.Assign(MakeMeshData(faces, 5, {frame, frame, frame}, ""));
    // 1.4 rounds to frame 1. Frame 0 holds the same points, so its empty normals show that only
    // the frame shown is computed.
    mesh.CurrentFrame = 1.4f;
    mesh.ComputeFrameNormals();
    EXPECT_TRUE(mesh.Frames[0].Normals.empty());
    const std::vector<TVector3f>& n = mesh.Frames[1].Normals;
    ASSERT_EQ(n.size(), 5u);
    // (A - B) x (C - B): triangle 0 gives (0, 0, -1), triangles 1 and 2 give (0, -1, 0) each.
    ExpectNear(n[2], {0, 0, -1});
    ExpectNear(n[3], {0, -1, 0});
    // Vertices 0 and 1 belong to triangles 0, 1 and 2, and the sum (0, -2, -1) has the length
    // sqrt(4 + 1).
    const float s = 1 / std::sqrt(5.0f); // (0, -2, -1) normalised
    ExpectNear(n[0], {0, -2 * s, -s});
    ExpectNear(n[1], {0, -2 * s, -s});
    // No triangle touches this vertex, so its sum has length zero and must stay zero instead of
    // being divided by its length.
    ExpectNear(n[4], {0, 0, 0});
}

} // namespace
