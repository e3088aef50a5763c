// Demo data of plover: a knight built from tubes (legs, torso, arms, head, sword), posed for every
// frame of its animations, written as the Quake 2 model pknight/tris.md2 with its skin
// pknight/evil.jpg (198 frames, the 20 standard animations, GL commands of strips and fans), and
// as the Quake 3 player players/knight/ (lower.md3, upper.md3, head.md3 linked by tag_torso and
// tag_head, their skins, textures and animation.cfg). Quake's axes: x forward, y left, z up; the
// feet stand at z = -24. Triangles are wound counter-clockwise seen from outside.
#include "Generators.h"
#include "ImageWriters.h"
#include "QuakeModelWriter.h"
#include "Vector3.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

// A rigid frame: origin and three axes; Apply maps local coordinates into the parent's.
struct TFrame {
    TV3 O, X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
    TV3 Apply(TV3 p) const { return O + X * p.X + Y * p.Y + Z * p.Z; }
    TV3 Turn(TV3 v) const { return X * v.X + Y * v.Y + Z * v.Z; }
    TFrame Then(const TFrame& inner) const {
        return {Apply(inner.O), Turn(inner.X), Turn(inner.Y), Turn(inner.Z)};
    }
};

// Rotation about the y axis (pitch: positive turns +z towards +x) and about x (roll: positive
// turns +z towards -y) and z (yaw: positive turns +x towards +y).
TV3 Pitch(TV3 v, double a) {
    return {v.X * std::cos(a) + v.Z * std::sin(a), v.Y, -v.X * std::sin(a) + v.Z * std::cos(a)};
}
TV3 Roll(TV3 v, double a) {
    return {v.X, v.Y * std::cos(a) - v.Z * std::sin(a), v.Y * std::sin(a) + v.Z * std::cos(a)};
}
TV3 Yaw(TV3 v, double a) {
    return {v.X * std::cos(a) - v.Y * std::sin(a), v.X * std::sin(a) + v.Y * std::cos(a), v.Z};
}

// ---- Meshes of tubes ----------------------------------------------------------------------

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
    TV3 Centre;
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

    void AddTube(TTubeShape shape, TRegion r) {
        const int base = VertexCount;
        Shapes.push_back(shape);
        Bases.push_back(base);
        const int R = shape.Rings, S = shape.Sides;
        auto id = [&](int ring, int side) { return base + ring * S + side % S; };
        auto corner = [&](int ring, int side) {
            return TCorner{id(ring, side), r.U0 + (r.U1 - r.U0) * side / S,
                           r.V0 + (r.V1 - r.V0) * (ring + 1.0) / (R + 1)};
        };
        for (int i = 0; i + 1 < R; ++i) {
            std::vector<TCorner> strip;
            for (int k = 0; k <= S; ++k) {
                strip.push_back(corner(i + 1, k));
                strip.push_back(corner(i, k));
            }
            Commands.push_back({false, strip});
            for (int k = 0; k < S; ++k) {
                Triangles.push_back({corner(i, k), corner(i, k + 1), corner(i + 1, k + 1)});
                Triangles.push_back({corner(i, k), corner(i + 1, k + 1), corner(i + 1, k)});
            }
        }
        const int startCap = base + R * S, endCap = startCap + 1;
        const double midU = (r.U0 + r.U1) / 2;
        std::vector<TCorner> fan{{startCap, midU, r.V0}};
        for (int k = S; k >= 0; --k)
            fan.push_back(corner(0, k));
        for (int k = 0; k < S; ++k)
            Triangles.push_back({fan[0], corner(0, k + 1), corner(0, k)});
        Commands.push_back({true, fan});
        fan = {{endCap, midU, r.V1}};
        for (int k = 0; k <= S; ++k)
            fan.push_back(corner(R - 1, k));
        for (int k = 0; k < S; ++k)
            Triangles.push_back({fan[0], corner(R - 1, k), corner(R - 1, k + 1)});
        Commands.push_back({true, fan});
        VertexCount = endCap + 1;
    }

    // Positions of tube t's vertices from its rings, side 0 towards reference.
    void PoseTube(size_t t, const std::vector<TRing>& rings, TV3 reference,
                  std::vector<TV3>& positions) const {
        const TTubeShape& shape = Shapes[t];
        const int base = Bases[t];
        if (static_cast<int>(rings.size()) != shape.Rings) throw std::logic_error("ring count");
        if (positions.size() < static_cast<size_t>(VertexCount))
            positions.resize(static_cast<size_t>(VertexCount));
        const int R = shape.Rings, S = shape.Sides;
        for (int i = 0; i < R; ++i) {
            const TV3 along = Unit(rings[static_cast<size_t>(std::min(i + 1, R - 1))].Centre -
                                   rings[static_cast<size_t>(std::max(i - 1, 0))].Centre);
            const TV3 a = Unit(reference - along * Dot(reference, along));
            const TV3 b = Cross(along, a);
            const TRing& ring = rings[static_cast<size_t>(i)];
            for (int k = 0; k < S; ++k) {
                const double th = 2 * Pi * k / S;
                positions[static_cast<size_t>(base + i * S + k)] =
                    ring.Centre + a * (std::cos(th) * ring.RadiusA) +
                    b * (std::sin(th) * ring.RadiusB);
            }
        }
        const TV3 startDir = Unit(rings[0].Centre - rings[1].Centre);
        const TV3 endDir = Unit(rings[static_cast<size_t>(R - 1)].Centre -
                                rings[static_cast<size_t>(R - 2)].Centre);
        positions[static_cast<size_t>(base + R * S)] = rings[0].Centre + startDir * shape.StartCap;
        positions[static_cast<size_t>(base + R * S + 1)] =
            rings[static_cast<size_t>(R - 1)].Centre + endDir * shape.EndCap;
    }

    // Smooth normals: the area-weighted face normals summed per vertex.
    std::vector<TV3> Normals(const std::vector<TV3>& p) const {
        std::vector<TV3> n(p.size());
        for (const auto& t : Triangles) {
            const TV3 a = p[static_cast<size_t>(t[0].Vertex)],
                      b = p[static_cast<size_t>(t[1].Vertex)],
                      c = p[static_cast<size_t>(t[2].Vertex)];
            const TV3 f = Cross(b - a, c - a);
            for (const TCorner& k : t)
                n[static_cast<size_t>(k.Vertex)] = n[static_cast<size_t>(k.Vertex)] + f;
        }
        for (TV3& v : n)
            v = Unit(v);
        return n;
    }
};

