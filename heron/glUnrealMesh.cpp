/*
 * Turns the files of an Unreal vertex-animated model into a mesh that can be played and drawn.
 * ReadUnrealMeshFiles parses geometry, animation and script into a TUnrealMeshData, which Assign
 * moves into the mesh. Advance then steps CurrentFrame through the current sequence, and Draw
 * rounds it to a stored frame, computes that frame's normals and sends the triangles to GL. The
 * geometry must be parsed before the animation, whose file does not give the vertex count. Corner
 * indices are not checked while parsing, so the code that follows them checks them itself.
 */
#include "heron/glUnrealMesh.h"

#include "base/FileBytes.h"
#include "base/Text.h"
#include "render/ByteReader.h"
#include "render/Textures.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

// Every read of a mesh file goes through the bounds-checked byte reader; a read past the end of
// the data raises EUnrealMeshError instead.
class TMeshFileReader {
  public:
    explicit TMeshFileReader(std::span<const uint8_t> bytes) : In(bytes) {}

    // Fails unless count more bytes follow.
    void Need(uint64_t count) const {
        if (In.Remaining() < count) Short(count);
    }
    uint8_t U8() {
        uint8_t v = 0;
        if (!In.ReadU8(v)) Short(1);
        return v;
    }
    uint16_t U16() {
        uint16_t v = 0;
        if (!In.ReadU16LE(v)) Short(2);
        return v;
    }
    uint32_t U32() {
        uint32_t v = 0;
        if (!In.ReadU32LE(v)) Short(4);
        return v;
    }
    template <size_t N> void Read(std::array<uint8_t, N>& out) {
        std::span<const uint8_t> bytes;
        if (!In.Take(N, bytes)) Short(N);
        std::copy(bytes.begin(), bytes.end(), out.begin());
    }

  private:
    // The message gives the offset but no file name, since the reader sees only bytes; ParseFile
    // adds the name.
    [[noreturn]] void Short(uint64_t count) const {
        throw EUnrealMeshError("needs " + std::to_string(count) + " bytes at offset " +
                               std::to_string(In.Position()) + ", has " +
                               std::to_string(In.Remaining()));
    }
    TByteReader In;
};

// These sizes are bytes in the files, used to check announced counts and to limit how much is
// read.
constexpr size_t HeaderSize = 48;
constexpr size_t TriangleSize = 16;
constexpr size_t PackedVertexSize = 4;

float UnpackComponent(uint32_t byte) {
    // Values above 128 wrap to negative: 129 gives -127 and 255 gives -1, while 128 stays
    // positive, so the range is -127 to 128.
    return byte > 128 ? static_cast<float>(static_cast<int>(byte) - 256) : static_cast<float>(byte);
}

// The file's bytes, at most limit of them: more than limit is refused (text) or cut there (binary
// files whose counts cannot reach further).
std::vector<uint8_t> ReadFile(const std::string& fileName, uint64_t limit, TOverLimit overLimit) {
    TFileBytes file = ReadFileBytes(fileName, limit, overLimit);
    if (!file.Ok()) throw EUnrealMeshError(file.Message(fileName));
    return std::move(file.Bytes);
}

// Runs a parser over bytes read from a file; a short file's error names the file.
template <typename Parse>
auto ParseFile(const std::string& fileName, const std::vector<uint8_t>& bytes, Parse parse) {
    try {
        return parse(std::span<const uint8_t>(bytes));
    } catch (const EUnrealMeshError& e) {
        throw EUnrealMeshError("Stream read error in file \"" + fileName + "\": " + e.what());
    }
}

// v divided by its length; a zero (or not finite) length gives the zero vector.
TVector3f Normalized(const TVector3f& v) {
    const float length = std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
    // The negated test also catches a length that is not a number, for which every comparison is
    // false.
    if (!(length > 0) || !std::isfinite(length)) return {};
    return {v.X / length, v.Y / length, v.Z / length};
}

bool CornersInside(const TUnrealTriangle& t, size_t vertexCount) {
    return std::all_of(t.Vertex.begin(), t.Vertex.end(),
                       [vertexCount](uint16_t i) { return i < vertexCount; });
}

} // namespace

