/*
 * Turns MD2 and MD3 model records into the bytes of a file. Each encoder first works out its
 * offsets from the sizes of the records, writes them in the header, and then appends the blocks
 * one after another. The offsets are right only while the blocks are written in the same order and
 * sizes as they were added up, so a change to one side needs the same change on the other.
 * EncodeMD3Normal stands apart: callers use it to fill the normals of a surface beforehand.
 */
#include "QuakeModelWriter.h"

#include "ByteWriter.h"
#include "formats/MD2Format.h"
#include "formats/MD3Format.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

void PutF32(std::vector<uint8_t>& out, float f) {
    uint32_t raw;
    std::memcpy(&raw, &f, sizeof raw);
    Put32(out, raw);
}

// A text in a fixed field of n bytes, padded with NULs.
void PutName(std::vector<uint8_t>& out, const std::string& text, size_t n) {
    // A longer text is cut at n bytes and then has no ending NUL.
    for (size_t i = 0; i < n; ++i)
        out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

// A count or offset as its 32-bit field holds it (wrapping, as a file's field would).
int32_t Field(size_t n) {
    return static_cast<int32_t>(static_cast<uint32_t>(n));
}

} // namespace

std::vector<uint8_t> EncodeMD2(const TMD2OutModel& m) {
    std::vector<uint8_t> out;
    PutName(out, m.Ident, 4);
    const size_t vertices = m.Frames.empty() ? 0 : m.Frames[0].Vertices.size();
    // Starts at 1 for the ending 0. A command takes one count word and three words a vertex, so a
    // single strip of 4 vertices gives 1 + 1 + 12 = 14 words.
    size_t commandWords = 1;
    for (const TMD2OutCommand& c : m.Commands)
        commandWords += 1 + MD2CommandVertexSize / 4 * c.Vertices.size();
    const size_t frameSize = MD2FrameHeaderSize + MD2VertexSize * vertices;
    const size_t offTexCoords = MD2HeaderSize + MD2SkinSize * m.Skins.size();
    const size_t offTriangles = offTexCoords + MD2TexCoordSize * m.TexCoords.size();
    const size_t offFrames = offTriangles + MD2TriangleSize * m.Triangles.size();
    const size_t offCommands = offFrames + frameSize * m.Frames.size();
    TMD2Header h;
    h.Version = m.Version;
    h.SkinWidth = m.SkinWidth;
    h.SkinHeight = m.SkinHeight;
    h.FrameSize = Field(frameSize);
    h.NumSkins = Field(m.Skins.size());
    h.NumVertices = Field(vertices);
    h.NumTexCoords = Field(m.TexCoords.size());
    h.NumTriangles = Field(m.Triangles.size());
    h.NumGLCommands = Field(commandWords);
    h.NumFrames = Field(m.Frames.size());
    h.OffsetSkins = Field(MD2HeaderSize);
    h.OffsetTexCoords = Field(offTexCoords);
    h.OffsetTriangles = Field(offTriangles);
    h.OffsetFrames = Field(offFrames);
    h.OffsetGLCommands = Field(offCommands);
    h.OffsetEnd = Field(offCommands + 4 * commandWords);
    for (const int32_t* value : MD2HeaderFields(h))
        Put32(out, static_cast<uint32_t>(*value));
    for (const std::string& s : m.Skins)
        PutName(out, s, MD2SkinSize);
    for (const auto& tc : m.TexCoords) {
        Put16(out, static_cast<uint16_t>(tc[0]));
        Put16(out, static_cast<uint16_t>(tc[1]));
    }
    for (const auto& t : m.Triangles)
        for (uint16_t v : t)
            Put16(out, v);
    for (const TMD2OutFrame& f : m.Frames) {
        for (float v : f.Scale)
            PutF32(out, v);
        for (float v : f.Translate)
            PutF32(out, v);
        PutName(out, f.Name, TMD2Frame().Name.size());
        // Shorter frames are filled up with zero vertices and longer ones cut, so each takes
        // exactly frameSize bytes and the offset of the commands holds.
        for (size_t i = 0; i < vertices; ++i) {
            const std::array<uint8_t, 4> v =
                i < f.Vertices.size() ? f.Vertices[i] : std::array<uint8_t, 4>{};
            out.insert(out.end(), v.begin(), v.end());
        }
    }
    for (const TMD2OutCommand& c : m.Commands) {
        const auto n = static_cast<int32_t>(c.Vertices.size());
        // The sign tells the kind: a strip of 5 vertices is written as 5, a fan as -5.
        Put32(out, static_cast<uint32_t>(c.Fan ? -n : n));
        for (const TMD2OutCommandVertex& v : c.Vertices) {
            PutF32(out, v.S);
            PutF32(out, v.T);
            Put32(out, static_cast<uint32_t>(v.VertexIndex));
        }
    }
    Put32(out, 0);
    return out;
}

