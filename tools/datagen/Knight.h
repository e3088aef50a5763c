// The knight of plover's demo data: a figure built from tubes (legs, torso, arms, head, sword),
// posed for every frame of its animations and painted on one skin. The MD2 model (PloverMD2.cpp)
// and the MD3 player (PloverMD3.cpp) are written from it. Quake's axes: x forward, y left, z up;
// the feet stand at z = -24. Triangles are wound counter-clockwise seen from outside.
#pragma once

#include "ImageWriters.h"

#include "base/Vector3.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

inline constexpr double Pi = 3.14159265358979323846;

// A rigid frame: origin and three axes; Apply maps local coordinates into the parent's.
struct TFrame {
    TVector3d O, X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
    TVector3d Apply(TVector3d p) const { return O + X * p.X + Y * p.Y + Z * p.Z; }
    TVector3d Turn(TVector3d v) const { return X * v.X + Y * v.Y + Z * v.Z; }
    TFrame Then(const TFrame& inner) const {
        return {Apply(inner.O), Turn(inner.X), Turn(inner.Y), Turn(inner.Z)};
    }
};

// ---- Meshes of tubes (KnightMeshes.cpp) ------------------------------------------------------

// A corner of a triangle or command: a vertex and its texture coordinate (v from the top).
struct TCorner {
    int Vertex;
    double U, V;
};

struct TRegion {
    double U0, V0, U1, V1;
};

// One ring of a tube as posed: centre, the direction across it that side 0 points to, radii.
struct TRing {
    TVector3d Centre;
    double RadiusA, RadiusB;
};

struct TTubeShape {
    int Rings, Sides;
    double StartCap, EndCap; // cap lengths beyond the end rings
};

// The topology of a mesh made of tubes; positions come per frame.
struct TTubeMesh {
    int VertexCount = 0;
    std::vector<std::array<TCorner, 3>> Triangles;
    std::vector<std::pair<bool, std::vector<TCorner>>> Commands; // (fan, corners)
    std::vector<TTubeShape> Shapes;
    std::vector<int> Bases;

    // Adds a tube of shape.Rings rings of shape.Sides vertices and its two caps, textured over
    // the skin region r.
    void AddTube(TTubeShape shape, TRegion r);
    // Positions of tube t's vertices from its rings, side 0 towards reference.
    void PoseTube(size_t t, const std::vector<TRing>& rings, TVector3d reference,
                  std::vector<TVector3d>& positions) const;
    // Smooth normals: the area-weighted face normals summed per vertex.
    std::vector<TVector3d> Normals(const std::vector<TVector3d>& p) const;
};

// ---- The knight's pose (KnightMeshes.cpp) -----------------------------------------------------

struct TPose {
    double Lift = 0;               // raises the body above the ground (jumps)
    double Lean = 0, Tilt = 0;     // torso pitch forward, roll sideways
    double Turn = 0;               // the whole body about z
    double Fall = 0, FallSide = 0; // the whole body tipped about the feet: backwards, sideways
    double Spin = 0;               // the whole body turned over backwards about the waist
    std::array<double, 2> Swing{}, Knee{}, Spread{};       // legs: right 0, left 1
    std::array<double, 2> ArmSwing{}, ArmRaise{}, Elbow{}; // arms
    double Nod = 0, Look = 0;                              // head
    double Breath = 0;
};

// The parts of the knight in their own frames: legs in the body frame, torso and arms in the
// torso frame (origin at the pelvis, z up the spine), head in the head frame (origin at the neck).
struct TPosedKnight {
    std::vector<TVector3d> Lower, Upper, Head, Sword;
    TFrame Torso; // body frame -> torso frame (the tag_torso)
    TFrame Neck;  // torso frame -> head frame (the tag_head)
    TFrame Hand;  // torso frame -> the right hand (the tag_weapon)
    TFrame Body;  // world <- body frame: turning and falling
};

struct TKnightMeshes {
    TTubeMesh Lower, Upper, Head, Sword;
};

TKnightMeshes KnightMeshes();
TPosedKnight PoseKnight(const TKnightMeshes& m, const TPose& p);

// ---- Animations (KnightAnimations.cpp) ------------------------------------------------------

// The pose of an animation at phase t (0 at its first frame, 1 after its last).
using TAnimation = std::function<TPose(double)>;

// sin(2 pi cycles t).
double Wave(double t, double cycles = 1);
TPose Stand(double t);
TPose Run(double t, double stride = 0.7);
TPose Crouch(TPose p);
TPose Attack(double t);
TPose Pain(double t, int kind);
TPose Jump(double t);
TPose Flip(double t);
TPose Salute(double t);
TPose Taunt(double t);
TPose WaveArm(double t);
TPose Point(double t);
TPose Death(double t, int kind);

// The 20 animations of the MD2 model, in the order and with the frame counts of the standard
// table.
struct TRow {
    int Frames;
    TAnimation Pose;
};

std::vector<TRow> MD2Rows();

// ---- Skins (KnightSkin.cpp) -------------------------------------------------------------------

// The skin of both models: size x size pixels, its grain drawn from seed.
TImage KnightSkin(int size, uint32_t seed);

// ---- The models (PloverMD2.cpp, PloverMD3.cpp) ----------------------------------------------

// pknight/tris.md2 and pknight/evil.jpg below dir.
void WriteMD2(const std::filesystem::path& dir);
// players/knight/ below dir: the three parts, their skins, textures and animation.cfg.
void WritePlayer(const std::filesystem::path& dir);
