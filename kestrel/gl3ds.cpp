/*
 * Reads 3DS bytes into meshes and materials, prepares them and draws them in immediate mode.
 * T3DSReader walks the nested chunks with a stack of chunk ends instead of recursion, and what a
 * chunk means depends on the mesh, material or node read most recently. Broken faces are removed
 * once reading ends. Load3DSData then moves the vertices by their pivots and computes normals,
 * which Draw3DSModel reads together with the material index of each face.
 */
#include "kestrel/gl3ds.h"

#include "base/FileBytes.h"
#include "base/Text.h"
#include "render/ByteReader.h"
#include "render/OpenGL.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Chunk ids of the parts of a 3DS file the model uses.
enum : uint16_t {
    MainChunk = 0x4D4D,
    MeshData = 0x3D3D,
    MaterialEntry = 0xAFFF,
    KeyframerData = 0xB000,
    VersionChunk = 0x0002,
    NamedObject = 0x4000,
    TriangleMesh = 0x4100,
    VertexList = 0x4110,
    FaceList = 0x4120,
    FaceMaterialGroup = 0x4130,
    TexCoordList = 0x4140,
    MaterialName = 0xA000,
    AmbientColor = 0xA010,
    DiffuseColor = 0xA020,
    SpecularColor = 0xA030,
    ColorFloats = 0x0010,
    ColorBytes = 0x0011,
    TextureMap = 0xA200,
    MapFileName = 0xA300,
    MapUScale = 0xA354,
    MapVScale = 0xA356,
    MapUOffset = 0xA358,
    MapVOffset = 0xA35A,
    MapRotation = 0xA35C,
    ObjectNode = 0xB002,
    NodePivot = 0xB013,
};

// A 16-bit id and a 32-bit length; the length counts these 6 bytes too.
constexpr size_t ChunkHeaderSize = 6;
constexpr size_t MeshNameLength = 19;
constexpr size_t MaterialTextLength = 254;

bool ReadVector(TByteReader& in, TVector3f& v) {
    // Checked for all 12 bytes at once, so v is either filled whole or left untouched.
    if (in.Remaining() < 12) return false;
    in.ReadF32LE(v.X);
    in.ReadF32LE(v.Y);
    in.ReadF32LE(v.Z);
    return true;
}

// Bytes up to and including a zero byte (or the limit); keeps the first maxLength.
std::string ReadText(TByteReader& in, size_t maxLength) {
    // Characters past maxLength are read but not kept, so the position still ends up behind the
    // zero: a 25-character name with a limit of 19 keeps 19 and consumes 26 bytes.
    std::string text;
    uint8_t c;
    while (in.ReadU8(c) && c != 0)
        if (text.size() < maxLength) text.push_back(static_cast<char>(c));
    return text;
}

// Holds the state of one pass over the data. NextChunk frames a chunk and sets the read limit,
// Handle stores its contents in Model, and the return value of Handle decides whether the chunk is
// entered or skipped.
class T3DSReader {
  public:
    T3DSReader(std::span<const uint8_t> data, TAll3DSMesh& model) : In(data), Model(model) {}

    void Run() {
        Model = TAll3DSMesh{};
        // Index 0 thereby stays free to mean "no material read yet" in MaterialIndex, and new
        // FaceMaterials entries, which are 0, point to the default.
        Model.Materials.resize(1); // entry 0: the default material
        MaterialsByName.emplace("", 0);
        while (NextChunk()) {
        }
        // Has to wait for the end of the data, since a vertex list may follow the face list that
        // refers to it.
        DropBrokenFaces();
    }

  private:
    TByteReader In;
    TAll3DSMesh& Model;
    std::vector<size_t> Open; // ends of the entered chunks, innermost last
    size_t MeshIndex = 0;     // 0: no named object read yet, else its position + 1
    size_t MaterialIndex = 0; // 0: no material read yet
    // Object nodes met so far; a pivot is matched to its mesh by this number, not by name.
    size_t NodeCount = 0;
    // Set when the version is not 3; what was read before stays in the model.
    bool Stopped = false;
    // Upper-cased material names and the first material of each name: a face group finds its
    // material at once however many there are.
    std::unordered_map<std::string, size_t> MaterialsByName;