// Rings along a polyline of points with radii following profile(s), s in 0..1.
std::vector<TRing> RingsAlong(const std::vector<TV3>& points, int rings, double ra, double rb,
                              const std::function<double(double)>& profile) {
    std::vector<double> length{0};
    for (size_t i = 1; i < points.size(); ++i)
        length.push_back(length.back() +
                         std::sqrt(Dot(points[i] - points[i - 1], points[i] - points[i - 1])));
    std::vector<TRing> result;
    for (int i = 0; i < rings; ++i) {
        const double s = (i + 0.5) / rings;
        const double at = s * length.back();
        size_t seg = 1;
        while (seg + 1 < points.size() && length[seg] < at)
            ++seg;
        const double span = std::max(length[seg] - length[seg - 1], 1e-9);
        const double f = std::clamp((at - length[seg - 1]) / span, 0.0, 1.0);
        const TV3 c = points[seg - 1] + (points[seg] - points[seg - 1]) * f;
        result.push_back({c, ra * profile(s), rb * profile(s)});
    }
    return result;
}

double Round(double s) {
    return 0.35 + 0.65 * std::pow(std::sin(Pi * s), 0.6);
}
double Limb(double s) {
    return 1.0 - 0.35 * s;
}
double Even(double) {
    return 1.0;
}

// ---- The knight's pose ----------------------------------------------------------------------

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
    std::vector<TV3> Lower, Upper, Head, Sword;
    TFrame Torso; // body frame -> torso frame (the tag_torso)
    TFrame Neck;  // torso frame -> head frame (the tag_head)
    TFrame Hand;  // torso frame -> the right hand (the tag_weapon)
    TFrame Body;  // world <- body frame: turning and falling
};

struct TKnightMeshes {
    TTubeMesh Lower, Upper, Head, Sword;
};

TKnightMeshes KnightMeshes() {
    TKnightMeshes m;
    // Skin regions (u, v from the top of the image).
    m.Lower.AddTube({3, 4, 0.6, 1.5}, {0.0, 0.5, 0.25, 1.0}); // right leg
    m.Lower.AddTube({3, 4, 0.6, 1.5}, {0.25, 0.5, 0.5, 1.0}); // left leg
    m.Lower.AddTube({2, 3, 2.0, 2.0}, {0.0, 0.4, 0.5, 0.5});  // hips
    m.Upper.AddTube({2, 5, 4.0, 4.0}, {0.0, 0.0, 0.5, 0.4});  // torso
    m.Upper.AddTube({3, 3, 1.0, 1.2}, {0.5, 0.0, 0.75, 0.5}); // right arm
    m.Upper.AddTube({3, 3, 1.0, 1.2}, {0.75, 0.0, 1.0, 0.5}); // left arm
    m.Head.AddTube({2, 4, 3.0, 3.5}, {0.5, 0.5, 0.75, 1.0});  // head
    m.Sword.AddTube({2, 3, 0.5, 5.0}, {0.75, 0.5, 1.0, 1.0}); // blade
    return m;
}

