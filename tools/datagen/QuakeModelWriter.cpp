#include "QuakeModelWriter.h"

#include "ByteWriter.h"
#include "formats/MD2Format.h"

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
    for (size_t i = 0; i < n; ++i)
        out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

void Patch32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

std::vector<uint8_t> EncodeMD2(const TMD2OutModel& m) {
    std::vector<uint8_t> out;
    PutName(out, m.Ident, 4);
    const size_t vertices = m.Frames.empty() ? 0 : m.Frames[0].Vertices.size();
    size_t commandWords = 1;
    for (const TMD2OutCommand& c : m.Commands)
        commandWords += 1 + MD2CommandVertexSize / 4 * c.Vertices.size();
    // Counts and offsets wrap as 32-bit numbers, as the fields hold them.
    auto field = [](size_t n) { return static_cast<int32_t>(static_cast<uint32_t>(n)); };
    const size_t frameSize = MD2FrameHeaderSize + MD2VertexSize * vertices;
    const size_t offTexCoords = MD2HeaderSize + MD2SkinSize * m.Skins.size();
    const size_t offTriangles = offTexCoords + MD2TexCoordSize * m.TexCoords.size();
    const size_t offFrames = offTriangles + MD2TriangleSize * m.Triangles.size();
    const size_t offCommands = offFrames + frameSize * m.Frames.size();
    TMD2Header h;
    h.Version = m.Version;
    h.SkinWidth = m.SkinWidth;
    h.SkinHeight = m.SkinHeight;
    h.FrameSize = field(frameSize);
    h.NumSkins = field(m.Skins.size());
    h.NumVertices = field(vertices);
    h.NumTexCoords = field(m.TexCoords.size());
    h.NumTriangles = field(m.Triangles.size());
    h.NumGLCommands = field(commandWords);
    h.NumFrames = field(m.Frames.size());
    h.OffsetSkins = field(MD2HeaderSize);
    h.OffsetTexCoords = field(offTexCoords);
    h.OffsetTriangles = field(offTriangles);
    h.OffsetFrames = field(offFrames);
    h.OffsetGLCommands = field(offCommands);
    h.OffsetEnd = field(offCommands + 4 * commandWords);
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
        for (size_t i = 0; i < vertices; ++i) {
            const std::array<uint8_t, 4> v =
                i < f.Vertices.size() ? f.Vertices[i] : std::array<uint8_t, 4>{};
            out.insert(out.end(), v.begin(), v.end());
        }
    }
    for (const TMD2OutCommand& c : m.Commands) {
        const auto n = static_cast<int32_t>(c.Vertices.size());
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
    PutName(out, m.Ident, 4);
    Put32(out, static_cast<uint32_t>(m.Version));
    PutName(out, m.Name, 64);
    const size_t tagCount = m.Tags.empty() ? 0 : m.Tags[0].size();
    Put32(out, 0); // flags
    Put32(out, static_cast<uint32_t>(m.Frames));
    Put32(out, static_cast<uint32_t>(tagCount));
    Put32(out, static_cast<uint32_t>(m.Surfaces.size()));
    Put32(out, 0); // skins
    const size_t offsets = out.size();
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    Patch32(out, offsets, static_cast<uint32_t>(out.size()));
    for (int32_t f = 0; f < m.Frames; ++f) {
        for (int i = 0; i < 6; ++i)
            PutF32(out, i < 3 ? -64.0f : 64.0f); // bounds
        for (int i = 0; i < 3; ++i)
            PutF32(out, 0); // local origin
        PutF32(out, 64);    // radius
        PutName(out, "frame" + std::to_string(f), 16);
    }
    Patch32(out, offsets + 4, static_cast<uint32_t>(out.size()));
    for (const std::vector<TMD3OutTag>& frame : m.Tags)
        for (const TMD3OutTag& t : frame) {
            PutName(out, t.Name, 64);
            for (float v : t.Origin)
                PutF32(out, v);
            for (const auto& axis : t.Axis)
                for (float v : axis)
                    PutF32(out, v);
        }
    Patch32(out, offsets + 8, static_cast<uint32_t>(out.size()));
    for (const TMD3OutSurface& s : m.Surfaces) {
        const size_t start = out.size();
        PutName(out, "IDP3", 4);
        PutName(out, s.Name, 64);
        Put32(out, 0); // flags
        Put32(out, static_cast<uint32_t>(s.Frames));
        Put32(out, static_cast<uint32_t>(s.Shaders.size()));
        Put32(out, static_cast<uint32_t>(s.Vertices));
        Put32(out, static_cast<uint32_t>(s.Triangles.size()));
        const size_t fields = out.size();
        for (int i = 0; i < 5; ++i)
            Put32(out, 0);
        auto here = [&] { return static_cast<uint32_t>(out.size() - start); };
        Patch32(out, fields + 4, here());
        for (size_t i = 0; i < s.Shaders.size(); ++i) {
            PutName(out, s.Shaders[i], 64);
            Put32(out, static_cast<uint32_t>(i));
        }
        Patch32(out, fields, here());
        for (const auto& t : s.Triangles)
            for (int32_t v : t)
                Put32(out, static_cast<uint32_t>(v));
        Patch32(out, fields + 8, here());
        for (const auto& tc : s.TexCoords) {
            PutF32(out, tc[0]);
            PutF32(out, tc[1]);
        }
        Patch32(out, fields + 12, here());
        for (size_t i = 0; i < s.Positions.size(); ++i) {
            for (int16_t v : s.Positions[i])
                Put16(out, static_cast<uint16_t>(v));
            const std::array<uint8_t, 2> n =
                i < s.Normals.size() ? s.Normals[i] : std::array<uint8_t, 2>{};
            out.insert(out.end(), n.begin(), n.end());
        }
        Patch32(out, fields + 16, here());
    }
    Patch32(out, offsets + 12, static_cast<uint32_t>(out.size()));
    return out;
}

std::array<uint8_t, 2> EncodeMD3Normal(double x, double y, double z) {
    constexpr double Step = 2 * 3.14159265358979323846 / 255;
    const double a = std::acos(std::fmax(-1.0, std::fmin(1.0, z)));
    double b = std::atan2(y, x);
    if (b < 0) b += 2 * 3.14159265358979323846;
    const long i = std::lround(a / Step);
    const long j = std::lround(b / Step) % 255;
    return {static_cast<uint8_t>(i), static_cast<uint8_t>(j)};
}
