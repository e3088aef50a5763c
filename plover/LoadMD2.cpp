/*
 * Turns the bytes of a Quake 2 model into triangle lists that can be drawn directly, in two
 * stages. TMD2Model first decodes the header and then each block at the offset the header gives,
 * limiting the announced counts before memory is reserved and leaving zeros where the data ends
 * early. BuildMD2Frames then expands the GL command packets once per frame, checking vertex and
 * normal indices as it goes. LoadMD2Frames runs both and replaces the shared MD2Frames only after
 * they have succeeded.
 */
#include "plover/LoadMD2.h"

#include "base/FileBytes.h"
#include "render/ByteReader.h"

#include <cstring>

std::vector<TMD2FrameList> MD2Frames;

// Each range starts where the one before it ends, and the last, 190 + 8, ends at the 198 frames
// BuildMD2Frames demands.
const std::array<TMD2Animation, MD2AnimationCount> MD2Animations = {{
    {0, 40},  {40, 6},  {46, 8},  {54, 4},   {58, 4},   {62, 4},   {66, 6},
    {72, 12}, {84, 11}, {95, 17}, {112, 11}, {123, 12}, {135, 19}, {154, 6},
    {160, 9}, {169, 4}, {173, 5}, {178, 6},  {184, 6},  {190, 8},
}};

namespace {

// Header fields beyond the end of the data read as zero.
int32_t HeaderField(std::span<const uint8_t> bytes, size_t offset) {
    // A reader of its own leaves the position of the caller's reader alone.
    TByteReader reader(bytes);
    int32_t value = 0;
    if (!reader.Seek(offset) || !reader.ReadI32LE(value)) return 0;
    return value;
}

float ReadFloat(TByteReader& reader) {
    float value = 0;
    return reader.ReadF32LE(value) ? value : 0.0f;
}

// A block of count records of recordSize bytes, sized from the header even where the file ends
// early (the rest stays zero), but refused beyond what a Quake 2 model can hold, so that a short
// file cannot make the reader fill megabytes of zeros.
size_t BlockCount(int32_t count, size_t recordSize, size_t most, const char* what) {
    // The negative test comes first, because a negative count would turn into a huge unsigned one.
    // The record size serves only the message.
    if (count < 0 || static_cast<uint64_t>(count) > most)
        throw EMD2Error("The MD2 file announces " + std::to_string(count) + " " + what + " of " +
                        std::to_string(recordSize) + " bytes, more than a model holds");
    return static_cast<size_t>(count);
}

// The limits of the format, twice what Quake 2 itself accepts.
constexpr size_t MaxSkins = 64;
// Allows each corner of each triangle a texture coordinate of its own: 3 * 8192 = 24576.
constexpr size_t MaxTexCoords = 3 * MaxMD2Triangles;
constexpr size_t MaxFrames = 1024;
constexpr size_t MaxFrameVertices = 4096;

// Positions the reader at a block's offset; an offset outside the data leaves the block zero.
bool SeekBlock(TByteReader& reader, int32_t offset) {
    // A negative offset is refused before the cast would make it a large positive one.
    return offset >= 0 && reader.Seek(static_cast<uint64_t>(offset));
}

} // namespace

void TMD2Model::LoadFromFile(const std::string& FileName) {
    const TFileBytes file =
        ReadFileBytes(FileName, MaxMD2FileSize, TOverLimit::Fail, TNothingRead::CannotRead);
    if (!file.Ok()) throw EMD2Error(file.Message(FileName));
    LoadFromStream(file.Bytes);
}