TPosedKnight PoseKnight(const TKnightMeshes& m, const TPose& p) {
    TPosedKnight k;
    // Legs from the hips, in the body frame with the pelvis at the origin for now.
    std::array<std::vector<TV3>, 2> legs;
    double lowest = 1e9;
    for (int s = 0; s < 2; ++s) {
        const double side = s == 0 ? -1 : 1;
        const TV3 hip{0, side * 4.5, -1.5};
        const TV3 thigh = Roll(Pitch({0, 0, -1}, -p.Swing[s]), -side * p.Spread[s]);
        const TV3 knee = hip + thigh * 11.5;
        const TV3 shin = Roll(Pitch({0, 0, -1}, -p.Swing[s] + p.Knee[s]), -side * p.Spread[s]);
        const TV3 ankle = knee + shin * 11.0;
        const TV3 toe = ankle + Pitch({1, 0, 0}, -p.Swing[s] + p.Knee[s]) * 4.0 + TV3{0, 0, -1.5};
        legs[s] = {hip, knee, ankle, toe};
        lowest = std::min({lowest, ankle.Z - 1.5, toe.Z - 0.8});
    }
    const TV3 ground{0, 0, -24 - lowest + p.Lift};
    for (int s = 0; s < 2; ++s) {
        const double side = s == 0 ? -1 : 1;
        for (TV3& q : legs[s])
            q = q + ground;
        m.Lower.PoseTube(static_cast<size_t>(s), RingsAlong(legs[s], 3, 4.0, 4.4, Limb),
                         Roll({0, 1, 0}, -side * p.Spread[s]), k.Lower);
    }
    m.Lower.PoseTube(
        2, RingsAlong({ground + TV3{0, -6.5, -1}, ground + TV3{0, 6.5, -1}}, 2, 6.0, 7.0, Round),
        {1, 0, 0}, k.Lower);

    // The torso frame at the pelvis, leaning.
    k.Torso.O = ground;
    k.Torso.Z = Roll(Pitch({0, 0, 1}, p.Lean), p.Tilt);
    k.Torso.X = Unit(Roll(Pitch({1, 0, 0}, p.Lean), p.Tilt));
    k.Torso.Y = Cross(k.Torso.Z, k.Torso.X);
    // Torso and arms in the torso frame.
    const double chest = 1 + 0.04 * p.Breath;
    m.Upper.PoseTube(0,
                     RingsAlong({{0, 0, -1}, {0.5, 0, 10}, {0, 0, 21}}, 2, 8.0 * chest, 11.0,
                                [](double s) { return 0.75 + 0.25 * std::sin(Pi * s) + 0.1 * s; }),
                     {1, 0, 0}, k.Upper);
    std::array<TV3, 2> hands;
    std::array<TV3, 2> forearms;
    for (int s = 0; s < 2; ++s) {
        const double side = s == 0 ? -1 : 1;
        const TV3 shoulder{0, side * 10.5, 18.5};
        const TV3 upper = Roll(Pitch({0, 0, -1}, -p.ArmSwing[s]), -side * p.ArmRaise[s]);
        const TV3 elbow = shoulder + upper * 9.5;
        const TV3 fore =
            Roll(Pitch({0, 0, -1}, -p.ArmSwing[s] - p.Elbow[s]), -side * p.ArmRaise[s]);
        const TV3 hand = elbow + fore * 9.0;
        hands[s] = hand;
        forearms[s] = fore;
        m.Upper.PoseTube(static_cast<size_t>(1 + s),
                         RingsAlong({shoulder, elbow, hand}, 3, 3.6, 3.8, Limb),
                         Roll({0, 1, 0}, -side * p.ArmRaise[s]), k.Upper);
    }
    k.Hand.O = hands[0];
    k.Hand.Z = forearms[0];
    k.Hand.X = Unit(Cross({0, 1, 0}, k.Hand.Z));
    k.Hand.Y = Cross(k.Hand.Z, k.Hand.X);
    // The sword in the right hand, along the forearm.
    const TV3 bladeStart = hands[0] + forearms[0] * 1.0;
    m.Sword.PoseTube(0, RingsAlong({bladeStart, bladeStart + forearms[0] * 17}, 2, 0.6, 1.8, Even),
                     k.Hand.X, k.Sword);

    // The head frame at the neck, nodding and looking aside.
    k.Neck.O = {0, 0, 19.0};
    k.Neck.Z = Pitch({0, 0, 1}, p.Nod);
    k.Neck.X = Unit(Yaw(Pitch({1, 0, 0}, p.Nod), p.Look));
    k.Neck.Y = Cross(k.Neck.Z, k.Neck.X);
    k.Neck.X = Cross(k.Neck.Y, k.Neck.Z);
    m.Head.PoseTube(0, RingsAlong({{0, 0, -0.5}, {0.3, 0, 5}, {0, 0, 10}}, 2, 6.0, 5.6, Round),
                    {1, 0, 0}, k.Head);

    // The whole body turns about z and may tip over about its feet.
    TFrame fall;
    const TV3 feet{0, 0, -24};
    fall.X = Roll(Pitch({1, 0, 0}, -p.Fall), p.FallSide);
    fall.Y = Roll(Pitch({0, 1, 0}, -p.Fall), p.FallSide);
    fall.Z = Roll(Pitch({0, 0, 1}, -p.Fall), p.FallSide);
    fall.O = feet - fall.Turn(feet);
    TFrame turn;
    turn.X = Yaw({1, 0, 0}, p.Turn);
    turn.Y = Yaw({0, 1, 0}, p.Turn);
    TFrame spin;
    const TV3 waist{0, 0, -2};
    spin.X = Pitch({1, 0, 0}, -p.Spin);
    spin.Y = {0, 1, 0};
    spin.Z = Pitch({0, 0, 1}, -p.Spin);
    spin.O = waist - spin.Turn(waist);
    k.Body = turn.Then(fall).Then(spin);
    return k;
}