    // The position is kept rather than a pointer because adding a mesh may move the vector's
    // elements. The result is therefore good only until the next mesh is added.
    T3DSMesh* Mesh() { return MeshIndex > 0 ? &Model.Meshes[MeshIndex - 1] : nullptr; }
    T3DSMaterial* Material() {
        return MaterialIndex > 0 ? &Model.Materials[MaterialIndex] : nullptr;
    }

    // Reads and handles one chunk header; false at the end of the data.
    bool NextChunk() {
        // A loop, because several nested chunks may end at the same byte: a parent and its last
        // child both ending at 30 are closed together.
        while (!Open.empty() && In.Position() >= Open.back())
            Open.pop_back();
        const size_t parentEnd = Open.empty() ? In.Size() : Open.back();
        // The previous chunk left the limit at its own end; it is widened to the parent before the
        // next header is read.
        In.SetLimit(parentEnd);
        if (In.Position() >= In.Size()) return false;
        const size_t start = In.Position();
        uint16_t id;
        uint32_t length;
        // The lower bound on length also guarantees progress: with a length of 0 the seek to the
        // chunk's end would return to this same header for ever.
        if (!In.ReadU16LE(id) || !In.ReadU32LE(length) || length < ChunkHeaderSize) {
            // No whole header, or a length that cannot frame a chunk: the rest of the parent
            // cannot be read.
            In.Seek(parentEnd);
            // Data behind the parent can still be read, so the walk goes on unless the parent
            // reached the end.
            return parentEnd < In.Size();
        }
        // A chunk reaching past its parent or the data is cut at that point.
        const size_t end = std::min<size_t>(parentEnd, start + length);
        // Keeps the reads of Handle inside this chunk, whatever counts or unterminated texts it
        // holds.
        In.SetLimit(end);
        if (Handle(id))
            Open.push_back(end); // entered: its sub-chunks follow
        else
            In.Seek(end);
        return !Stopped;
    }

    // Handles a chunk whose data starts at In.Position(); true when the chunk is entered.
    bool Handle(uint16_t id) {
        switch (id) {
        // Pure containers: their sub-chunks start right after the header.
        case MainChunk:
        case MeshData:
        case MaterialEntry:
        case KeyframerData:
            return true;
        case VersionChunk: {
            uint32_t version;
            if (In.ReadU32LE(version)) Model.Version = static_cast<int32_t>(version);
            // A chunk too short for a version leaves the field as it was, at first 0, which stops
            // the reading too.
            Stopped = Model.Version != 3; // reading stops
            return false;
        }
        case NamedObject: {
            std::string name = ReadText(In, MeshNameLength);
            // An object chunk that ends with its name holds nothing: it gets no entry (nor
            // becomes current), so that a file of such chunks costs no memory however many
            // it names.
            if (In.Remaining() < ChunkHeaderSize) {
                // Without this, a mesh chunk found later outside any object would overwrite the
                // mesh before this one; with 0, Mesh() gives null and it is skipped.
                MeshIndex = 0;
                return false;
            }
            Model.Meshes.emplace_back();
            MeshIndex = Model.Meshes.size();
            Model.Meshes.back().Name = std::move(name);
            return true;
        }
        case TriangleMesh:
            if (!Mesh()) return false;
            // Counted per chunk, not per object, so the count can exceed the number of meshes;
            // TriangleMeshes limits it.
            ++Model.MeshCount;
            return true;
        case VertexList:
            if (T3DSMesh* mesh = Mesh()) ReadVertices(*mesh);
            return false;
        case FaceList:
            if (!Mesh()) return false;
            ReadFaces(*Mesh());
            // Entered after the faces are read, because the face material groups follow them
            // inside the same chunk.
            return true;
        case FaceMaterialGroup:
            if (T3DSMesh* mesh = Mesh()) ReadFaceMaterials(*mesh);
            return false;
        case TexCoordList:
            if (T3DSMesh* mesh = Mesh()) ReadTexCoords(*mesh);
            return false;
        case MaterialName:
            // The name chunk is what creates a material; colours and maps that come before the
            // first name have no target and are skipped.
            Model.Materials.emplace_back();
            MaterialIndex = Model.Materials.size() - 1;
            ++Model.MaterialCount;
            Model.Materials.back().Name = ReadText(In, MaterialTextLength);
            // Keeps the first material of a name, in agreement with Find3DSMaterial.
            MaterialsByName.try_emplace(UpperCase(Model.Materials.back().Name), MaterialIndex);
            return false;
        case AmbientColor:
        case DiffuseColor:
        case SpecularColor:
            if (T3DSMaterial* m = Material()) {
                // Exactly one of the three flags is set, and it directs the colour chunks inside
                // this one. The flags outlast the chunk: Draw3DSModel chooses between ambient and
                // diffuse by the last setting.
                m->HasColor = true;
                m->AmbientTarget = id == AmbientColor;
                m->DiffuseTarget = id == DiffuseColor;
                m->SpecularTarget = id == SpecularColor;
                return true;
            }
            return false;
        case ColorFloats:
        case ColorBytes:
            // When a colour is given both as floats and as bytes, the later chunk wins.
            if (T3DSMaterial* m = Material()) ReadColor(*m, id == ColorBytes);
            return false;
        case TextureMap:
            if (T3DSMaterial* m = Material()) {
                m->HasTexture = true;
                m->VScale = m->UScale = m->UOffset = m->VOffset = 0;
                return true;
            }
            return false;
        case MapFileName:
            if (T3DSMaterial* m = Material()) m->MapName = ReadText(In, MaterialTextLength);
            return false;
        case MapUScale:
        case MapVScale:
        case MapUOffset:
        case MapVOffset:
        case MapRotation:
            if (T3DSMaterial* m = Material()) {
                // The last branch stands for MapRotation, the one id of the five not tested before
                // it.
                float* field = id == MapUScale    ? &m->UScale
                               : id == MapVScale  ? &m->VScale
                               : id == MapUOffset ? &m->UOffset
                               : id == MapVOffset ? &m->VOffset
                                                  : &m->MapAngle;
                In.ReadF32LE(*field);
            }
            return false;
        case ObjectNode:
            ++NodeCount;
            return true;
        case NodePivot: {
            TVector3f pivot;
            // The third node's pivot goes to Meshes[2]. Nodes beyond the meshes read so far are
            // ignored, so the objects have to come before the node data.
            if (NodeCount > 0 && NodeCount <= Model.Meshes.size() && ReadVector(In, pivot))
                Model.Meshes[NodeCount - 1].Pivot = pivot;
            return false;
        }
        default:
            return false;
        }
    }