void TMD2Model::LoadFromStream(std::span<const uint8_t> Stream) {
    // Everything is read into a local model that is moved into this one at the very end, so an
    // exception on the way leaves the old contents alone.
    TMD2Model m;
    TMD2Header& h = m.Header;
    TByteReader reader(Stream);
    // Missing bytes become zeros, so data shorter than four bytes fails the ident test below
    // instead of being read past its end.
    for (size_t i = 0; i < 4; ++i)
        h.Ident[i] = i < Stream.size() ? static_cast<char>(Stream[i]) : '\0';
    if (std::string(h.Ident.data(), 4) != MD2Ident) throw EMD2Error("Not a valid MD2 file!");
    const auto fields = MD2HeaderFields(h);
    // The fields follow the four ident bytes as 32-bit numbers: field 0 lies at offset 4, field 1
    // at 8. Their order is that of MD2HeaderFields.
    for (size_t i = 0; i < fields.size(); ++i)
        *fields[i] = HeaderField(Stream, 4 + 4 * i);

    m.Skins.resize(BlockCount(h.NumSkins, MD2SkinSize, MaxSkins, "skins"));
    if (SeekBlock(reader, h.OffsetSkins))
        for (TMD2Skin& skin : m.Skins) {
            std::span<const uint8_t> name;
            if (!reader.Take(MD2SkinSize, name)) break;
            std::memcpy(skin.Name.data(), name.data(), MD2SkinSize);
        }

    m.TexCoords.resize(
        BlockCount(h.NumTexCoords, MD2TexCoordSize, MaxTexCoords, "texture coordinates"));
    if (SeekBlock(reader, h.OffsetTexCoords))
        for (TMD2TexCoord& tc : m.TexCoords) {
            uint16_t s, t;
            if (!reader.ReadU16LE(s) || !reader.ReadU16LE(t)) break;
            // The file's 16 bits are read unsigned and reinterpreted, so 0xFFFF becomes -1.
            tc.S = static_cast<int16_t>(s);
            tc.T = static_cast<int16_t>(t);
        }

    m.Triangles.resize(BlockCount(h.NumTriangles, MD2TriangleSize, MaxMD2Triangles, "triangles"));
    if (SeekBlock(reader, h.OffsetTriangles))
        for (TMD2Triangle& tri : m.Triangles) {
            // Once a read fails, the && skips the remaining ones, and the corners not reached keep
            // their zeros.
            bool complete = true;
            for (uint16_t& v : tri.Vertex)
                complete = complete && reader.ReadU16LE(v);
            for (uint16_t& t : tri.TexCoord)
                complete = complete && reader.ReadU16LE(t);
            if (!complete) break;
        }

    // Only the number of frames is limited here; the size of a frame comes from the header and has
    // its own checks below.
    const size_t frameCount = BlockCount(h.NumFrames, 1, MaxFrames, "frames");
    if (frameCount > 0 && h.FrameSize < static_cast<int32_t>(MD2FrameHeaderSize))
        throw EMD2Error("The MD2 frame size " + std::to_string(h.FrameSize) +
                        " is smaller than a frame header");
    if (frameCount > 0 &&
        static_cast<size_t>(h.FrameSize) > MD2FrameHeaderSize + MD2VertexSize * MaxFrameVertices)
        BlockCount(h.NumFrames, static_cast<size_t>(h.FrameSize), 0, "frames");
    const size_t frameSize = frameCount > 0 ? static_cast<size_t>(h.FrameSize) : 0;
    m.Frames.resize(frameCount);
    const bool framesPresent = SeekBlock(reader, h.OffsetFrames);
    const size_t framesStart = reader.Position();
    for (size_t f = 0; f < frameCount; ++f) {
        TMD2Frame& frame = m.Frames[f];
        // The vertex count follows from the frame size: 1024 bytes less the 40 of the header leave
        // 984, or 246 vertices of 4 bytes. The size check above keeps the subtraction from
        // wrapping around.
        frame.Vertices.resize((frameSize - MD2FrameHeaderSize) / MD2VertexSize);
        // Each frame is sought from the start of the block, so spare bytes at the end of one frame
        // do not shift the next. A frame that cannot be reached keeps its full number of zeroed
        // vertices.
        if (!framesPresent || !reader.Seek(framesStart + f * frameSize)) continue;
        for (float& v : frame.Scale)
            v = ReadFloat(reader);
        for (float& v : frame.Translate)
            v = ReadFloat(reader);
        std::span<const uint8_t> name;
        if (reader.Take(frame.Name.size(), name))
            std::memcpy(frame.Name.data(), name.data(), frame.Name.size());
        for (TMD2Vertex& v : frame.Vertices) {
            std::span<const uint8_t> bytes;
            if (!reader.Take(MD2VertexSize, bytes)) break;
            v.V = {bytes[0], bytes[1], bytes[2]};
            v.NormalIndex = bytes[3];
        }
    }

    if (SeekBlock(reader, h.OffsetGLCommands)) {
        int32_t count = 0;
        while (reader.ReadI32LE(count) && count != 0) {
            TMD2GLCommands packet;
            packet.IsFan = count < 0;
            // The sign tells a fan (negative) from a strip and the magnitude is the vertex count.
            // Negating in 64 bits also holds for the lowest 32-bit value.
            const int64_t n = count < 0 ? -static_cast<int64_t>(count) : count;
            // The packet is sized by the data left, not by the announced count: a count of -4 with
            // 30 bytes remaining gives a fan of 30 / 12 = 2 vertices, and reading stops after it.
            const size_t present = std::min<uint64_t>(n, reader.Remaining() / MD2CommandVertexSize);
            packet.Vertices.resize(present);
            for (TMD2GLCommandVertex& v : packet.Vertices) {
                reader.ReadF32LE(v.S);
                reader.ReadF32LE(v.T);
                reader.ReadI32LE(v.VertexIndex);
            }
            m.GLCommands.push_back(std::move(packet));
            if (present < static_cast<uint64_t>(n)) break; // the data ends inside the packet
        }
    }
    // From here on the field holds the number of packets decoded, whatever the file's header said.
    h.NumGLCommands = static_cast<int32_t>(m.GLCommands.size());
    *this = std::move(m);
}

