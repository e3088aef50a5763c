// The knight's tubes and its pose: meshes of rings along polylines, and the parts placed in
// their frames for one pose.
#include "Knight.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Rotation about the y axis (pitch: positive turns +z towards +x) and about x (roll: positive
// turns +z towards -y) and z (yaw: positive turns +x towards +y).
TVector3d Pitch(TVector3d v, double a) {
    // With a = Pi / 2, {0, 0, 1} becomes {1, 0, 0}. A limb hanging along -z therefore comes
    // forward with a negative angle.
    return {v.X * std::cos(a) + v.Z * std::sin(a), v.Y, -v.X * std::sin(a) + v.Z * std::cos(a)};
}
TVector3d Roll(TVector3d v, double a) {
    return {v.X, v.Y * std::cos(a) - v.Z * std::sin(a), v.Y * std::sin(a) + v.Z * std::cos(a)};
}
TVector3d Yaw(TVector3d v, double a) {
    return {v.X * std::cos(a) - v.Y * std::sin(a), v.X * std::sin(a) + v.Y * std::cos(a), v.Z};
}

// Rings along a polyline of points with radii following profile(s), s in 0..1.
std::vector<TRing> RingsAlong(const std::vector<TVector3d>& points, int rings, double ra, double rb,
                              const std::function<double(double)>& profile) {
    // length[i] is the distance along the polyline from its start to points[i]. At least two
    // points are needed, since the search below starts with the segment from 0 to 1.
    std::vector<double> length{0};
    for (size_t i = 1; i < points.size(); ++i)
        length.push_back(length.back() +
                         std::sqrt(Dot(points[i] - points[i - 1], points[i] - points[i - 1])));
    std::vector<TRing> result;
    for (int i = 0; i < rings; ++i) {
        // Rings sit in the middle of equal shares, not at the ends: three rings lie at s = 1/6,
        // 1/2 and 5/6. The caps of the tube reach on from there.
        const double s = (i + 0.5) / rings;
        const double at = s * length.back();
        size_t seg = 1;
        // Finds the first segment whose end reaches the wanted distance. The bound keeps the last
        // segment if rounding puts the distance past the end.
        while (seg + 1 < points.size() && length[seg] < at)
            ++seg;
        // Coinciding points would give a span of zero and a division by it.
        const double span = std::max(length[seg] - length[seg - 1], 1e-9);
        const double f = std::clamp((at - length[seg - 1]) / span, 0.0, 1.0);
        const TVector3d c = points[seg - 1] + (points[seg] - points[seg - 1]) * f;
        result.push_back({c, ra * profile(s), rb * profile(s)});
    }
    return result;
}

// Runs from 0.35 at the ends to 1 in the middle. The sine must not be negative, or the fractional
// power gives NaN, so s has to stay in 0..1.
double Round(double s) {
    return 0.35 + 0.65 * std::pow(std::sin(Pi * s), 0.6);
}
double Limb(double s) {
    return 1.0 - 0.35 * s;
}
double Even(double) {
    return 1.0;
}

} // namespace