TUnrealGeometry ParseUnrealDataFile(std::span<const uint8_t> bytes) {
    TMeshFileReader in(bytes);
    TUnrealGeometry g;
    g.Header.PolygonCount = in.U16();
    g.Header.VertexCount = in.U16();
    in.Read(g.Header.Unused);
    // The whole table is checked before the vector grows, so a short file announcing 65535
    // triangles fails without allocating them. A record is 6 + 1 + 1 + 6 + 1 + 1 = 16 bytes.
    in.Need(uint64_t{g.Header.PolygonCount} * TriangleSize);
    g.Triangles.resize(g.Header.PolygonCount);
    for (TUnrealTriangle& t : g.Triangles) {
        for (uint16_t& v : t.Vertex)
            v = in.U16();
        t.Type = in.U8();
        t.Color = in.U8();
        for (auto& uv : t.Tex)
            for (uint8_t& c : uv)
                c = in.U8();
        t.TextureNum = in.U8();
        t.Flags = in.U8();
    }
    // Ties the constant, which ReadUnrealMeshFiles uses for its read limit, to the header record
    // actually read above.
    static_assert(HeaderSize == 4 + sizeof(TUnrealHeader::Unused));
    return g;
}

TUnrealAnimation ParseUnrealAnimFile(std::span<const uint8_t> bytes, uint16_t vertexCount) {
    TMeshFileReader in(bytes);
    TUnrealAnimation a;
    a.FrameCount = in.U16();
    a.FrameSize = in.U16();
    // The product is formed in 64 bits, as two counts of 65535 come to about 17 billion bytes. The
    // frame's length follows from vertexCount; FrameSize is stored but not used for it. With no
    // vertices nothing more is needed, and FrameCount empty frames result.
    in.Need(uint64_t{a.FrameCount} * vertexCount * PackedVertexSize);
    a.Frames.resize(a.FrameCount);
    for (TUnreal_FrameData& frame : a.Frames) {
        frame.Vertices.resize(vertexCount);
        for (TVector3f& v : frame.Vertices)
            v = UnpackUnrealVertex(in.U32());
    }
    return a;
}

TVector3f UnpackUnrealVertex(uint32_t packed) {
    // X takes the low 11 bits, Y the next 11 and Z the top 10. The shifts by 3, 3 and 2 keep the
    // upper 8 bits of each: 0x7FF gives X = 255, unpacked to -1, with Y and Z 0.
    return {UnpackComponent((packed & 0x7FF) >> 3), UnpackComponent(((packed >> 11) & 0x7FF) >> 3),
            UnpackComponent((packed >> 22) >> 2)};
}

std::string ExtractStr(std::string_view text, std::string_view key, char terminator) {
    const size_t at = text.find(key);
    // A missing key gives an empty string, but a key with nothing after it throws. From "SEQ=Walk
    // RATE=15" the key "SEQ=" gives "Walk". As the first character is taken unseen, "STARTFRAME=
    // 12" gives " 12" rather than nothing.
    if (at == std::string_view::npos) return {};
    size_t i = at + key.size();
    if (i >= text.size()) throw std::runtime_error("ExtractStr->Could not extract string!");
    std::string result;
    for (;; ++i) {
        result += text[i]; // the first character is always taken
        if (i + 1 == text.size() || text[i + 1] == terminator) break;
    }
    return result;
}

float DotStrToFloat(std::string_view text) {
    std::string_view number = TrimBlanks(text);
    // std::from_chars accepts no leading plus, so one is dropped here. "+-1" keeps its plus and is
    // refused below.
    if (number.size() > 1 && number.front() == '+' && number[1] != '-') number.remove_prefix(1);
    float value = 0;
    // The conversion ignores the locale, so the decimal separator is a point everywhere. The
    // number must fill the text, which refuses "15x", and the finite test refuses "inf" and "nan",
    // which from_chars accepts.
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (number.empty() || error != std::errc() || end != number.data() + number.size() ||
        !std::isfinite(value))
        throw EConvertError(NotAFloatMessage(text));
    return value;
}

