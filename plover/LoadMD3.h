// LoadMD3: Quake 3 player models. Three MD3 files (legs, torso, head) of one folder with their
// skin files and the folder's animation.cfg make a player; each part steps its own animation by
// a clock and is drawn with its vertices and normals blended between the current and the next
// frame, the torso placed on the legs' "tag_torso" and the head on the torso's "tag_head".
// The readers (ParseMD3Model, ParseSkinLine, ParseAnimationConfig) and the animation state
// (SetAnimation, LinkModel, UpdateFrame, BlendMD3Mesh) are pure; the Draw and Load procedures
// need a current rendering context.
#pragma once

#include "base/Errors.h"
#include "formats/MD3Format.h"
#include "plover/LoadMD2.h"
#include "render/OpenGL.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TPNTessellator;

// A file of the player that exists but cannot be opened or read, or that is larger than its
// limit; a model named by the user that is not an MD3 model.
class EMD3Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The limits of a part, twice what Quake 3 itself accepts (frames, tags and surfaces of a part;
// shaders, vertices and triangles of a surface), so that no file can make the viewer draw without
// end. The triangles of all surfaces together are bounded too.
inline constexpr int32_t MaxMD3Frames = 2048;
inline constexpr int32_t MaxMD3Tags = 32;
inline constexpr int32_t MaxMD3Surfaces = 64;
inline constexpr int32_t MaxMD3Shaders = 512;
inline constexpr int32_t MaxMD3Vertices = 8192;
inline constexpr int32_t MaxMD3Triangles = 16384;
inline constexpr int64_t MaxMD3PartTriangles = 65536;
// The largest files read: an MD3 part (players' parts hold well under 1 MB), and
// the text files of a player (skins, animation.cfg), which hold a few dozen short lines.
inline constexpr uint64_t MaxMD3FileSize = uint64_t{16} << 20;
inline constexpr uint64_t MaxPlayerTextSize = uint64_t{1} << 20;

struct TMesh {
    TMD3SurfaceHeader Header;
    std::vector<TMD3Shader> Shaders;
    std::vector<TMD3Triangle> Triangles;
    std::vector<TMD3TexCoord> TexCoords; // one per vertex
    std::vector<TMD3Vertex> Vertices;    // frame after frame, NumVertices each
    GLuint Texture = 0;
    bool HasTexture = false;
};

struct TMD3Model {
    int32_t CurrentFrame = 0, FirstFrame = 0, LastFrame = 0, NextFrame = 0;
    int32_t FPS = 0;
    float Blend = 0; // the fraction of the way from CurrentFrame to NextFrame, 0 to 1
    float LastTime = 0;
    std::string FileName;
    TMD3Header Header;
    std::vector<TMD3Frame> Frames;
    std::vector<TMD3Tag> Tags; // frame by frame, NumTags each
    std::vector<TMesh> Meshes;
    std::vector<TMD3Model*> Links; // one per tag: the model attached there, not owned
};

struct TMD3Animation {
    int32_t FirstFrame = 0, NumFrames = 0, LoopingFrames = 0, FPS = 0;
    bool operator==(const TMD3Animation&) const = default;
};

inline constexpr size_t MD3AnimationRows = 26;
using TMD3Animations = std::array<TMD3Animation, MD3AnimationRows>;

struct Q3Player {
    TMD3Model Lower, Upper, Head;
    TMD3Animations Animations{};
    int32_t LegsAnimation = 0, TorsoAnimation = 0;
    float Time = 0;
};

// The viewer's one player.
extern Q3Player MD3Player;

// Entry [i][j]: (cos b sin a, sin b sin a, cos a), a = i 2pi/255, b = j 2pi/255.
extern std::array<std::array<std::array<float, 3>, 256>, 256> MD3Normals;
void BuildMD3Normals();

// Reads an MD3 file's bytes into model (header, frames, tags, meshes, empty links; FirstFrame 0,
// LastFrame the last frame) and gives true. A wrong ident or version, data the file does not
// hold, a block outside its surface, a triangle naming a vertex the surface lacks or a count
// beyond the limits above give false and leave model as it was.
bool ParseMD3Model(std::span<const uint8_t> bytes, TMD3Model& model);
// ParseMD3Model on the file's bytes; a missing file leaves model unchanged. A file that exists
// but cannot be read (a folder, a pipe without a writer, one larger than MaxMD3FileSize) raises
// EMD3Error naming it.
void LoadMD3Model(TMD3Model& model, const std::string& fileName);
// Raises EMD3Error naming the file when it cannot be opened or read or is not an MD3 model: for
// a player the user named, where silence would leave an empty scene unexplained.
void CheckMD3File(const std::string& fileName);

// A skin line that gives a mesh a texture: the mesh name and the texture's file name (the path
// after its last "/").
struct TSkinLine {
    std::string MeshName;
    std::string TextureFile;
    bool operator==(const TSkinLine&) const = default;
};
std::optional<TSkinLine> ParseSkinLine(std::string_view line);
// The lines of a text file (skin, animation.cfg): ended by CR, LF or CR LF.
std::vector<std::string> SplitTextLines(std::string_view text);
// Loads folder + the texture of every skin line into the meshes the line names. Each texture file
// is loaded once however many lines name it, a line naming no mesh of the model loads nothing,
// and a texture a mesh held before that no mesh holds any more is deleted. A missing skin file
// changes nothing; one that cannot be read raises EMD3Error.
void LoadSkin(TMD3Model& model, const std::string& folder, const std::string& skinFile);

// Reads the rows of animation.cfg lines into animations and adjusts them (legs rows moved down
// to the legs file's numbering, frame counts made last-frame offsets; a first frame moved beyond
// the 32-bit range stops at its end). Raises EConvertError.
void ParseAnimationConfig(const std::vector<std::string>& lines, TMD3Animations& animations);
void LoadAnimationConfig(Q3Player& player, const std::string& fileName);

// Starts row 0 to 5 on both parts, 6 to 12 on the torso, 13 to 24 on the legs. The first and
// last frame are kept inside the part's own frames (when it has any).
void SetAnimation(Q3Player& player, uint32_t row);
void LinkModel(TMD3Model& model, std::string_view tagName, TMD3Model& target);
void UpdateFrame(TMD3Model& model, float time);

// The triangles of a mesh with positions and normals blended between frames F and G by k
// (frames beyond the mesh's own are clamped to its last), texture coordinates (s, 1 - t).
void BlendMD3Mesh(const TMesh& mesh, int32_t F, int32_t G, float k,
                  std::vector<TMD2DrawVertex>& triangles);

// Drawing. With a tessellator and a level above 0 every mesh is drawn as curved PN triangles
// of that level; otherwise as its plain triangles.
void DrawMD3Model(const TMD3Model& model, int32_t frame, int32_t nextFrame, float blend,
                  TPNTessellator* tessellator = nullptr, int level = 0);
void DrawLinkedModel(const TMD3Model& model, TPNTessellator* tessellator = nullptr, int level = 0);
void DrawPlayer(Q3Player& player, float time, TPNTessellator* tessellator = nullptr, int level = 0);

// Loads a player from folder (ending with a path separator) with the skins of skinName. Missing
// files are silent; files that cannot be read raise EMD3Error. Textures of the parts that no
// mesh holds any more afterwards are deleted.
void LoadPlayer(Q3Player& player, const std::string& folder, const std::string& skinName);