std::vector<uint8_t> EncodeMD3(const TMD3OutModel& m) {
    std::vector<uint8_t> out;
    const size_t tagCount = m.Tags.empty() ? 0 : m.Tags[0].size();
    // A surface: its header, shaders, triangles, texture coordinates, then its vertices.
    auto surfaceHeader = [&](const TMD3OutSurface& s) {
        // Offsets count from the start of the surface, so OffsetEnd is also its size. With 2
        // triangles and 4 vertices in one frame, the texture coordinates start 24 bytes after the
        // triangles, the vertices 32 bytes after those, and the surface ends another 32 bytes on.
        TMD3SurfaceHeader h;
        h.NumFrames = s.Frames;
        h.NumShaders = Field(s.Shaders.size());
        h.NumVertices = s.Vertices;
        h.NumTriangles = Field(s.Triangles.size());
        h.OffsetShaders = Field(MD3SurfaceHeaderSize);
        h.OffsetTriangles = Field(MD3SurfaceHeaderSize + MD3ShaderSize * s.Shaders.size());
        h.OffsetTexCoords =
            Field(static_cast<size_t>(h.OffsetTriangles) + MD3TriangleSize * s.Triangles.size());
        h.OffsetVertices =
            Field(static_cast<size_t>(h.OffsetTexCoords) + MD3TexCoordSize * s.TexCoords.size());
        h.OffsetEnd =
            Field(static_cast<size_t>(h.OffsetVertices) + MD3VertexSize * s.Positions.size());
        return h;
    };
    TMD3Header h;
    h.Version = m.Version;
    h.NumFrames = m.Frames;
    h.NumTags = Field(tagCount);
    h.NumSurfaces = Field(m.Surfaces.size());
    h.OffsetFrames = Field(MD3HeaderSize);
    // A negative frame count is taken as 0, as the loop over the frame records then writes none.
    h.OffsetTags = Field(MD3HeaderSize + MD3FrameSize * static_cast<size_t>(std::max(m.Frames, 0)));
    // Summed over the real lists instead of multiplying NumTags by the frames, so OffsetSurfaces
    // fits what is written even when the lists differ in length.
    size_t tagRecords = 0;
    for (const std::vector<TMD3OutTag>& frame : m.Tags)
        tagRecords += frame.size();
    h.OffsetSurfaces = Field(static_cast<size_t>(h.OffsetTags) + MD3TagSize * tagRecords);
    size_t end = static_cast<size_t>(h.OffsetSurfaces);
    for (const TMD3OutSurface& s : m.Surfaces)
        end += static_cast<size_t>(surfaceHeader(s).OffsetEnd);
    h.OffsetEnd = Field(end);
    PutName(out, m.Ident, 4);
    Put32(out, static_cast<uint32_t>(h.Version));
    PutName(out, m.Name, TMD3Header().Name.size());
    for (const int32_t* value : MD3HeaderFields(h))
        Put32(out, static_cast<uint32_t>(*value));
    for (int32_t f = 0; f < m.Frames; ++f) {
        for (int i = 0; i < 6; ++i)
            PutF32(out, i < 3 ? -64.0f : 64.0f); // bounds
        for (int i = 0; i < 3; ++i)
            PutF32(out, 0); // local origin
        PutF32(out, 64);    // radius
        PutName(out, "frame" + std::to_string(f), TMD3Frame().Name.size());
    }
    for (const std::vector<TMD3OutTag>& frame : m.Tags)
        for (const TMD3OutTag& t : frame) {
            PutName(out, t.Name, TMD3Tag().Name.size());
            for (float v : t.Origin)
                PutF32(out, v);
            for (const auto& axis : t.Axis)
                for (float v : axis)
                    PutF32(out, v);
        }
    for (const TMD3OutSurface& s : m.Surfaces) {
        const TMD3SurfaceHeader sh = surfaceHeader(s);
        // Not taken from m.Ident: a model with a changed ident still gets surfaces with the usual
        // one.
        PutName(out, MD3Ident, 4);
        PutName(out, s.Name, TMD3SurfaceHeader().Name.size());
        for (const int32_t* value : MD3SurfaceHeaderFields(sh))
            Put32(out, static_cast<uint32_t>(*value));
        for (size_t i = 0; i < s.Shaders.size(); ++i) {
            PutName(out, s.Shaders[i], TMD3Shader().Name.size());
            Put32(out, static_cast<uint32_t>(i));
        }
        for (const auto& t : s.Triangles)
            for (int32_t v : t)
                Put32(out, static_cast<uint32_t>(v));
        for (const auto& tc : s.TexCoords) {
            PutF32(out, tc[0]);
            PutF32(out, tc[1]);
        }
        // The number of positions sets the length of the block, as it does in OffsetEnd; a missing
        // normal becomes two zero bytes.
        for (size_t i = 0; i < s.Positions.size(); ++i) {
            for (int16_t v : s.Positions[i])
                Put16(out, static_cast<uint16_t>(v));
            const std::array<uint8_t, 2> n =
                i < s.Normals.size() ? s.Normals[i] : std::array<uint8_t, 2>{};
            out.insert(out.end(), n.begin(), n.end());
        }
    }
    return out;
}

// The first byte is the angle from the z axis, the second the angle around it from x towards y,
// both in steps of 1/255 turn. For (1, 0, 0) the first is a quarter turn, 63.75 steps, rounded to
// 64, and the second is 0.
std::array<uint8_t, 2> EncodeMD3Normal(double x, double y, double z) {
    constexpr double Step = 2 * 3.14159265358979323846 / 255;
    // Rounding can leave z just outside -1..1, where acos would give NaN.
    const double a = std::acos(std::fmax(-1.0, std::fmin(1.0, z)));
    double b = std::atan2(y, x);
    // atan2 gives -pi..pi, but the byte counts from 0 up to a full turn: (0, -1, 0) becomes three
    // quarters of a turn, 191.25 steps, stored as 191.
    if (b < 0) b += 2 * 3.14159265358979323846;
    const long i = std::lround(a / Step);
    // An angle just below a full turn rounds to 255 steps, which is the same direction as 0.
    const long j = std::lround(b / Step) % 255;
    return {static_cast<uint8_t>(i), static_cast<uint8_t>(j)};
}