uint16_t StrToWord(std::string_view text) {
    std::string_view number = SkipBlanks(text);
    bool negative = false;
    // At most one sign is removed; in "+-5" or "--5" both stay and fail the digit test.
    if (number.size() > 1 && (number.front() == '+' || number.front() == '-') && number[1] != '-' &&
        number[1] != '+') {
        negative = number.front() == '-';
        number.remove_prefix(1);
    }
    const bool digits = !number.empty() && std::all_of(number.begin(), number.end(),
                                                       [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) throw EConvertError(NotAnIntegerMessage(text));
    // A whole number all the same: only its size is wrong.
    const size_t significant = std::min(number.find_first_not_of('0'), number.size() - 1);
    number.remove_prefix(significant);
    unsigned value = 0;
    // Five digits at most keep the value within an unsigned. "65535" passes and "65536" does not;
    // "-0" passes as 0, while other negative numbers are out of range.
    const bool fits =
        number.size() <= 5 &&
        std::from_chars(number.data(), number.data() + number.size(), value).ec == std::errc() &&
        value <= 0xFFFF && !(negative && value != 0);
    if (!fits) throw EConvertError("'" + std::string(text) + "' is out of range (0 to 65535)");
    return static_cast<uint16_t>(value);
}

TUnrealSequences ParseUnrealScript(std::string_view text) {
    TUnrealSequences result;
    while (!text.empty()) {
        // Lines may end in CR, LF or both; the pair is removed as one line end.
        const size_t end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        if (end == std::string_view::npos)
            text = {};
        else
            text.remove_prefix(end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1));
        if (line.find("MESH SEQUENCE") == std::string_view::npos) continue;

        std::string name = ExtractStr(line, "SEQ=", ' ');
        TUnrealSequence s;
        // A line without STARTFRAME or NUMFRAMES yields empty text, which StrToWord refuses, and
        // the exception ends the whole parse. A missing name stays empty, and a missing RATE
        // leaves the sequence's initial rate.
        s.StartFrame = StrToWord(ExtractStr(line, "STARTFRAME=", ' '));
        s.NumFrames = StrToWord(ExtractStr(line, "NUMFRAMES=", ' '));
        if (line.find("RATE=") != std::string_view::npos)
            s.Rate = DotStrToFloat(ExtractStr(line, "RATE=", ' '));
        // Both lists grow together, after every conversion has succeeded, so one index serves for
        // a sequence and its name.
        result.Sequences.push_back(s);
        result.Names.push_back(std::move(name));
    }
    return result;
}

TUnrealSequences FallbackUnrealSequences(uint16_t frameCount) {
    // One sequence named "all" covers every frame from 0.
    return {{TUnrealSequence{0, frameCount, DefaultSequenceRate}}, {"all"}};
}