// The pose of an animation at phase t (0 at its first frame, 1 after its last).
using TAnimation = std::function<TPose(double)>;

double Wave(double t, double cycles = 1) {
    return std::sin(2 * Pi * cycles * t);
}
double Ease(double t) {
    return t * t * (3 - 2 * t);
}

TPose Stand(double t) {
    TPose p;
    p.Breath = Wave(t, 2);
    p.Lift = 0.6 * Wave(t, 2);
    p.ArmSwing = {0.1 + 0.12 * Wave(t, 2), 0.1 - 0.12 * Wave(t, 2)};
    p.ArmRaise = {0.15, 0.15};
    p.Elbow = {0.35 + 0.15 * Wave(t, 2), 0.25 + 0.15 * Wave(t, 2)};
    p.Look = 0.5 * Wave(t);
    p.Tilt = 0.06 * Wave(t);
    p.Knee = {0.05, 0.05};
    return p;
}

TPose Run(double t, double stride = 0.7) {
    TPose p;
    const double w = Wave(t);
    p.Lean = 0.25;
    p.Swing = {stride * w, -stride * w};
    p.Knee = {0.4 + 0.5 * std::max(0.0, -w), 0.4 + 0.5 * std::max(0.0, w)};
    p.ArmSwing = {-0.8 * w, 0.8 * w};
    p.Elbow = {0.9, 0.9};
    p.ArmRaise = {0.1, 0.1};
    p.Lift = 1.5 * std::fabs(Wave(t));
    return p;
}

TPose Crouch(TPose p) {
    for (int s = 0; s < 2; ++s) {
        p.Swing[s] += 0.9;
        p.Knee[s] += 1.7;
    }
    p.Lean += 0.3;
    return p;
}

TPose Attack(double t) {
    TPose p = Stand(0);
    const double raise = t < 0.4 ? Ease(t / 0.4) : 1 - Ease((t - 0.4) / 0.6);
    p.ArmSwing[0] = -0.4 + 3.0 * raise;
    p.Elbow[0] = 0.3 + 0.6 * raise;
    p.Lean = 0.3 * (1 - raise) - 0.1;
    p.Swing = {0.3, -0.2};
    return p;
}

TPose Pain(double t, int kind) {
    TPose p = Stand(0);
    const double h = std::sin(Pi * t);
    if (kind == 0) p.Lean = -0.35 * h, p.ArmRaise = {0.15 + 0.7 * h, 0.15 + 0.7 * h};
    if (kind == 1) p.Tilt = 0.35 * h, p.Nod = 0.4 * h;
    if (kind == 2) p.Lean = 0.5 * h, p.Knee = {0.6 * h, 0.6 * h}, p.Swing = {0.4 * h, 0.4 * h};
    return p;
}

TPose Jump(double t) {
    TPose p = Stand(0);
    const double crouch = t < 0.25 ? std::sin(Pi * 2 * t) : 0;
    p.Swing = {0.5 * crouch, 0.5 * crouch};
    p.Knee = {1.0 * crouch + 0.2, 1.0 * crouch + 0.2};
    p.Lift = t < 0.25 ? 0 : 12 * std::sin(Pi * (t - 0.25) / 0.75);
    p.ArmSwing = {1.5 * (1 - crouch) * std::sin(Pi * t), 1.5 * (1 - crouch) * std::sin(Pi * t)};
    return p;
}

TPose Flip(double t) {
    TPose p = Jump(std::min(t * 1.2, 1.0));
    p.Spin = 2 * Pi * Ease(t); // a full turn over backwards
    p.Lift = 8 * std::sin(Pi * t);
    return p;
}

TPose Salute(double t) {
    TPose p = Stand(0);
    const double up = std::sin(Pi * t);
    p.ArmSwing[0] = 2.2 * up;
    p.Elbow[0] = 0.35 + 1.8 * up;
    p.ArmRaise[0] = 0.15 + 0.45 * up;
    p.Nod = -0.15 * up;
    return p;
}

TPose Taunt(double t) {
    TPose p = Stand(0);
    const double w = Wave(t, 2);
    p.ArmRaise = {1.2 + 0.5 * w, 1.2 - 0.5 * w};
    p.Elbow = {1.2, 1.2};
    p.Tilt = 0.15 * w;
    p.Lift = 0.8 * std::fabs(w);
    p.Look = 0.3 * w;
    return p;
}

TPose WaveArm(double t) {
    TPose p = Stand(0);
    p.ArmRaise[1] = 2.1 + 0.25 * Wave(t, 2);
    p.Elbow[1] = 0.8 + 0.7 * Wave(t, 2);
    p.Look = -0.3;
    return p;
}

TPose Point(double t) {
    TPose p = Stand(0);
    const double up = std::sin(Pi * std::min(t * 1.3, 1.0));
    p.ArmSwing[1] = 1.55 * up;
    p.Elbow[1] = 0.05;
    p.Look = 0.25 * up;
    return p;
}

