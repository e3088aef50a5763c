// The 3D Studio (.3ds) model: a pure reader from the file's bytes into meshes and materials,
// the pivot centring and per-vertex normals applied after reading, and drawing with OpenGL
// immediate-mode calls on the current context (normally inside a display list).
#pragma once

#include "base/Errors.h"
#include "kestrel/glmath.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

struct TTexCoord2f {
    float u = 0, v = 0;
    bool operator==(const TTexCoord2f&) const = default;
};

struct TColor3f {
    float r = 0, g = 0, b = 0;
    bool operator==(const TColor3f&) const = default;
};

// One named object of the file; an object chunk that holds nothing but its name gets none.
struct T3DSMesh {
    std::string Name;                       // at most 19 characters
    std::vector<std::string> MaterialNames; // one per face material group
    int32_t VertexCount = 0;
    uint32_t IndexCount = 0; // three per face
    TVector3f Pivot;
    std::vector<TVector3f> Vertices;
    std::vector<TVector3f> Normals; // one per vertex
    std::vector<TTexCoord2f> TexCoords;
    std::vector<uint16_t> FaceMaterials; // one material index per face
    std::vector<uint16_t> Indices;       // three per face, stored c, b, a
};

struct T3DSMaterial {
    bool HasTexture = false;
    bool HasColor = false;
    // Which colour the following colour chunks fill; after reading, the last colour-type chunk.
    bool AmbientTarget = false, DiffuseTarget = false, SpecularTarget = false;
    std::string Name;    // at most 254 characters
    std::string MapName; // at most 254 characters
    float VScale = 0, UScale = 0, UOffset = 0, VOffset = 0, MapAngle = 0;
    TColor3f Ambient, Diffuse, Specular;
};

struct TAll3DSMesh {
    std::vector<T3DSMesh> Meshes;
    std::vector<T3DSMaterial> Materials; // entry 0: the default (black) material
    int32_t Version = 0;
    int32_t MeshCount = 0;     // triangle-mesh chunks read
    int32_t MaterialCount = 0; // materials read from the file, entry 0 not counted
};

// Reads the chunks of a 3DS file's bytes into model, replacing what it held. Nothing outside
// data is read: a chunk running past its parent or the data is cut there, counts larger than
// the data read what is there, and the faces that name a vertex beyond the vertex list are
// dropped. Never raises.
void Read3DSChunks(std::span<const uint8_t> data, TAll3DSMesh& model);
// Moves every triangle mesh's vertices by minus its pivot.
void Center3DSMeshes(TAll3DSMesh& model);
// Gives every vertex of a triangle mesh the normal of the last face that uses it.
void Compute3DSNormals(TAll3DSMesh& model);
// Read3DSChunks, Center3DSMeshes, Compute3DSNormals; then raises "Wrong 3DS Version" when the
// version is not 3 (the model is filled all the same).
void Load3DSData(std::span<const uint8_t> data, TAll3DSMesh& model);
// Files above this size are refused rather than read into memory.
inline constexpr uint64_t Max3DSFileSize = uint64_t{256} << 20;

// Load3DSData on the file's contents; EFOpenError when the file cannot be opened,
// std::runtime_error ("Cannot read file ...") when it cannot be read (a folder) or is larger than
// Max3DSFileSize.
void Load3DSFile(const std::filesystem::path& fileName, TAll3DSMesh& model);

// The index of the first material whose name equals name without regard to case; 0 when none.
size_t Find3DSMaterial(const TAll3DSMesh& model, const std::string& name);

// Draws every triangle mesh's faces in order, each in the colour of its material, converting the
// file's z-up axes to y-up: (x, y, z) is drawn at (x, z, -y). All faces go into one GL_TRIANGLES
// block, with the colour set inside it before each face's corners, so that a display list of
// the model replays as a few large draws.
void Draw3DSModel(const TAll3DSMesh& model);