TUnrealMeshData ReadUnrealMeshFiles(const std::string& dataFile, const std::string& animFile,
                                    const std::string& scriptFile) {
    // Only what the counts announce is read: the rest of a file is never looked at, so neither
    // an endless file nor a huge one is read to its end.
    TUnrealMeshData data;
    data.Geometry = ParseFile(
        dataFile, ReadFile(dataFile, HeaderSize + 0xFFFF * TriangleSize, TOverLimit::Keep),
        ParseUnrealDataFile);
    const uint64_t vertexCount = data.Geometry.Header.VertexCount;
    uint64_t frameCount = 0;
    // The frame count is read first because it sets the limit of the full read: 10 frames of 100
    // vertices need 4 + 10 * 100 * 4 = 4004 bytes. If even these two bytes are missing the count
    // stays 0, and the parser reports the short file.
    const std::vector<uint8_t> animHeader = ReadFile(animFile, 2, TOverLimit::Keep);
    if (animHeader.size() == 2) frameCount = animHeader[0] | uint64_t{animHeader[1]} << 8;
    data.Animation = ParseFile(
        animFile,
        ReadFile(animFile, 4 + frameCount * vertexCount * PackedVertexSize, TOverLimit::Keep),
        [&](std::span<const uint8_t> bytes) {
            return ParseUnrealAnimFile(bytes, data.Geometry.Header.VertexCount);
        });
    std::error_code error;
    // The fallback is for an absent script only. A script with a bad number throws, and one
    // without sequence lines gives an empty list, with which Advance leaves the frame alone.
    if (std::filesystem::exists(scriptFile, error)) {
        const std::vector<uint8_t> text = ReadFile(scriptFile, TextFileLimit, TOverLimit::Fail);
        data.Sequences = ParseUnrealScript(
            std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    } else {
        data.Sequences = FallbackUnrealSequences(data.Animation.FrameCount);
    }
    return data;
}

void TUnrealMesh::Assign(TUnrealMeshData data) {
    Header = data.Geometry.Header;
    Triangles = std::move(data.Geometry.Triangles);
    FrameCount = data.Animation.FrameCount;
    FrameSize = data.Animation.FrameSize;
    Frames = std::move(data.Animation.Frames);
    Sequences = std::move(data.Sequences.Sequences);
    SequenceNames = std::move(data.Sequences.Names);
    // Position and sequence start over, since the old values may lie outside the new model. The
    // texture is left as it was; LoadFromFiles replaces it separately.
    CurrentFrame = 0;
    CurrentSequence = 0;
}

void TUnrealMesh::LoadFromFiles(const std::string& dataFile, const std::string& animFile,
                                const std::string& scriptFile, const std::string& textureFile) {
    // All three files are parsed before Assign runs, so an error in one of them leaves the
    // previous model in place.
    Assign(ReadUnrealMeshFiles(dataFile, animFile, scriptFile));
    LoadTextureFile(textureFile, Texture, false, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, false);
}

bool TUnrealMesh::TriangleValid(const TUnrealTriangle& t) const {
    return CornersInside(t, Header.VertexCount);
}

int TUnrealMesh::FrameShown() const {
    if (Frames.empty()) return -1;
    const int last = static_cast<int>(Frames.size()) - 1;
    if (!(CurrentFrame > 0)) return 0; // also a frame that is not a number
    // Comparing before the conversion keeps a float too large for an int from being cast. Below
    // the last frame the nearest one is shown: 3.6 gives 4, and 2.5 gives 2 under the default
    // rounding to even.
    if (CurrentFrame >= static_cast<float>(last)) return last;
    return std::clamp(static_cast<int>(std::nearbyint(CurrentFrame)), 0, last);
}

void TUnrealMesh::Advance(float time) {
    if (Triangles.empty()) return;
    if (CurrentSequence < 0 || static_cast<size_t>(CurrentSequence) >= Sequences.size()) return;
    const TUnrealSequence& s = Sequences[static_cast<size_t>(CurrentSequence)];
    // The rate is in frames per second and time in thirtieths of a second: a step of 1 at rate 15
    // moves half a frame.
    CurrentFrame = static_cast<float>(CurrentFrame + double{time} * s.Rate / 30);
    // A sequence starting at 10 with 5 frames ends at 14, so 14.5 goes back to 10. The fraction
    // past the end is dropped.
    if (CurrentFrame > static_cast<float>(int{s.StartFrame} + int{s.NumFrames} - 1))
        CurrentFrame = s.StartFrame;
}

void TUnrealMesh::ComputeFrameNormals() {
    const int shown = FrameShown();
    if (shown < 0) return;
    TUnreal_FrameData& frame = Frames[static_cast<size_t>(shown)];
    const std::vector<TVector3f>& v = frame.Vertices;
    std::vector<TVector3f> sums(v.size());
    for (const TUnrealTriangle& t : Triangles) {
        if (!CornersInside(t, v.size())) continue;
        const TVector3f& b = v[t.Vertex[1]];
        // Each face adds a normal of length 1, so large triangles weigh no more than small ones,
        // and a triangle without area adds nothing.
        const TVector3f n = Normalized(Cross(v[t.Vertex[0]] - b, v[t.Vertex[2]] - b));
        for (uint16_t corner : t.Vertex) {
            sums[corner].X += n.X;
            sums[corner].Y += n.Y;
            sums[corner].Z += n.Z;
        }
    }
    frame.Normals.resize(v.size());
    // A vertex that belongs to no usable triangle keeps a zero sum and gets a zero normal.
    std::transform(sums.begin(), sums.end(), frame.Normals.begin(), Normalized);
}

void TUnrealMesh::Draw() {
    if (Triangles.empty()) return;
    const int shown = FrameShown();
    if (shown < 0) return;
    // The normals have to be computed before the loop reads them: parsing leaves them unfilled,
    // and the resize there gives one per vertex.
    ComputeFrameNormals();
    const TUnreal_FrameData& frame = Frames[static_cast<size_t>(shown)];
    gl::Begin(GL_TRIANGLES);
    for (const TUnrealTriangle& t : Triangles) {
        // Triangles of a type above 4 are not drawn, though they still count in the normals of
        // their vertices.
        if (t.Type > 4 || !CornersInside(t, frame.Vertices.size())) continue;
        for (size_t k = 0; k < 3; ++k) {
            const TVector3f& n = frame.Normals[t.Vertex[k]];
            const TVector3f& p = frame.Vertices[t.Vertex[k]];
            // Texture bytes 0 to 255 map to 0 to 1, both ends included.
            gl::TexCoord2f(t.Tex[k][0] / 255.0f, t.Tex[k][1] / 255.0f);
            gl::Normal3f(n.X, n.Y, n.Z);
            gl::Vertex3f(p.X, p.Y, p.Z);
        }
    }
    gl::End();
}