    // A count followed by items of itemSize bytes: the count, cut to the items present.
    size_t Count(size_t itemSize) {
        uint16_t n = 0;
        In.ReadU16LE(n);
        // A count of 1000 with 120 bytes left and items of 12 bytes gives 10. The lists are sized
        // by this result, so a false count costs no memory.
        return std::min<size_t>(n, In.Remaining() / itemSize);
    }

    void ReadVertices(T3DSMesh& mesh) {
        const size_t n = Count(12);
        // A second vertex list in the same object replaces the first.
        mesh.Vertices.resize(n);
        for (TVector3f& v : mesh.Vertices)
            ReadVector(In, v);
        mesh.VertexCount = static_cast<int32_t>(n);
    }

    void ReadFaces(T3DSMesh& mesh) {
        const size_t n = Count(8);
        mesh.Indices.resize(3 * n);
        for (size_t f = 0; f < n; ++f) {
            // The flags are read only to step over them to the next face.
            uint16_t a = 0, b = 0, c = 0, flags = 0;
            In.ReadU16LE(a);
            In.ReadU16LE(b);
            In.ReadU16LE(c);
            In.ReadU16LE(flags);
            // Corners 1, 2, 3 are stored as 3, 2, 1; FaceNormal expects this reversed order.
            mesh.Indices[3 * f] = c;
            mesh.Indices[3 * f + 1] = b;
            mesh.Indices[3 * f + 2] = a;
        }
        mesh.IndexCount = static_cast<uint32_t>(3 * n);
    }

    void ReadFaceMaterials(T3DSMesh& mesh) {
        const std::string name = ReadText(In, SIZE_MAX);
        mesh.MaterialNames.push_back(name);
        // New entries are 0, the default material, and those set by earlier groups stay. The face
        // list has to be read by now, since the size comes from its count.
        mesh.FaceMaterials.resize(mesh.IndexCount / 3);
        const auto found = MaterialsByName.find(UpperCase(name));
        // Only materials read before this group can be found; an unknown name gives the default.
        const size_t material = found == MaterialsByName.end() ? 0 : found->second;
        const size_t n = Count(2);
        for (size_t i = 0; i < n; ++i) {
            uint16_t face = 0;
            In.ReadU16LE(face);
            // A face number beyond the list is ignored, and a material index that does not fit in
            // 16 bits leaves the face as it was instead of wrapping round to another material.
            if (face < mesh.FaceMaterials.size() && material <= UINT16_MAX)
                mesh.FaceMaterials[face] = static_cast<uint16_t>(material);
        }
    }