TPose Death(double t, int kind) {
    TPose p = Stand(0);
    const double f = Ease(t);
    p.Knee = {0.5 * std::sin(Pi * t), 0.5 * std::sin(Pi * t)};
    p.ArmRaise = {0.15 + 1.0 * f, 0.15 + 1.0 * f};
    if (kind == 0) p.Fall = 1.5 * f, p.Nod = -0.3 * f;
    if (kind == 1) p.Fall = -1.45 * f, p.Nod = 0.4 * f, p.ArmSwing = {1.2 * f, 1.2 * f};
    if (kind == 2) p.FallSide = 1.45 * f, p.Turn = 1.5 * f, p.Tilt = 0.3 * f;
    return p;
}

// The 20 animations of the MD2 model, in the order and with the frame counts of the standard
// table.
struct TRow {
    int Frames;
    TAnimation Pose;
};

std::vector<TRow> MD2Rows() {
    return {
        {40, Stand},
        {6, [](double t) { return Run(t); }},
        {8, Attack},
        {4, [](double t) { return Pain(t, 0); }},
        {4, [](double t) { return Pain(t, 1); }},
        {4, [](double t) { return Pain(t, 2); }},
        {6, Jump},
        {12, Flip},
        {11, Salute},
        {17, Taunt},
        {11, WaveArm},
        {12, Point},
        {19, [](double t) { return Crouch(Stand(t)); }},
        {6, [](double t) { return Crouch(Run(t, 0.35)); }},
        {9, [](double t) { return Crouch(Attack(t)); }},
        {4, [](double t) { return Crouch(Pain(t, 0)); }},
        {5, [](double t) { return Crouch(Death(t, 2)); }},
        {6, [](double t) { return Death(t, 0); }},
        {6, [](double t) { return Death(t, 1); }},
        {8, [](double t) { return Death(t, 2); }},
    };
}

// ---- Skins ------------------------------------------------------------------------------------

struct TPainter {
    TImage Image;
    std::mt19937 Random;
    TPainter(int size, uint32_t seed) : Random(seed) {
        Image = {size, size, 3, std::vector<uint8_t>(static_cast<size_t>(size * size * 3))};
    }
    void Fill(TRegion r, const std::function<std::array<double, 3>(double, double)>& colour) {
        std::uniform_real_distribution<double> grain(-12, 12);
        const int n = Image.Width;
        for (int y = static_cast<int>(r.V0 * n); y < static_cast<int>(r.V1 * n); ++y)
            for (int x = static_cast<int>(r.U0 * n); x < static_cast<int>(r.U1 * n); ++x) {
                const double u = (x + 0.5 - r.U0 * n) / ((r.U1 - r.U0) * n);
                const double v = (y + 0.5 - r.V0 * n) / ((r.V1 - r.V0) * n);
                const auto c = colour(u, v);
                const double g = grain(Random);
                uint8_t* px = &Image.Pixels[static_cast<size_t>((y * n + x) * 3)];
                for (int i = 0; i < 3; ++i)
                    px[i] =
                        static_cast<uint8_t>(std::clamp(c[static_cast<size_t>(i)] + g, 0.0, 255.0));
            }
    }
};

std::array<double, 3> Steel(double u, double v) {
    const double band = std::fmod(v * 7, 1.0) < 0.12 ? -50 : 0;
    const double shine = 30 * std::cos(2 * Pi * u);
    return {130 + band + shine, 135 + band + shine, 150 + band + shine};
}
std::array<double, 3> Tunic(double u, double v) {
    // A red surcoat with a golden cross on the front (side 0 of the tube is the front).
    const double du = std::min(u, 1 - u);
    const bool cross =
        (du < 0.05 && v > 0.15 && v < 0.85) || (du < 0.18 && std::fabs(v - 0.4) < 0.06);
    if (cross) return {230, 190, 40};
    const double belt = std::fabs(v - 0.9) < 0.05 ? -70 : 0;
    return {170 + belt, 25 + belt / 3, 30 + belt / 3};
}
std::array<double, 3> Helmet(double u, double v) {
    // A steel helm with a dark visor slit on the front.
    const double du = u < 0.5 ? u : 1 - u;
    if (du < 0.2 && std::fabs(v - 0.45) < 0.05) return {20, 20, 25};
    if (du < 0.03 && v < 0.45) return {60, 60, 70};
    return Steel(u, v * 0.3);
}
std::array<double, 3> Blade(double u, double) {
    return {200 + 40 * std::cos(2 * Pi * u), 205 + 40 * std::cos(2 * Pi * u), 215};
}

TImage KnightSkin(int size, uint32_t seed) {
    TPainter p(size, seed);
    p.Fill({0, 0, 1, 1}, [](double, double) { return std::array<double, 3>{90, 90, 95}; });
    p.Fill({0.0, 0.5, 0.5, 1.0}, Steel);
    p.Fill({0.0, 0.4, 0.5, 0.5}, [](double, double) { return std::array<double, 3>{80, 50, 30}; });
    p.Fill({0.0, 0.0, 0.5, 0.4}, Tunic);
    p.Fill({0.5, 0.0, 1.0, 0.5}, Steel);
    p.Fill({0.5, 0.5, 0.75, 1.0}, Helmet);
    p.Fill({0.75, 0.5, 1.0, 1.0}, Blade);
    return p.Image;
}

