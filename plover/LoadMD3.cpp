/*
 * Reads the three MD3 parts of a player with their skins and animation table, and draws them as
 * one figure. LoadPlayer runs the loading in a fixed order: ParseMD3Model fills each part,
 * LoadSkin gives its meshes textures, ParseAnimationConfig fills the table from which SetAnimation
 * sets frame ranges, and LinkModel hangs torso and head on their tags. DrawPlayer then steps each
 * part's clock with UpdateFrame and walks the links from the legs upwards, blending one mesh at a
 * time into a shared buffer. MD3Normals is all zero until BuildMD3Normals has run, so that call
 * has to come before the first blend.
 */
#include "plover/LoadMD3.h"

#include "base/FileBytes.h"
#include "base/Text.h"
#include "plover/PNTriangles.h"
#include "render/ByteReader.h"
#include "render/Textures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>

Q3Player MD3Player;
std::array<std::array<std::array<float, 3>, 256>, 256> MD3Normals;

namespace {

// A fixed-size name field up to its NUL byte.
template <size_t N> std::string_view NameOf(const std::array<char, N>& name) {
    // A field without a NUL gives all N characters. The view points into the array, so it must not
    // outlive the header or tag it came from.
    return {name.data(),
            static_cast<size_t>(std::find(name.begin(), name.end(), '\0') - name.begin())};
}

// Copies all N bytes, including whatever follows a NUL; NameOf cuts the name later.
template <size_t N> bool ReadChars(TByteReader& reader, std::array<char, N>& out) {
    std::span<const uint8_t> bytes;
    if (!reader.Take(N, bytes)) return false;
    std::memcpy(out.data(), bytes.data(), N);
    return true;
}

// A failure part way leaves the earlier elements overwritten. The callers read into local data
// that is dropped on failure, so no model sees half a record.
template <size_t N> bool ReadFloats(TByteReader& reader, std::array<float, N>& out) {
    for (float& f : out)
        if (!reader.ReadF32LE(f)) return false;
    return true;
}

// The array lists where the values go in the order they stand in the file, so reordering it
// changes which field receives which value.
template <size_t N> bool ReadInts(TByteReader& reader, const std::array<int32_t*, N>& fields) {
    for (int32_t* f : fields)
        if (!reader.ReadI32LE(*f)) return false;
    return true;
}

// count records of size bytes fit in what the reader has left.
bool Fits(const TByteReader& reader, int64_t count, size_t size) {
    // Divides rather than multiplies, so a huge count cannot overflow: with 100 bytes left and
    // records of 12, 100 / 12 is 8, so 8 fit and 9 do not. The sign is tested first because the
    // cast would turn -1 into a very large number.
    return count >= 0 && static_cast<uint64_t>(count) <= reader.Remaining() / size;
}

// Reads the surface whose header begins at start, a position in the whole file; the offsets in the
// header count from start. On failure the reader's limit may stay narrowed, which does not matter
// because ParseMD3Model then gives up on the file.
bool ReadSurface(TByteReader& reader, size_t start, TMesh& mesh) {
    TMD3SurfaceHeader& h = mesh.Header;
    if (!reader.Seek(start) || !ReadChars(reader, h.Ident) || !ReadChars(reader, h.Name) ||
        !ReadInts(reader, MD3SurfaceHeaderFields(h)))
        return false;
    // Every block lies inside the surface, which lies inside the file.
    if (h.OffsetEnd < static_cast<int32_t>(MD3SurfaceHeaderSize) ||
        start + static_cast<size_t>(h.OffsetEnd) > reader.Size())
        return false;
    // From here the Fits tests measure against the end of this surface, so a block cannot run on
    // into the next one.
    reader.SetLimit(start + static_cast<size_t>(h.OffsetEnd));
    // A negative offset is refused before the addition, since it would otherwise land in front of
    // the surface.
    auto seek = [&](int32_t offset) { return offset >= 0 && reader.Seek(start + offset); };

    // Only the upper bounds are tested here; negative counts are caught by Fits or by the explicit
    // tests further down, each before the count sizes a vector.
    if (h.NumShaders > MaxMD3Shaders || h.NumVertices > MaxMD3Vertices ||
        h.NumTriangles > MaxMD3Triangles || h.NumFrames > MaxMD3Frames)
        return false;
    // The shader records are taken from where the header ended, without a seek.
    if (!Fits(reader, h.NumShaders, MD3ShaderSize)) return false;
    mesh.Shaders.resize(static_cast<size_t>(h.NumShaders));
    for (TMD3Shader& shader : mesh.Shaders)
        if (!ReadChars(reader, shader.Name) || !reader.ReadI32LE(shader.Index)) return false;

    // NumVertices is needed now because each triangle corner is checked against it: with 3
    // vertices the corners 0, 1 and 2 pass and 3 fails the file. BlendMD3Mesh indexes texture
    // coordinates and vertices with these numbers.
    if (!seek(h.OffsetTriangles) || !Fits(reader, h.NumTriangles, MD3TriangleSize) ||
        h.NumVertices < 0)
        return false;
    mesh.Triangles.resize(static_cast<size_t>(h.NumTriangles));
    for (TMD3Triangle& t : mesh.Triangles)
        for (int32_t& v : t.Vertex)
            if (!reader.ReadI32LE(v) || v < 0 || v >= h.NumVertices) return false;

    // Texture coordinates are stored once for the surface, not once per frame, so they are sized
    // by NumVertices alone.
    if (!seek(h.OffsetTexCoords) || !Fits(reader, h.NumVertices, MD3TexCoordSize)) return false;
    mesh.TexCoords.resize(static_cast<size_t>(h.NumVertices));
    for (TMD3TexCoord& tc : mesh.TexCoords)
        if (!reader.ReadF32LE(tc.S) || !reader.ReadF32LE(tc.T)) return false;

    // The product is formed in 64 bits before it is compared. At the limits it is 8192 * 2048 =
    // 16777216 records. Zero frames are accepted and leave Vertices empty, which BlendMD3Mesh
    // answers with no triangles.
    if (!seek(h.OffsetVertices) || h.NumFrames < 0 ||
        !Fits(reader, static_cast<int64_t>(h.NumVertices) * h.NumFrames, MD3VertexSize))
        return false;
    mesh.Vertices.resize(static_cast<size_t>(h.NumVertices) * static_cast<size_t>(h.NumFrames));
    for (TMD3Vertex& v : mesh.Vertices) {
        uint16_t raw;
        for (int16_t& c : v.V) {
            if (!reader.ReadU16LE(raw)) return false;
            // The same 16 bits read as signed: 0xFFC0 arrives as 65472 and becomes -64, which is
            // -1.0 once BlendMD3Mesh divides by 64.
            c = static_cast<int16_t>(raw);
        }
        if (!reader.ReadU8(v.Normal[0]) || !reader.ReadU8(v.Normal[1])) return false;
    }
    // The next surface starts where this one ends, so the limit must be back at the end of the
    // file before the next seek.
    reader.SetLimit(reader.Size());
    return true;
}

// The bytes of one of the player's files, none when the file does not exist. One that exists but
// cannot be opened or read, or holds more than limit bytes, raises EMD3Error naming it.
std::optional<std::vector<uint8_t>> ReadPlayerFile(const std::string& fileName, uint64_t limit) {
    // Existence is asked only after opening has failed, so an ordinary load costs no extra lookup.
    // The error code form of exists does not throw and answers false when it cannot tell, so such
    // a name counts as missing.
    TFileBytes file = ReadFileBytes(fileName, limit, TOverLimit::Fail, TNothingRead::CannotRead);
    if (file.Ok()) return std::move(file.Bytes);
    std::error_code error;
    if (file.Result == TFileRead::CannotOpen && !std::filesystem::exists(fileName, error))
        return std::nullopt;
    throw EMD3Error(file.Message(fileName));
}

// The lines of one of the player's text files; none when it does not exist.
std::optional<std::vector<std::string>> ReadPlayerText(const std::string& fileName) {
    const std::optional<std::vector<uint8_t>> bytes = ReadPlayerFile(fileName, MaxPlayerTextSize);
    if (!bytes) return std::nullopt;
    // The lines are copies, so they stay valid after bytes is destroyed.
    return SplitTextLines(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

// A 32-bit value, or the end of the 32-bit range it lies beyond.
int32_t Saturated(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Accepts a number only when it fills the whole text apart from the blanks around it. " +15" gives
// 15, while an empty text, "15x" and 3000000000 raise EConvertError. The plus sign is removed by
// hand because from_chars does not accept one.
int32_t StrToInt(std::string_view text) {
    std::string_view digits = TrimBlanks(text);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw EConvertError(NotAnIntegerMessage(text));
    return value;
}

// A frame index kept inside 0 .. count - 1 (count > 0).
int32_t ClampFrame(int32_t frame, size_t count) {
    // With 10 frames, 12 becomes 9 and -1 becomes 0. A count of 0 would give std::clamp an upper
    // bound below its lower one, which is undefined, so callers rule it out first.
    return std::clamp<int32_t>(frame, 0, static_cast<int32_t>(count) - 1);
}

} // namespace

// Tabulates the direction for each pair of angle bytes, so that blending needs no sine or cosine
// per vertex. Byte 255 is a full turn and meets byte 0 again; byte 64 is about a quarter turn, so
// entry [64][0] is close to (1, 0, 0) and [0][j] is (0, 0, 1).
void BuildMD3Normals() {
    constexpr double Step = 2 * 3.14159265358979323846 / 255;
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j) {
            const double a = i * Step, b = j * Step;
            MD3Normals[i][j] = {static_cast<float>(std::cos(b) * std::sin(a)),
                                static_cast<float>(std::sin(b) * std::sin(a)),
                                static_cast<float>(std::cos(a))};
        }
}

// Works on local copies and moves them into model only when everything has been read, which is how
// a bad file leaves the old part intact. Frames, tags and surfaces are read one after another from
// the end of the header.
bool ParseMD3Model(std::span<const uint8_t> bytes, TMD3Model& model) {
    TByteReader reader(bytes);
    TMD3Header h;
    // The ident is compared in upper case, so its letters may have either case; the version must
    // match exactly.
    if (!ReadChars(reader, h.Ident) || UpperCase(std::string_view(h.Ident.data(), 4)) != MD3Ident ||
        !reader.ReadI32LE(h.Version) || h.Version != MD3Version || !ReadChars(reader, h.Name) ||
        !ReadInts(reader, MD3HeaderFields(h)))
        return false;
    if (h.NumFrames > MaxMD3Frames || h.NumTags > MaxMD3Tags || h.NumSurfaces > MaxMD3Surfaces)
        return false;

    std::vector<TMD3Frame> frames;
    // Tested before the resize, so a small file with a large count cannot cause a large
    // allocation.
    if (!Fits(reader, h.NumFrames, MD3FrameSize)) return false;
    frames.resize(static_cast<size_t>(h.NumFrames));
    for (TMD3Frame& f : frames)
        if (!ReadFloats(reader, f.Min) || !ReadFloats(reader, f.Max) ||
            !ReadFloats(reader, f.Origin) || !reader.ReadF32LE(f.Radius) ||
            !ReadChars(reader, f.Name))
            return false;

    // Every tag has a record in each frame; one frame's records at least must fit in the file,
    // also when there are no frames, since the links are sized by the tags.
    std::vector<TMD3Tag> tags;
    if (!Fits(reader, h.NumTags, MD3TagSize) ||
        !Fits(reader, static_cast<int64_t>(h.NumFrames) * h.NumTags, MD3TagSize))
        return false;
    // Tag t of frame f lies at f * NumTags + t. DrawLinked relies on this layout, and LinkModel on
    // the first NumTags entries being those of frame 0.
    tags.resize(static_cast<size_t>(h.NumFrames) * static_cast<size_t>(h.NumTags));
    for (TMD3Tag& t : tags) {
        if (!ReadChars(reader, t.Name) || !ReadFloats(reader, t.Origin)) return false;
        for (auto& axis : t.Axis)
            if (!ReadFloats(reader, axis)) return false;
    }

    // Each surface holds at least its header, so the count is bounded by the file.
    if (!Fits(reader, h.NumSurfaces, MD3SurfaceHeaderSize)) return false;
    std::vector<TMesh> meshes(static_cast<size_t>(h.NumSurfaces));
    // The first surface begins where the tags ended, and each later one OffsetEnd bytes after the
    // one before. ReadSurface refuses an OffsetEnd smaller than the header, so start moves forward
    // each time.
    size_t start = reader.Position();
    int64_t triangles = 0;
    for (TMesh& mesh : meshes) {
        if (!ReadSurface(reader, start, mesh)) return false;
        start += static_cast<size_t>(mesh.Header.OffsetEnd);
        triangles += mesh.Header.NumTriangles;
        // The limits per surface alone would allow 64 * 16384 = 1048576 triangles, so the running
        // sum is held to 65536 and reading stops at the surface that passes it.
        if (triangles > MaxMD3PartTriangles) return false;
    }

    // No failure return follows this point. CurrentFrame, NextFrame, FPS and LastTime are not
    // touched; LoadPlayer and SetAnimation deal with those.
    model.Header = h;
    model.Frames = std::move(frames);
    model.Tags = std::move(tags);
    model.Meshes = std::move(meshes);
    // The old attachments are dropped with the old tags, so LinkModel has to be called again after
    // each successful parse.
    model.Links.assign(static_cast<size_t>(h.NumTags), nullptr);
    model.FirstFrame = 0;
    model.LastFrame = h.NumFrames - 1;
    return true;
}

// A file that exists but does not parse is passed over in silence like a missing one, and FileName
// then still names the file the model came from.
void LoadMD3Model(TMD3Model& model, const std::string& fileName) {
    const std::optional<std::vector<uint8_t>> bytes = ReadPlayerFile(fileName, MaxMD3FileSize);
    if (bytes && ParseMD3Model(*bytes, model)) model.FileName = fileName;
}

// Parses into a model that is thrown away, so the check changes no player. Unlike LoadMD3Model it
// also raises for a missing file.
void CheckMD3File(const std::string& fileName) {
    const TFileBytes file =
        ReadFileBytes(fileName, MaxMD3FileSize, TOverLimit::Fail, TNothingRead::CannotRead);
    if (!file.Ok()) throw EMD3Error(file.Message(fileName));
    TMD3Model model;
    if (!ParseMD3Model(file.Bytes, model))
        throw EMD3Error("Not a valid MD3 file: \"" + fileName + "\".");
}

// "h_head,models/x/face.tga" gives the mesh "h_head" and the texture "face.tga". Lines without a
// comma, with fewer than two characters after it, without a slash or without a .jpg or .tga name
// give nothing, and so do "tag_" lines, which name attachment points rather than meshes.
std::optional<TSkinLine> ParseSkinLine(std::string_view line) {
    if (line.size() < 2) return std::nullopt;
    const size_t comma = line.find(',');
    if (comma == std::string_view::npos || line.size() - comma - 1 <= 1) return std::nullopt;
    const std::string_view name = line.substr(0, comma);
    if (name.starts_with("tag_")) return std::nullopt;
    const size_t slash = line.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view texture = line.substr(slash + 1);
    const std::string upper = UpperCase(texture);
    if (upper.find(".JPG") == std::string::npos && upper.find(".TGA") == std::string::npos)
        return std::nullopt;
    return TSkinLine{std::string(name), std::string(texture)};
}

// CR LF counts as one line end, but blank lines are kept: "a\r\n\r\nb" gives "a", "" and "b". A
// line end at the very end of the text adds no empty line.
std::vector<std::string> SplitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

void LoadSkin(TMD3Model& model, const std::string& folder, const std::string& skinFile) {
    const std::optional<std::vector<std::string>> lines = ReadPlayerText(folder + skinFile);
    if (!lines) return;
    // The meshes by upper-case name, and the textures this skin loaded by file (none when the
    // load failed: the meshes then keep what they had, and the file is not tried again).
    std::multimap<std::string, TMesh*> meshes;
    // A multimap, because several meshes may carry the same name and a skin line then applies to
    // all of them.
    for (TMesh& mesh : model.Meshes)
        meshes.emplace(UpperCase(NameOf(mesh.Header.Name)), &mesh);
    std::map<std::string, std::optional<GLuint>> textures;
    std::vector<GLuint> replaced;
    for (const std::string& line : *lines) {
        const std::optional<TSkinLine> skin = ParseSkinLine(line);
        if (!skin) continue;
        const auto [first, last] = meshes.equal_range(UpperCase(skin->MeshName));
        if (first == last) continue;
        // The entry is made empty before loading. A later line with the same file finds it,
        // whether the load succeeded or not, and does not load again.
        auto [texture, fresh] = textures.try_emplace(skin->TextureFile);
        if (fresh) {
            GLuint name = 0;
            if (LoadTextureFile(folder + skin->TextureFile, name, false)) texture->second = name;
        }
        for (auto m = first; m != last; ++m) {
            TMesh& mesh = *m->second;
            // The name given up is only noted here. Another mesh may still hold it, which is known
            // once all lines have been applied.
            if (texture->second && mesh.Texture != *texture->second) {
                if (mesh.HasTexture) replaced.push_back(mesh.Texture);
                mesh.Texture = *texture->second;
            }
            // Set after a failed load too. A mesh that had no texture then binds name 0 when
            // drawn, instead of taking over the one bound for the mesh before it.
            mesh.HasTexture = true;
        }
    }
    // A texture given up by every mesh is deleted; so is one this skin loaded for nothing.
    for (const auto& [file, texture] : textures)
        if (texture) replaced.push_back(*texture);
    // Sorted and made unique so that a name noted by several meshes is tested and deleted once.
    std::sort(replaced.begin(), replaced.end());
    replaced.erase(std::unique(replaced.begin(), replaced.end()), replaced.end());
    for (const GLuint texture : replaced) {
        const bool held = std::any_of(model.Meshes.begin(), model.Meshes.end(),
                                      [&](const TMesh& mesh) { return mesh.Texture == texture; });
        if (!held && texture != 0) gl::DeleteTextures(1, &texture);
    }
}

// Takes rows in the order they appear, so the n-th accepted line becomes row n whatever its
// comment says. The adjustments after the loop rely on rows 6 and 13 being the first torso and the
// first legs row.
void ParseAnimationConfig(const std::vector<std::string>& lines, TMD3Animations& animations) {
    size_t row = 0;
    for (const std::string& line : lines) {
        if (line.find("sex") != std::string::npos || line.find("headoffset") != std::string::npos ||
            line.find("footsteps") != std::string::npos || line.empty())
            continue;
        const size_t comment = line.find("//");
        // A row is recognised by the comment that follows its numbers. A line with no comment, or
        // one that starts before position 5, is not taken as a row.
        if (comment == std::string::npos || comment < 5) continue;
        int32_t fields[4];
        size_t pos = 0;
        // The fields end at tabs: "0\t31\t0\t25\t// x" gives 0, 31, 0 and 25. When the tabs run
        // out early, pos is set to the line's end, the next field is empty and StrToInt raises.
        for (int32_t& field : fields) {
            const size_t tab = line.find('\t', pos);
            field = StrToInt(std::string_view(line).substr(
                pos, tab == std::string::npos ? std::string::npos : tab - pos));
            pos = tab == std::string::npos ? line.size() : tab + 1;
        }
        if (row < MD3AnimationRows) animations[row] = {fields[0], fields[1], fields[2], fields[3]};
        ++row;
    }
    // Legs rows are numbered after the torso frames, which the legs file does not hold. If row 6
    // starts at 90 and row 13 at 150, d is 60, so row 13 moves to 90 and a row at 160 to 100. d is
    // taken before the loop because the loop changes row 13 itself.
    const int64_t d = int64_t{animations[13].FirstFrame} - animations[6].FirstFrame;
    for (size_t r = 13; r < MD3AnimationRows; ++r)
        animations[r].FirstFrame = Saturated(animations[r].FirstFrame - d);
    // Turns a count into the distance to the last frame: 31 frames from frame 0 become 30, so
    // SetAnimation finds the last frame by adding. A count of 0 stays 0.
    for (TMD3Animation& a : animations)
        if (a.NumFrames > 0) --a.NumFrames;
}

void LoadAnimationConfig(Q3Player& player, const std::string& fileName) {
    const std::optional<std::vector<std::string>> lines = ReadPlayerText(fileName);
    if (lines) ParseAnimationConfig(*lines, player.Animations);
}

// Copies a table row into the parts it concerns; rows above 24 are ignored. The head is never
// touched here.
void SetAnimation(Q3Player& player, uint32_t row) {
    if (row > 24) return;
    const TMD3Animation& a = player.Animations[row];
    auto start = [&a](TMD3Model& model, bool restart) {
        // Added in 64 bits because both values come from a text file and their sum may pass the
        // 32-bit range. A row of 100 to 109 on a part with 105 frames runs from 100 to 104.
        int64_t first = a.FirstFrame, last = first + a.NumFrames;
        // A row beyond the part's frames runs inside them, as a frame beyond them is drawn.
        if (!model.Frames.empty()) {
            const auto lastOfPart = static_cast<int64_t>(model.Frames.size()) - 1;
            first = std::clamp<int64_t>(first, 0, lastOfPart);
            last = std::clamp<int64_t>(last, 0, lastOfPart);
        }
        model.FPS = a.FPS;
        model.FirstFrame = Saturated(first);
        model.LastFrame = Saturated(last);
        // CurrentFrame is left alone, so the part blends from the pose it has into the first frame
        // of the new row. Without restart it goes on from its old NextFrame until UpdateFrame
        // wraps it.
        if (restart) model.NextFrame = model.FirstFrame;
    };
    if (row <= 5) {
        start(player.Lower, false);
        start(player.Upper, false);
        player.LegsAnimation = player.TorsoAnimation = static_cast<int32_t>(row);
    } else if (row <= 12) {
        start(player.Upper, true);
        player.TorsoAnimation = static_cast<int32_t>(row);
    } else {
        start(player.Lower, true);
        player.LegsAnimation = static_cast<int32_t>(row);
    }
}

// Searches the tags of frame 0 only, since the links are indexed by tag and not by frame. The
// first match wins and an unknown name changes nothing. The address of target is stored, so target
// must outlive the link and stay where it is.
void LinkModel(TMD3Model& model, std::string_view tagName, TMD3Model& target) {
    const size_t count = std::min(model.Links.size(), model.Tags.size());
    for (size_t t = 0; t < count; ++t)
        if (NameOf(model.Tags[t].Name) == tagName) {
            model.Links[t] = &target;
            return;
        }
}

// At 10 FPS a step lasts 0.1 s, so 0.05 s after the last step Blend is 0.5. A longer gap still
// moves on by one frame and restarts the interval at time, so a slow display slows the animation
// rather than skipping frames.
void UpdateFrame(TMD3Model& model, float time) {
    const float elapsed = time - model.LastTime;
    if (model.FPS == 0) { // never steps
        model.Blend = 0;
        return;
    }
    if (elapsed <= 1.0f / static_cast<float>(model.FPS)) {
        model.Blend = std::clamp(elapsed * static_cast<float>(model.FPS), 0.0f, 1.0f);
        return;
    }
    // The frame being blended towards becomes the current one before the next is chosen, which
    // keeps the motion continuous. After LastFrame the next is FirstFrame, so the range repeats.
    model.CurrentFrame = model.NextFrame;
    model.NextFrame = model.NextFrame < model.LastFrame ? model.NextFrame + 1 : model.FirstFrame;
    model.LastTime = time;
    model.Blend = 0;
}

void BlendMD3Mesh(const TMesh& mesh, int32_t F, int32_t G, float k,
                  std::vector<TMD2DrawVertex>& triangles) {
    triangles.clear();
    const auto n = static_cast<size_t>(std::max(mesh.Header.NumVertices, 0));
    if (n == 0 || mesh.Vertices.size() < n || mesh.TexCoords.size() < n) return;
    // Counted from the vertices held rather than taken from the header. The test above guarantees
    // at least one frame, as ClampFrame needs.
    const size_t frames = mesh.Vertices.size() / n;
    const TMD3Vertex* current = &mesh.Vertices[static_cast<size_t>(ClampFrame(F, frames)) * n];
    const TMD3Vertex* next = &mesh.Vertices[static_cast<size_t>(ClampFrame(G, frames)) * n];
    for (const TMD3Triangle& tri : mesh.Triangles)
        for (const int32_t e : tri.Vertex) {
            if (e < 0 || static_cast<size_t>(e) >= n) continue; // checked when read
            const TMD3Vertex& a = current[e];
            const TMD3Vertex& b = next[e];
            const auto& na = MD3Normals[a.Normal[0]][a.Normal[1]];
            const auto& nb = MD3Normals[b.Normal[0]][b.Normal[1]];
            TMD2DrawVertex d;
            d.S = mesh.TexCoords[static_cast<size_t>(e)].S;
            d.T = 1 - mesh.TexCoords[static_cast<size_t>(e)].T;
            // A straight blend between two unit vectors is shorter than 1 in between and is not
            // scaled back here; the form enables GL_NORMALIZE, which does so for lighting.
            d.NX = na[0] + k * (nb[0] - na[0]);
            d.NY = na[1] + k * (nb[1] - na[1]);
            d.NZ = na[2] + k * (nb[2] - na[2]);
            // Positions are stored in 64ths of a unit. With 640 now, 704 next and k = 0.25 the
            // result is 10 + 0.25 * (11 - 10) = 10.25.
            const float ax = a.V[0] / 64.0f, ay = a.V[1] / 64.0f, az = a.V[2] / 64.0f;
            d.X = ax + k * (b.V[0] / 64.0f - ax);
            d.Y = ay + k * (b.V[1] / 64.0f - ay);
            d.Z = az + k * (b.V[2] / 64.0f - az);
            triangles.push_back(d);
        }
}

namespace {
// The blended triangles of the mesh being drawn, kept between frames.
std::vector<TMD2DrawVertex> BlendBuffer;

// Draws a part, then each linked part in the space of its tag. A player goes no deeper than 2; the
// depth test ends the recursion if links ever form a ring.
void DrawLinked(const TMD3Model& model, TPNTessellator* tessellator, int level, int depth) {
    DrawMD3Model(model, model.CurrentFrame, model.NextFrame, model.Blend, tessellator, level);
    const size_t tagCount = model.Links.size();
    if (tagCount == 0 || model.Tags.size() < tagCount || depth > 8) return;
    // The tags are taken from the current frame without blending, so a linked part moves to its
    // new place when the frame steps. The test above ensures at least one full frame of tags.
    const size_t frame =
        static_cast<size_t>(ClampFrame(model.CurrentFrame, model.Tags.size() / tagCount));
    for (size_t t = 0; t < tagCount; ++t) {
        if (!model.Links[t]) continue;
        const TMD3Tag& tag = model.Tags[frame * tagCount + t];
        // OpenGL takes matrices column by column: the three axes are the first three columns and
        // the origin is the translation. Pushing and popping around it lets each tag start from
        // the parent's own matrix.
        const GLfloat m[16] = {tag.Axis[0][0], tag.Axis[0][1], tag.Axis[0][2], 0,
                               tag.Axis[1][0], tag.Axis[1][1], tag.Axis[1][2], 0,
                               tag.Axis[2][0], tag.Axis[2][1], tag.Axis[2][2], 0,
                               tag.Origin[0],  tag.Origin[1],  tag.Origin[2],  1};
        gl::PushMatrix();
        gl::MultMatrixf(m);
        DrawLinked(*model.Links[t], tessellator, level, depth + 1);
        gl::PopMatrix();
    }
}
} // namespace

void DrawMD3Model(const TMD3Model& model, int32_t frame, int32_t nextFrame, float blend,
                  TPNTessellator* tessellator, int level) {
    // A mesh without a texture is drawn with whatever is bound already. BlendBuffer is refilled
    // for each mesh, so each has to be drawn before the next is blended.
    for (const TMesh& mesh : model.Meshes) {
        if (mesh.HasTexture) gl::BindTexture(GL_TEXTURE_2D, mesh.Texture);
        BlendMD3Mesh(mesh, frame, nextFrame, blend, BlendBuffer);
        DrawPNTriangles(BlendBuffer, tessellator, level);
    }
}

void DrawLinkedModel(const TMD3Model& model, TPNTessellator* tessellator, int level) {
    DrawLinked(model, tessellator, level, 0);
}

// All parts are stepped to the same time before any is drawn. Torso and head are reached only
// through the links, so they do not appear when the legs lack "tag_torso".
void DrawPlayer(Q3Player& player, float time, TPNTessellator* tessellator, int level) {
    UpdateFrame(player.Lower, time);
    UpdateFrame(player.Upper, time);
    UpdateFrame(player.Head, time);
    DrawLinkedModel(player.Lower, tessellator, level);
}

void LoadPlayer(Q3Player& player, const std::string& folder, const std::string& skinName) {
    player.Time = 0;
    // LastTime goes back to 0 together with the player's clock. Otherwise the elapsed time would
    // be negative, and the parts would stand still until the clock had caught up.
    for (TMD3Model* m : {&player.Lower, &player.Upper, &player.Head}) {
        m->CurrentFrame = 0;
        m->LastTime = 0;
    }
    BuildMD3Normals();
    // Noted before loading, because a successful parse replaces the meshes and with them the only
    // record of their textures.
    std::vector<GLuint> textures;
    for (TMD3Model* m : {&player.Lower, &player.Upper, &player.Head})
        for (const TMesh& mesh : m->Meshes)
            if (mesh.HasTexture) textures.push_back(mesh.Texture);
    LoadMD3Model(player.Lower, folder + "lower.md3");
    LoadMD3Model(player.Upper, folder + "upper.md3");
    LoadMD3Model(player.Head, folder + "head.md3");
    // Skins follow the models because they look up meshes by name. A part whose file was missing
    // keeps its old meshes and may still get textures from the new skin.
    LoadSkin(player.Lower, folder, "lower_" + skinName + ".skin");
    LoadSkin(player.Upper, folder, "upper_" + skinName + ".skin");
    LoadSkin(player.Head, folder, "head_" + skinName + ".skin");
    // The textures of meshes a new part replaced go with them.
    std::sort(textures.begin(), textures.end());
    textures.erase(std::unique(textures.begin(), textures.end()), textures.end());
    for (const GLuint texture : textures) {
        // All three parts are searched, since a texture may go only when none of them uses it.
        bool held = false;
        for (const TMD3Model* m : {&player.Lower, &player.Upper, &player.Head})
            for (const TMesh& mesh : m->Meshes)
                held = held || (mesh.HasTexture && mesh.Texture == texture);
        if (!held && texture != 0) gl::DeleteTextures(1, &texture);
    }
    LoadAnimationConfig(player, folder + "animation.cfg");
    // Parsing set LastFrame to the whole file. The head gets no animation row, so this keeps it at
    // frame 0, while the two calls below give torso (11) and legs (14) their ranges.
    for (TMD3Model* m : {&player.Lower, &player.Upper, &player.Head}) {
        m->FirstFrame = 0;
        m->LastFrame = 0;
    }
    SetAnimation(player, 11);
    SetAnimation(player, 14);
    // Has to follow the loading, which clears the links of each part it replaces.
    LinkModel(player.Lower, "tag_torso", player.Upper);
    LinkModel(player.Upper, "tag_head", player.Head);
}
