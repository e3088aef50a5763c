// LoadMD2: Quake 2 models. TMD2Model reads a file's bytes through a bounds-checked reader into
// the plain records of the file layout (formats/MD2Format.h); LoadMD2Frames turns every frame of a
// standard 198-frame model into a flat triangle list (texture coordinate, normal, position per
// corner) that the viewer draws with one array call. No OpenGL here.
#pragma once

#include "base/FileBytes.h"
#include "formats/MD2Format.h"

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// A file that is not an MD2 model, that is not a standard 198-frame one, whose data lies outside
// the file or whose indices point outside its data; and a file that cannot be opened.
class EMD2Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One corner of a drawn triangle; drawn as three interleaved client arrays with a stride of one
// record: texture coordinate from S, normal from NX, position from X.
struct TMD2DrawVertex {
    float S = 0, T = 0;
    float NX = 0, NY = 0, NZ = 0;
    float X = 0, Y = 0, Z = 0;
    bool operator==(const TMD2DrawVertex&) const = default;
};
static_assert(sizeof(TMD2DrawVertex) == 8 * sizeof(float));

class TMD2Model {
  public:
    TMD2Model() = default; // Create: a zeroed header and empty arrays
    virtual ~TMD2Model() = default;

    TMD2Header Header;
    std::vector<TMD2Skin> Skins;
    std::vector<TMD2TexCoord> TexCoords;
    std::vector<TMD2Triangle> Triangles;
    std::vector<TMD2Frame> Frames;
    std::vector<TMD2GLCommands> GLCommands;

    // Reads the file's bytes; a file that cannot be opened or read (a folder, a pipe without a
    // writer) or that is larger than MaxMD2FileSize raises EMD2Error naming it.
    void LoadFromFile(const std::string& FileName);
    // Reads a whole model from the bytes of a file. Blocks that lie partly or wholly beyond the
    // end stay zero there and the GL command sequence ends with the data; a wrong ident, a frame
    // size below its 40-byte header and a block larger than any model has (8 MiB) raise EMD2Error.
    // On an error the model keeps what it held.
    void LoadFromStream(std::span<const uint8_t> Stream);

    TMD2Frame GetFrame(size_t Index) const { return Frames.at(Index); }
    TMD2GLCommands GetGLCommands(size_t Index) const { return GLCommands.at(Index); }
};

inline constexpr size_t MD2FrameCount = 198;
// The most triangles the GL commands may make: twice what Quake 2 allows a model.
inline constexpr size_t MaxMD2Triangles = 8192;
inline constexpr size_t MD2AnimationCount = 20;
// The largest MD2 file read. The viewer shows models of 198 frames: at most 4,096 vertices each
// make 3.3 MB, with the other blocks at their limits below 5 MB.
inline constexpr uint64_t MaxMD2FileSize = uint64_t{8} << 20;

struct TMD2Animation {
    int FirstFrame;
    int FrameCount;
};
// The frame ranges of the 20 animations of a standard player model.
extern const std::array<TMD2Animation, MD2AnimationCount> MD2Animations;

using TMD2FrameList = std::vector<TMD2DrawVertex>; // three corners per triangle

// The triangle lists of a model's 198 frames, from its GL commands. Raises EMD2Error with
// "This does not appear to be a standard Quake2 model!" for another frame count, and with a
// message naming the index when a GL command names a vertex the frame lacks or a vertex names a
// normal beyond the table.
std::vector<TMD2FrameList> BuildMD2Frames(const TMD2Model& Model);

// The frames of the model loaded last, one triangle list per frame.
extern std::vector<TMD2FrameList> MD2Frames;

// Reads the file and replaces MD2Frames with its frames; on any error MD2Frames is unchanged.
void LoadMD2Frames(const std::string& FileName);