// ---- The MD2 model ----------------------------------------------------------------------------

uint8_t NearestMD2Normal(TV3 n, const std::vector<TV3>& table) {
    size_t best = 0;
    double bestDot = -2;
    for (size_t i = 0; i < table.size(); ++i) {
        const double d = Dot(n, table[i]);
        if (d > bestDot) bestDot = d, best = i;
    }
    return static_cast<uint8_t>(best);
}

// The viewer's normal table: the standard Quake 2 normals.
std::vector<TV3> MD2NormalTable() {
    static const double table[162][3] = {
#include "../../plover/MD2Normals.inc"
    };
    std::vector<TV3> result;
    for (const auto& n : table)
        result.push_back({n[0], n[1], n[2]});
    return result;
}

void WriteMD2(const std::filesystem::path& dir) {
    const TKnightMeshes meshes = KnightMeshes();
    // One mesh of all parts: lower, upper, head, sword.
    const std::vector<const TTubeMesh*> parts{&meshes.Lower, &meshes.Upper, &meshes.Head,
                                              &meshes.Sword};
    std::vector<int> offsets;
    int total = 0;
    for (const TTubeMesh* part : parts) {
        offsets.push_back(total);
        total += part->VertexCount;
    }
    const std::vector<TV3> normalTable = MD2NormalTable();
    TMD2OutModel model;
    model.Skins = {"players/pknight/evil.pcx"};
    for (size_t i = 0; i < parts.size(); ++i)
        for (const auto& [fan, corners] : parts[i]->Commands) {
            TMD2OutCommand command;
            command.Fan = fan;
            for (const TCorner& c : corners) {
                command.Vertices.push_back(
                    {static_cast<float>(c.U), static_cast<float>(c.V), c.Vertex + offsets[i]});
            }
            model.Commands.push_back(command);
        }
    for (size_t i = 0; i < parts.size(); ++i)
        for (const auto& t : parts[i]->Triangles) {
            std::array<uint16_t, 6> record{};
            for (int k = 0; k < 3; ++k) {
                record[static_cast<size_t>(k)] =
                    static_cast<uint16_t>(t[static_cast<size_t>(k)].Vertex + offsets[i]);
                record[static_cast<size_t>(3 + k)] = static_cast<uint16_t>(model.TexCoords.size());
                model.TexCoords.push_back(
                    {static_cast<int16_t>(t[static_cast<size_t>(k)].U * 256),
                     static_cast<int16_t>(t[static_cast<size_t>(k)].V * 256)});
            }
            model.Triangles.push_back(record);
        }

    static const char* const names[] = {"stand",  "run",     "attack",  "pain1",  "pain2",
                                        "pain3",  "jump",    "flip",    "salute", "taunt",
                                        "wave",   "point",   "crstand", "crwalk", "crattack",
                                        "crpain", "crdeath", "death",   "death",  "death"};
    const std::vector<TRow> rows = MD2Rows();
    int rowIndex = 0;
    for (const TRow& row : rows) {
        for (int f = 0; f < row.Frames; ++f) {
            const TPosedKnight k =
                PoseKnight(meshes, row.Pose(static_cast<double>(f) / row.Frames));
            std::vector<TV3> world;
            std::vector<TV3> normals;
            auto add = [&](const TTubeMesh& mesh, const std::vector<TV3>& local, const TFrame& to) {
                const std::vector<TV3> n = mesh.Normals(local);
                for (size_t v = 0; v < local.size(); ++v) {
                    world.push_back(to.Apply(local[v]));
                    normals.push_back(Unit(to.Turn(n[v])));
                }
            };
            add(meshes.Lower, k.Lower, k.Body);
            add(meshes.Upper, k.Upper, k.Body.Then(k.Torso));
            add(meshes.Head, k.Head, k.Body.Then(k.Torso).Then(k.Neck));
            add(meshes.Sword, k.Sword, k.Body.Then(k.Torso));
            TV3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
            for (const TV3& q : world) {
                lo = {std::min(lo.X, q.X), std::min(lo.Y, q.Y), std::min(lo.Z, q.Z)};
                hi = {std::max(hi.X, q.X), std::max(hi.Y, q.Y), std::max(hi.Z, q.Z)};
            }
            TMD2OutFrame frame;
            frame.Scale = {static_cast<float>((hi.X - lo.X) / 255),
                           static_cast<float>((hi.Y - lo.Y) / 255),
                           static_cast<float>((hi.Z - lo.Z) / 255)};
            frame.Translate = {static_cast<float>(lo.X), static_cast<float>(lo.Y),
                               static_cast<float>(lo.Z)};
            frame.Name = names[rowIndex] + std::to_string(f + 1);
            for (size_t v = 0; v < world.size(); ++v) {
                auto q = [](double x, double l, float s) {
                    return static_cast<uint8_t>(
                        std::clamp(std::lround(s > 0 ? (x - l) / s : 0), 0L, 255L));
                };
                frame.Vertices.push_back({q(world[v].X, lo.X, frame.Scale[0]),
                                          q(world[v].Y, lo.Y, frame.Scale[1]),
                                          q(world[v].Z, lo.Z, frame.Scale[2]),
                                          NearestMD2Normal(normals[v], normalTable)});
            }
            model.Frames.push_back(frame);
        }
        ++rowIndex;
    }
    if (model.Frames.size() != 198) throw std::logic_error("the knight needs 198 frames");
    std::filesystem::create_directories(dir / "pknight");
    WriteFile(dir / "pknight" / "tris.md2", EncodeMD2(model));
    WriteFile(dir / "pknight" / "evil.jpg", EncodeJPEG(KnightSkin(256, 20011), 92));
}