std::vector<TMD2FrameList> BuildMD2Frames(const TMD2Model& Model) {
    if (Model.Frames.size() != MD2FrameCount)
        throw EMD2Error("This does not appear to be a standard Quake2 model!");
    size_t triangleCount = 0;
    // A strip or fan of n vertices makes n - 2 triangles, so 5 vertices make 3. Shorter packets
    // make none and are skipped again when the lists are built.
    for (const TMD2GLCommands& packet : Model.GLCommands)
        if (packet.Vertices.size() >= 3) triangleCount += packet.Vertices.size() - 2;
    // Every triangle is kept 198 times, so a file of GL commands alone could ask for more memory
    // than there is; Quake 2 models have at most 4096 triangles.
    if (triangleCount > MaxMD2Triangles)
        throw EMD2Error("The MD2 GL commands make " + std::to_string(triangleCount) +
                        " triangles, more than a model holds");

    std::vector<TMD2FrameList> frames(MD2FrameCount);
    for (size_t f = 0; f < MD2FrameCount; ++f) {
        const TMD2Frame& frame = Model.Frames[f];
        // Builds one corner for the current frame. The indices are checked for each frame, since
        // the normal index belongs to the frame's own vertex.
        auto corner = [&](const TMD2GLCommandVertex& c) {
            if (c.VertexIndex < 0 || static_cast<size_t>(c.VertexIndex) >= frame.Vertices.size())
                throw EMD2Error("An MD2 GL command names vertex " + std::to_string(c.VertexIndex) +
                                ", but frame " + std::to_string(f) + " has " +
                                std::to_string(frame.Vertices.size()) + " vertices");
            const TMD2Vertex& v = frame.Vertices[static_cast<size_t>(c.VertexIndex)];
            if (v.NormalIndex >= MD2NormalCount)
                throw EMD2Error("MD2 vertex " + std::to_string(c.VertexIndex) + " of frame " +
                                std::to_string(f) + " names normal " +
                                std::to_string(v.NormalIndex) + ", but there are " +
                                std::to_string(MD2NormalCount));
            const auto& n = MD2Normals[v.NormalIndex];
            TMD2DrawVertex d;
            d.S = c.S;
            d.T = c.T;
            d.NX = n[0];
            d.NY = n[1];
            d.NZ = n[2];
            // Positions are stored as bytes and stretched by the frame's scale and offset: a byte
            // of 10 with scale 0.5 and translation -3 gives 2.
            d.X = v.V[0] * frame.Scale[0] + frame.Translate[0];
            d.Y = v.V[1] * frame.Scale[1] + frame.Translate[1];
            d.Z = v.V[2] * frame.Scale[2] + frame.Translate[2];
            return d;
        };
        TMD2FrameList& list = frames[f];
        list.reserve(3 * triangleCount);
        for (const TMD2GLCommands& packet : Model.GLCommands) {
            if (packet.Vertices.size() < 3) continue;
            TMD2DrawVertex a = corner(packet.Vertices[0]), b = corner(packet.Vertices[1]);
            for (size_t k = 2; k < packet.Vertices.size(); ++k) {
                const TMD2DrawVertex c = corner(packet.Vertices[k]);
                list.push_back(a);
                list.push_back(b);
                list.push_back(c);
                // A fan keeps its first corner, so vertices 0 to 4 give 0 1 2, 0 2 3, 0 3 4. A
                // strip moves both older corners along and gives 0 1 2, 1 2 3, 2 3 4.
                if (!packet.IsFan) a = b;
                b = c;
            }
        }
    }
    return frames;
}

void LoadMD2Frames(const std::string& FileName) {
    TMD2Model model;
    model.LoadFromFile(FileName);
    // Reached only when loading raised nothing, and the assignment waits until the whole result is
    // built.
    MD2Frames = BuildMD2Frames(model);
}