// Vertices are laid out ring by ring, then the start cap's tip and the end cap's tip, Rings *
// Sides + 2 in all: a leg of 3 rings and 4 sides has 14. PoseTube writes positions by the same
// layout, so the two must change together.
void TTubeMesh::AddTube(TTubeShape shape, TRegion r) {
    const int base = VertexCount;
    Shapes.push_back(shape);
    Bases.push_back(base);
    const int R = shape.Rings, S = shape.Sides;
    // Side S wraps to the vertex of side 0, but corner still gives it u = U1. The texture thus
    // ends at the seam without a doubled vertex.
    auto id = [&](int ring, int side) { return base + ring * S + side % S; };
    auto corner = [&](int ring, int side) {
        return TCorner{id(ring, side), r.U0 + (r.U1 - r.U0) * side / S,
                       r.V0 + (r.V1 - r.V0) * (ring + 1.0) / (R + 1)};
    };
    for (int i = 0; i + 1 < R; ++i) {
        std::vector<TCorner> strip;
        for (int k = 0; k <= S; ++k) {
            // Starting on the upper ring gives the strip the same winding and the same diagonals
            // as the two triangles per side listed below.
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
    // The start cap faces against the tube's direction, so its sides run backwards to keep the
    // winding outward; the end cap's run forwards.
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

// Needs at least two rings, as the cap directions come from neighbouring rings, and a reference
// not parallel to the tube, as nothing of it would remain across the tube.
void TTubeMesh::PoseTube(size_t t, const std::vector<TRing>& rings, TVector3d reference,
                         std::vector<TVector3d>& positions) const {
    const TTubeShape& shape = Shapes[t];
    const int base = Bases[t];
    if (static_cast<int>(rings.size()) != shape.Rings) throw std::logic_error("ring count");
    // Makes room for the whole mesh at once, so the tubes can be posed in any order into one
    // vector.
    if (positions.size() < static_cast<size_t>(VertexCount))
        positions.resize(static_cast<size_t>(VertexCount));
    const int R = shape.Rings, S = shape.Sides;
    for (int i = 0; i < R; ++i) {
        // Inner rings take the direction between their two neighbours, which splits a bend evenly;
        // the clamped indices leave end rings with their one neighbour.
        const TVector3d along = Unit(rings[static_cast<size_t>(std::min(i + 1, R - 1))].Centre -
                                     rings[static_cast<size_t>(std::max(i - 1, 0))].Centre);
        const TVector3d a = Unit(reference - along * Dot(reference, along));
        // In this order a, b and along are right-handed, so sides run counter-clockwise about the
        // tube. Swapping the operands would turn every face inside out.
        const TVector3d b = Cross(along, a);
        const TRing& ring = rings[static_cast<size_t>(i)];
        for (int k = 0; k < S; ++k) {
            const double th = 2 * Pi * k / S;
            positions[static_cast<size_t>(base + i * S + k)] =
                ring.Centre + a * (std::cos(th) * ring.RadiusA) + b * (std::sin(th) * ring.RadiusB);
        }
    }
    const TVector3d startDir = Unit(rings[0].Centre - rings[1].Centre);
    const TVector3d endDir =
        Unit(rings[static_cast<size_t>(R - 1)].Centre - rings[static_cast<size_t>(R - 2)].Centre);
    positions[static_cast<size_t>(base + R * S)] = rings[0].Centre + startDir * shape.StartCap;
    positions[static_cast<size_t>(base + R * S + 1)] =
        rings[static_cast<size_t>(R - 1)].Centre + endDir * shape.EndCap;
}

std::vector<TVector3d> TTubeMesh::Normals(const std::vector<TVector3d>& p) const {
    std::vector<TVector3d> n(p.size());
    for (const auto& t : Triangles) {
        const TVector3d a = p[static_cast<size_t>(t[0].Vertex)],
                        b = p[static_cast<size_t>(t[1].Vertex)],
                        c = p[static_cast<size_t>(t[2].Vertex)];
        // The cross product is twice as long as the triangle's area, so adding it without
        // normalising gives the area weighting.
        const TVector3d f = Cross(b - a, c - a);
        for (const TCorner& k : t)
            n[static_cast<size_t>(k.Vertex)] = n[static_cast<size_t>(k.Vertex)] + f;
    }
    for (TVector3d& v : n)
        v = Unit(v);
    return n;
}

// The order of the AddTube calls fixes the tube numbers PoseKnight passes to PoseTube, and the
// ring counts must match its RingsAlong calls. The regions must agree with those KnightSkin
// paints.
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
    std::array<std::vector<TVector3d>, 2> legs;
    double lowest = 1e9;
    for (int s = 0; s < 2; ++s) {
        const double side = s == 0 ? -1 : 1;
        const TVector3d hip{0, side * 4.5, -1.5};
        // A positive Swing brings the thigh forward; Knee turns the shin the other way, so Swing
        // 0.9 with Knee 1.7 leaves the shin 0.8 behind the vertical.
        const TVector3d thigh = Roll(Pitch({0, 0, -1}, -p.Swing[s]), -side * p.Spread[s]);
        const TVector3d knee = hip + thigh * 11.5;
        const TVector3d shin =
            Roll(Pitch({0, 0, -1}, -p.Swing[s] + p.Knee[s]), -side * p.Spread[s]);
        const TVector3d ankle = knee + shin * 11.0;
        const TVector3d toe =
            ankle + Pitch({1, 0, 0}, -p.Swing[s] + p.Knee[s]) * 4.0 + TVector3d{0, 0, -1.5};
        legs[s] = {hip, knee, ankle, toe};
        lowest = std::min({lowest, ankle.Z - 1.5, toe.Z - 0.8});
    }
    // Puts the lower foot at z = -24 whatever the legs do, then adds Lift. Straight legs reach
    // down to -26.3 from the pelvis, which places the pelvis at 2.3.
    const TVector3d ground{0, 0, -24 - lowest + p.Lift};
    for (int s = 0; s < 2; ++s) {
        const double side = s == 0 ? -1 : 1;
        for (TVector3d& q : legs[s])
            q = q + ground;
        // The reference gets the same roll as the leg and so stays square to thigh and shin at any
        // Swing and Knee.
        m.Lower.PoseTube(static_cast<size_t>(s), RingsAlong(legs[s], 3, 4.0, 4.4, Limb),
                         Roll({0, 1, 0}, -side * p.Spread[s]), k.Lower);
    }
    m.Lower.PoseTube(2,
                     RingsAlong({ground + TVector3d{0, -6.5, -1}, ground + TVector3d{0, 6.5, -1}},
                                2, 6.0, 7.0, Round),
                     {1, 0, 0}, k.Lower);

    // The torso frame at the pelvis, leaning.
    k.Torso.O = ground;
    k.Torso.Z = Roll(Pitch({0, 0, 1}, p.Lean), p.Tilt);
    k.Torso.X = Unit(Roll(Pitch({1, 0, 0}, p.Lean), p.Tilt));
    // Z cross X gives Y, which keeps the frame right-handed.
    k.Torso.Y = Cross(k.Torso.Z, k.Torso.X);
    // Torso and arms in the torso frame.
    const double chest = 1 + 0.04 * p.Breath;
    m.Upper.PoseTube(0,
                     RingsAlong({{0, 0, -1}, {0.5, 0, 10}, {0, 0, 21}}, 2, 8.0 * chest, 11.0,
                                [](double s) { return 0.75 + 0.25 * std::sin(Pi * s) + 0.1 * s; }),
                     {1, 0, 0}, k.Upper);
    std::array<TVector3d, 2> hands;
    std::array<TVector3d, 2> forearms;
    for (int s = 0; s < 2; ++s) {
        const double side = s == 0 ? -1 : 1;
        const TVector3d shoulder{0, side * 10.5, 18.5};
        const TVector3d upper = Roll(Pitch({0, 0, -1}, -p.ArmSwing[s]), -side * p.ArmRaise[s]);
        const TVector3d elbow = shoulder + upper * 9.5;
        // Elbow adds to ArmSwing, so the arm folds forward, opposite to the knee. At the top of
        // Attack, 2.6 + 0.9 = 3.5 points the forearm up and slightly back.
        const TVector3d fore =
            Roll(Pitch({0, 0, -1}, -p.ArmSwing[s] - p.Elbow[s]), -side * p.ArmRaise[s]);
        const TVector3d hand = elbow + fore * 9.0;
        hands[s] = hand;
        forearms[s] = fore;
        m.Upper.PoseTube(static_cast<size_t>(1 + s),
                         RingsAlong({shoulder, elbow, hand}, 3, 3.6, 3.8, Limb),
                         Roll({0, 1, 0}, -side * p.ArmRaise[s]), k.Upper);
    }
    k.Hand.O = hands[0];
    k.Hand.Z = forearms[0];
    // Fails for a forearm along y, where the cross product vanishes.
    k.Hand.X = Unit(Cross({0, 1, 0}, k.Hand.Z));
    k.Hand.Y = Cross(k.Hand.Z, k.Hand.X);
    // The sword in the right hand, along the forearm.
    const TVector3d bladeStart = hands[0] + forearms[0] * 1.0;
    // The blade is posed in the torso frame, not the hand's. Its rings lie 5.25 and 13.75 from the
    // hand, and with the caps it spans 4.75 to 18.75.
    m.Sword.PoseTube(0, RingsAlong({bladeStart, bladeStart + forearms[0] * 17}, 2, 0.6, 1.8, Even),
                     k.Hand.X, k.Sword);

    // The head frame at the neck, nodding and looking aside.
    k.Neck.O = {0, 0, 19.0};
    k.Neck.Z = Pitch({0, 0, 1}, p.Nod);
    k.Neck.X = Unit(Yaw(Pitch({1, 0, 0}, p.Nod), p.Look));
    k.Neck.Y = Cross(k.Neck.Z, k.Neck.X);
    // A yaw after a nod leaves X no longer square to Z, so X is rebuilt from the other two axes.
    k.Neck.X = Cross(k.Neck.Y, k.Neck.Z);
    m.Head.PoseTube(0, RingsAlong({{0, 0, -0.5}, {0.3, 0, 5}, {0, 0, 10}}, 2, 6.0, 5.6, Round),
                    {1, 0, 0}, k.Head);

    // The whole body turns about z and may tip over about its feet.
    TFrame fall;
    const TVector3d feet{0, 0, -24};
    fall.X = Roll(Pitch({1, 0, 0}, -p.Fall), p.FallSide);
    fall.Y = Roll(Pitch({0, 1, 0}, -p.Fall), p.FallSide);
    fall.Z = Roll(Pitch({0, 0, 1}, -p.Fall), p.FallSide);
    // This origin keeps the feet fixed, as Apply(feet) gives feet again. For a fall of Pi / 2
    // backwards it is {-24, 0, -24}, so the body's origin ends on the ground behind the feet.
    fall.O = feet - fall.Turn(feet);
    TFrame turn;
    turn.X = Yaw({1, 0, 0}, p.Turn);
    turn.Y = Yaw({0, 1, 0}, p.Turn);
    TFrame spin;
    const TVector3d waist{0, 0, -2};
    spin.X = Pitch({1, 0, 0}, -p.Spin);
    spin.Y = {0, 1, 0};
    spin.Z = Pitch({0, 0, 1}, -p.Spin);
    spin.O = waist - spin.Turn(waist);
    // A point is spun first, then tipped, then turned, so the direction of a fall turns with the
    // body.
    k.Body = turn.Then(fall).Then(spin);
    return k;
}