// ---- The MD3 player ---------------------------------------------------------------------------

// Rows of animation.cfg: name, frame count, looping frames, frames per second, pose.
struct TCfgRow {
    const char* Name;
    int Frames, Looping, FPS;
    TAnimation Pose;
};

std::vector<TCfgRow> PlayerRows() {
    auto dead = [](int kind) { return [kind](double) { return Death(1, kind); }; };
    auto torso = [](TAnimation a) { return a; };
    return {
        {"BOTH_DEATH1", 30, 0, 25, [](double t) { return Death(t, 0); }},
        {"BOTH_DEAD1", 1, 0, 25, dead(0)},
        {"BOTH_DEATH2", 30, 0, 25, [](double t) { return Death(t, 1); }},
        {"BOTH_DEAD2", 1, 0, 25, dead(1)},
        {"BOTH_DEATH3", 30, 0, 25, [](double t) { return Death(t, 2); }},
        {"BOTH_DEAD3", 1, 0, 25, dead(2)},
        {"TORSO_GESTURE", 40, 0, 15, torso(Taunt)},
        {"TORSO_ATTACK", 6, 0, 15, torso(Attack)},
        {"TORSO_ATTACK2", 6, 0, 15, torso(Salute)},
        {"TORSO_DROP", 5, 0, 20, torso(Point)},
        {"TORSO_RAISE", 4, 0, 20, torso(WaveArm)},
        {"TORSO_STAND", 10, 10, 10, torso(Stand)},
        {"TORSO_STAND2", 10, 10, 10, torso([](double t) { return Pain(t, 1); })},
        {"LEGS_WALKCR", 8, 8, 20, [](double t) { return Crouch(Run(t, 0.35)); }},
        {"LEGS_WALK", 12, 12, 20, [](double t) { return Run(t, 0.45); }},
        {"LEGS_RUN", 9, 9, 20, [](double t) { return Run(t); }},
        {"LEGS_BACK", 10, 10, 20, [](double t) { return Run(1 - t, 0.4); }},
        {"LEGS_SWIM", 10, 10, 15, [](double t) { return Pain(t, 2); }},
        {"LEGS_JUMP", 8, 0, 15, Jump},
        {"LEGS_LAND", 1, 0, 15, [](double) { return Jump(0.1); }},
        {"LEGS_JUMPB", 8, 0, 15, Jump},
        {"LEGS_LANDB", 1, 0, 15, [](double) { return Jump(0.1); }},
        {"LEGS_IDLE", 10, 10, 15, Stand},
        {"LEGS_IDLECR", 10, 10, 15, [](double t) { return Crouch(Stand(t)); }},
        {"LEGS_TURN", 8, 0, 20,
         [](double t) {
             TPose p = Stand(0);
             p.Swing = {0.3 * Wave(t), -0.3 * Wave(t)};
             return p;
         }},
    };
}

// A mesh of tubes as an MD3 surface: vertices are (tube vertex, texture coordinate) pairs, so
// the seam of every tube has two vertices at one place, with the same normal.
struct TSurfaceBuilder {
    const TTubeMesh* Mesh;
    TMD3OutSurface Surface;
    std::vector<int> Source; // tube vertex of each surface vertex

    TSurfaceBuilder(const TTubeMesh& mesh, const std::string& name) : Mesh(&mesh) {
        Surface.Name = name;
        Surface.Frames = 0;
        std::vector<std::tuple<int, double, double>> keys;
        for (const auto& t : mesh.Triangles) {
            std::array<int32_t, 3> tri{};
            for (int k = 0; k < 3; ++k) {
                const TCorner& c = t[static_cast<size_t>(k)];
                const auto key = std::make_tuple(c.Vertex, c.U, c.V);
                auto it = std::find(keys.begin(), keys.end(), key);
                if (it == keys.end()) {
                    keys.push_back(key);
                    Source.push_back(c.Vertex);
                    Surface.TexCoords.push_back({static_cast<float>(c.U), static_cast<float>(c.V)});
                    it = keys.end() - 1;
                }
                tri[static_cast<size_t>(k)] = static_cast<int32_t>(it - keys.begin());
            }
            Surface.Triangles.push_back(tri);
        }
        Surface.Vertices = static_cast<int32_t>(Source.size());
    }