    void ReadTexCoords(T3DSMesh& mesh) {
        const size_t n = Count(8);
        mesh.TexCoords.resize(n);
        for (TTexCoord2f& t : mesh.TexCoords) {
            In.ReadF32LE(t.u);
            In.ReadF32LE(t.v);
        }
    }

    void ReadColor(T3DSMaterial& m, bool bytes) {
        TColor3f color;
        if (bytes) {
            uint8_t r, g, b;
            // An incomplete colour leaves the material's earlier one in place.
            if (!In.ReadU8(r) || !In.ReadU8(g) || !In.ReadU8(b)) return;
            // Divided by 256, so 128 gives 0.5 and 255 gives about 0.996, just short of full
            // intensity.
            color = {r / 256.0f, g / 256.0f, b / 256.0f};
        } else {
            TVector3f v;
            if (!ReadVector(In, v)) return;
            color = {v.X, v.Y, v.Z};
        }
        // Null while no ambient, diffuse or specular chunk has been read for this material; the
        // colour is then dropped.
        TColor3f* target = m.AmbientTarget    ? &m.Ambient
                           : m.DiffuseTarget  ? &m.Diffuse
                           : m.SpecularTarget ? &m.Specular
                                              : nullptr;
        if (target) *target = color;
    }

    // Faces that name a vertex beyond the mesh's vertex list are dropped, with their material;
    // the material list is made one entry per face.
    void DropBrokenFaces() {
        for (T3DSMesh& mesh : Model.Meshes) {
            const size_t faces = mesh.Indices.size() / 3;
            // A face list read after the material groups can have another length, so the two are
            // matched before they are walked in parallel. An empty list stays empty, which drawing
            // takes as material 0 throughout.
            if (!mesh.FaceMaterials.empty()) mesh.FaceMaterials.resize(faces);
            // Faces are packed in place; kept never passes f, so no unread face is overwritten.
            // With face 1 of 0, 1, 2 broken, face 2 moves to place 1 and kept ends at 2.
            size_t kept = 0;
            for (size_t f = 0; f < faces; ++f) {
                const uint16_t* corner = &mesh.Indices[3 * f];
                if (std::any_of(corner, corner + 3, [&](uint16_t i) {
                        return static_cast<int32_t>(i) >= mesh.VertexCount;
                    }))
                    continue;
                std::copy(corner, corner + 3, &mesh.Indices[3 * kept]);
                if (!mesh.FaceMaterials.empty()) mesh.FaceMaterials[kept] = mesh.FaceMaterials[f];
                ++kept;
            }
            mesh.Indices.resize(3 * kept);
            if (!mesh.FaceMaterials.empty()) mesh.FaceMaterials.resize(kept);
            // The normals and the drawing take their range from IndexCount, so it has to follow
            // the shortened list.
            mesh.IndexCount = static_cast<uint32_t>(3 * kept);
        }
    }
};

// The meshes that count as triangle meshes: the first MeshCount entries.
size_t TriangleMeshes(const TAll3DSMesh& model) {
    // A negative count is raised to 0 first, as the cast would turn it into a huge number.
    return std::min(static_cast<size_t>(std::max(model.MeshCount, 0)), model.Meshes.size());
}

} // namespace

void Read3DSChunks(std::span<const uint8_t> data, TAll3DSMesh& model) {
    T3DSReader(data, model).Run();
}

void Center3DSMeshes(TAll3DSMesh& model) {
    for (size_t m = 0; m < TriangleMeshes(model); ++m) {
        T3DSMesh& mesh = model.Meshes[m];
        if (mesh.VertexCount <= 0) continue;
        // The pivot itself is kept, so a second call would move the vertices again.
        for (TVector3f& v : mesh.Vertices) {
            v.X -= mesh.Pivot.X;
            v.Y -= mesh.Pivot.Y;
            v.Z -= mesh.Pivot.Z;
        }
    }
}

