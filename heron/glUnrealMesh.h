// glUnrealMesh: one animated Unreal vertex mesh. The triangle file ("_d.3d"), the animation file
// ("_a.3d") and the sequences of the UnrealScript import script (".uc") are parsed by pure
// functions (bytes or text in, plain data out); TUnrealMesh holds the result, advances the
// current frame and draws the frame shown with the context the caller has made current.
#pragma once

#include "base/Errors.h"
#include "base/Vector3.h"
#include "render/OpenGL.h"

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A file that cannot be opened or that ends before the data its counts announce. The message
// names the file.
class EUnrealMeshError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The 48-byte header of the triangle file; bytes 4-47 are kept as they are.
struct TUnrealHeader {
    uint16_t PolygonCount = 0;
    uint16_t VertexCount = 0;
    std::array<uint8_t, 44> Unused{};
};

// One 16-byte triangle record.
struct TUnrealTriangle {
    std::array<uint16_t, 3> Vertex{};
    uint8_t Type = 0; // above 4: not drawn
    uint8_t Color = 0;
    std::array<std::array<uint8_t, 2>, 3> Tex{}; // (u, v) of each corner, 0..255
    uint8_t TextureNum = 0;
    uint8_t Flags = 0;
};

struct TUnreal_FrameData {
    std::vector<TVector3f> Vertices; // vertex-count positions
    std::vector<TVector3f> Normals;  // filled for the frame when it is drawn
};

struct TUnrealSequence {
    uint16_t StartFrame = 0;
    uint16_t NumFrames = 0;
    float Rate = 30; // frames per second
};

// Contents of the triangle file.
struct TUnrealGeometry {
    TUnrealHeader Header;
    std::vector<TUnrealTriangle> Triangles;
};

// Contents of the animation file.
struct TUnrealAnimation {
    uint16_t FrameCount = 0;
    uint16_t FrameSize = 0; // read and not used
    std::vector<TUnreal_FrameData> Frames;
};

// The sequences of a script, with their names in the same order.
struct TUnrealSequences {
    std::vector<TUnrealSequence> Sequences;
    std::vector<std::string> Names;
};

inline constexpr float DefaultSequenceRate = 30;

// Parsers of the three files. A file shorter than its counts raises EUnrealMeshError.
TUnrealGeometry ParseUnrealDataFile(std::span<const uint8_t> bytes);
TUnrealAnimation ParseUnrealAnimFile(std::span<const uint8_t> bytes, uint16_t vertexCount);
// Every line containing "MESH SEQUENCE" declares one sequence. A bad line raises EConvertError
// or the ExtractStr error.
TUnrealSequences ParseUnrealScript(std::string_view text);
// The single sequence "all" over every frame, used when a model has no script.
TUnrealSequences FallbackUnrealSequences(uint16_t frameCount);

// x from bits 3-10, y from bits 14-21, z from bits 24-31; values above 128 less 256.
TVector3f UnpackUnrealVertex(uint32_t packed);

// The text after the first Key up to the first Terminator after its first character.
// Empty when Key does not occur; Key at the very end raises
// "ExtractStr->Could not extract string!".
std::string ExtractStr(std::string_view text, std::string_view key, char terminator);
// "7.5" -> 7.5 whatever the user's locale; not a finite number raises EConvertError.
float DotStrToFloat(std::string_view text);
// A decimal integer 0..65535 ("STARTFRAME=", "NUMFRAMES="); anything else raises EConvertError,
// which says whether the text is no whole number or one out of range.
uint16_t StrToWord(std::string_view text);

// The whole model as read from its three files, before it replaces a mesh's contents.
struct TUnrealMeshData {
    TUnrealGeometry Geometry;
    TUnrealAnimation Animation;
    TUnrealSequences Sequences;
};

// Reads and parses the three files (no OpenGL). A missing script gives the sequence "all".
// Errors name the file. Of the triangle and animation files only the bytes their counts announce
// are read; a script larger than TextFileLimit (base/FileBytes.h) is refused.
TUnrealMeshData ReadUnrealMeshFiles(const std::string& dataFile, const std::string& animFile,
                                    const std::string& scriptFile);

class TUnrealMesh {
  public:
    TUnrealHeader Header;
    std::vector<TUnrealTriangle> Triangles;
    std::vector<TUnreal_FrameData> Frames;
    std::vector<TUnrealSequence> Sequences;
    std::vector<std::string> SequenceNames;
    uint16_t FrameCount = 0;
    uint16_t FrameSize = 0;
    float CurrentFrame = 0;
    int CurrentSequence = 0;
    GLuint Texture = 0;

    // Reads the model and loads its skin (needs a current context). When reading fails the
    // mesh keeps everything it had; a skin that fails to load keeps the previous texture.
    void LoadFromFiles(const std::string& dataFile, const std::string& animFile,
                       const std::string& scriptFile, const std::string& textureFile);
    // Replaces geometry, frames and sequences; CurrentFrame and CurrentSequence return to 0.
    void Assign(TUnrealMeshData data);

    // Draws the frame shown: triangles of type 4 or less whose corners all exist.
    void Draw();
    // Moves CurrentFrame by Time ticks at the current sequence's rate, wrapping to its start.
    void Advance(float time);
    // Smooth normals of the frame shown, summed per triangle corner.
    void ComputeFrameNormals();
    // CurrentFrame rounded half to even, kept inside the frames read; -1 without frames.
    int FrameShown() const;
    // True when all three corners of the triangle are vertices of the mesh.
    bool TriangleValid(const TUnrealTriangle& t) const;
};