    void AddFrame(const std::vector<TV3>& local, const TFrame& to) {
        const std::vector<TV3> n = Mesh->Normals(local);
        for (const int v : Source) {
            const TV3 p = to.Apply(local[static_cast<size_t>(v)]);
            const TV3 q = Unit(to.Turn(n[static_cast<size_t>(v)]));
            Surface.Positions.push_back({static_cast<int16_t>(std::lround(p.X * 64)),
                                         static_cast<int16_t>(std::lround(p.Y * 64)),
                                         static_cast<int16_t>(std::lround(p.Z * 64))});
            Surface.Normals.push_back(EncodeMD3Normal(q.X, q.Y, q.Z));
        }
        ++Surface.Frames;
    }
};

TMD3OutTag Tag(const std::string& name, const TFrame& f) {
    TMD3OutTag t;
    t.Name = name;
    t.Origin = {static_cast<float>(f.O.X), static_cast<float>(f.O.Y), static_cast<float>(f.O.Z)};
    const TV3 axes[3] = {f.X, f.Y, f.Z};
    for (int i = 0; i < 3; ++i)
        t.Axis[static_cast<size_t>(i)] = {static_cast<float>(axes[i].X),
                                          static_cast<float>(axes[i].Y),
                                          static_cast<float>(axes[i].Z)};
    return t;
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WritePlayer(const std::filesystem::path& dir) {
    const std::filesystem::path folder = dir / "players" / "knight";
    std::filesystem::create_directories(folder);
    const TKnightMeshes meshes = KnightMeshes();
    TSurfaceBuilder legs(meshes.Lower, "l_legs"), torso(meshes.Upper, "u_torso"),
        sword(meshes.Sword, "u_sword"), head(meshes.Head, "h_head");
    TMD3OutModel lower, upper, headModel;
    lower.Name = "models/players/knight/lower.md3";
    upper.Name = "models/players/knight/upper.md3";
    headModel.Name = "models/players/knight/head.md3";

    const std::vector<TCfgRow> rows = PlayerRows();
    std::string cfg = "// animation config file for the generated knight\r\n\r\nsex m\r\n\r\n"
                      "headoffset 0 0 0\r\nfootsteps boot\r\n\r\n"
                      "// first frame, num frames, looping frames, frames per second\r\n\r\n";
    int first = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        const TCfgRow& row = rows[r];
        // The dead poses are the last frame of their death, as in the usual layout.
        const bool deadRow = r == 1 || r == 3 || r == 5;
        const int rowFirst = deadRow ? first - 1 : first;
        cfg += std::to_string(rowFirst) + "\t" + std::to_string(row.Frames) + "\t" +
               std::to_string(row.Looping) + "\t" + std::to_string(row.FPS) + "\t\t// " + row.Name +
               "\r\n";
        if (r == 5 || r == 12) cfg += "\r\n";
        if (deadRow) continue;
        for (int f = 0; f < row.Frames; ++f) {
            const TPose pose = row.Pose(static_cast<double>(f) / row.Frames);
            const TPosedKnight k = PoseKnight(meshes, pose);
            const bool both = r <= 5, torsoRow = r >= 6 && r <= 12;
            if (both || !torsoRow) {
                // Legs frames with the torso's tag; the torso of a legs row stands upright.
                legs.AddFrame(k.Lower, k.Body);
                lower.Tags.push_back({Tag("tag_torso", k.Body.Then(k.Torso))});
            }
            if (both || torsoRow) {
                torso.AddFrame(k.Upper, TFrame{});
                sword.AddFrame(k.Sword, TFrame{});
                upper.Tags.push_back({Tag("tag_head", k.Neck), Tag("tag_weapon", k.Hand)});
            }
        }
        first += row.Frames;
    }
    head.AddFrame(PoseKnight(meshes, Stand(0)).Head, TFrame{});
    lower.Frames = legs.Surface.Frames;
    upper.Frames = torso.Surface.Frames;
    headModel.Frames = 1;
    lower.Surfaces = {legs.Surface};
    upper.Surfaces = {torso.Surface, sword.Surface};
    headModel.Surfaces = {head.Surface};
    WriteFile(folder / "lower.md3", EncodeMD3(lower));
    WriteFile(folder / "upper.md3", EncodeMD3(upper));
    WriteFile(folder / "head.md3", EncodeMD3(headModel));
    WriteText(folder / "animation.cfg", cfg);

    // Skins name their textures by the paths of the game's folder tree.
    WriteText(folder / "lower_default.skin", "l_legs,models/players/knight/legs.jpg\r\n"
                                             "tag_torso,\r\n");
    WriteText(folder / "upper_default.skin", "u_torso,models/players/knight/body.tga\r\n"
                                             "u_sword,models/players/knight/body.tga\r\n"
                                             "tag_head,\r\ntag_weapon,\r\n");
    WriteText(folder / "head_default.skin", "h_head,models/players/knight/face.tga\r\n");
    const TImage skin = KnightSkin(128, 30011);
    WriteFile(folder / "legs.jpg", EncodeJPEG(skin, 92));
    WriteFile(folder / "body.tga", EncodeTGA(skin, true));
    WriteFile(folder / "face.tga", EncodeTGA(KnightSkin(128, 40011), false));
}

} // namespace

void GeneratePloverData(const std::filesystem::path& binDir) {
    WriteMD2(binDir);
    WritePlayer(binDir);
}