void Compute3DSNormals(TAll3DSMesh& model) {
    for (size_t m = 0; m < TriangleMeshes(model); ++m) {
        T3DSMesh& mesh = model.Meshes[m];
        if (mesh.IndexCount == 0) continue;
        const size_t vertices = mesh.Vertices.size();
        // Starts from zero vectors, which remain for vertices that no face uses.
        mesh.Normals.assign(vertices, TVector3f{});
        const size_t indices = std::min<size_t>(mesh.IndexCount, mesh.Indices.size());
        for (size_t i = 0; i + 2 < indices; i += 3) {
            const uint16_t a = mesh.Indices[i], b = mesh.Indices[i + 1], c = mesh.Indices[i + 2];
            // The reader has dropped such faces already; the test covers models filled in or
            // changed elsewhere.
            if (a >= vertices || b >= vertices || c >= vertices) continue;
            const TVector3f n = FaceNormal(mesh.Vertices[a], mesh.Vertices[b], mesh.Vertices[c]);
            // Later faces overwrite earlier ones without averaging, so the order of the faces
            // decides the normal of a shared vertex.
            mesh.Normals[a] = mesh.Normals[b] = mesh.Normals[c] = n;
        }
    }
}

void Load3DSData(std::span<const uint8_t> data, TAll3DSMesh& model) {
    Read3DSChunks(data, model);
    Center3DSMeshes(model);
    Compute3DSNormals(model);
    // A file without a version chunk is read to its end but leaves 0 here and is refused as well.
    if (model.Version != 3) throw std::runtime_error("Wrong 3DS Version");
}

void Load3DSFile(const std::filesystem::path& fileName, TAll3DSMesh& model) {
    const TFileBytes file = ReadFileBytes(fileName.string(), Max3DSFileSize);
    // Tested before the general failure so that callers can tell a file that cannot be opened by
    // its exception type.
    if (file.Result == TFileRead::CannotOpen) throw EFOpenError(file.Message(fileName.string()));
    if (!file.Ok()) throw std::runtime_error(file.Message(fileName.string()));
    Load3DSData(file.Bytes, model);
}

size_t Find3DSMaterial(const TAll3DSMesh& model, const std::string& name) {
    const std::string wanted = UpperCase(name);
    for (size_t i = 0; i < model.Materials.size(); ++i)
        if (UpperCase(model.Materials[i].Name) == wanted) return i;
    // The same value as for a match on entry 0, so a caller cannot tell the two apart.
    return 0;
}

void Draw3DSModel(const TAll3DSMesh& model) {
    // One block for the whole model: a colour set between blocks would end the driver's batch
    // at every face, so the colour goes with each face's first corner instead.
    const T3DSMaterial none;
    // The block is opened at the first face that can be drawn, so a model without one issues no GL
    // calls at all.
    bool begun = false;
    for (size_t m = 0; m < TriangleMeshes(model); ++m) {
        const T3DSMesh& mesh = model.Meshes[m];
        const size_t indices = std::min<size_t>(mesh.IndexCount, mesh.Indices.size());
        for (size_t i = 0; i + 2 < indices; i += 3) {
            const size_t face = i / 3;
            // Faces without an entry use material 0, and an index beyond the material list falls
            // back to it below; with no materials at all the black one stands in.
            const size_t index = face < mesh.FaceMaterials.size() ? mesh.FaceMaterials[face] : 0;
            const T3DSMaterial& material = index < model.Materials.size() ? model.Materials[index]
                                           : model.Materials.empty()      ? none
                                                                          : model.Materials[0];
            const TColor3f& color = material.AmbientTarget ? material.Ambient : material.Diffuse;
            const uint16_t* corner = &mesh.Indices[i];
            // Tested before any GL call for the face, so a broken one never leaves a partial
            // triangle in the block.
            if (std::any_of(corner, corner + 3,
                            [&](uint16_t v) { return v >= mesh.Vertices.size(); }))
                continue;
            if (!begun) gl::Begin(GL_TRIANGLES);
            begun = true;
            gl::Color3f(color.r, color.g, color.b);
            for (int k = 0; k < 3; ++k) {
                // A model whose normals were not computed is still drawn, with zero normals.
                const TVector3f n =
                    corner[k] < mesh.Normals.size() ? mesh.Normals[corner[k]] : TVector3f{};
                const TVector3f& v = mesh.Vertices[corner[k]];
                gl::Normal3f(n.X, n.Y, n.Z);
                // The point (1, 2, 3) is drawn at (1, 3, -2).
                gl::Vertex3f(v.X, v.Z, -v.Y);
            }
        }
    }
    if (begun) gl::End();
}
