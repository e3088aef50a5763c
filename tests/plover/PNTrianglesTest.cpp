// The software PN-triangle tessellator against the curved point-normal triangle formulas: counts
// per level, flat input, corners, edge midpoints and the centre, winding, and shared edges.
#include "plover/PNTriangles.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <tuple>

namespace {

struct P3 {
    double X, Y, Z;
};
P3 operator+(P3 a, P3 b) {
    return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}
P3 operator-(P3 a, P3 b) {
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}
P3 operator*(P3 a, double s) {
    return {a.X * s, a.Y * s, a.Z * s};
}
double Dot(P3 a, P3 b) {
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}
P3 Unit(P3 a) {
    return a * (1 / std::sqrt(Dot(a, a)));
}
P3 Cross(P3 a, P3 b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
P3 Pos(const TMD2DrawVertex& v) {
    return {v.X, v.Y, v.Z};
}
P3 Nor(const TMD2DrawVertex& v) {
    return {v.NX, v.NY, v.NZ};
}

TMD2DrawVertex V(P3 p, P3 n, float s = 0, float t = 0) {
    return {s,
            t,
            static_cast<float>(n.X),
            static_cast<float>(n.Y),
            static_cast<float>(n.Z),
            static_cast<float>(p.X),
            static_cast<float>(p.Y),
            static_cast<float>(p.Z)};
}

// A curved corner of a sphere: three points on the unit sphere with their radial normals.
std::vector<TMD2DrawVertex> SphereTriangle() {
    const P3 a = Unit({1, 0.1, 0.2}), b = Unit({0.1, 1, 0.3}), c = Unit({0.2, 0.1, 1});
    return {V(a * 10, a, 0, 0), V(b * 10, b, 1, 0), V(c * 10, c, 0, 1)};
}

void ExpectNear(P3 a, P3 b, double tolerance, const char* what) {
    EXPECT_NEAR(a.X, b.X, tolerance) << what;
    EXPECT_NEAR(a.Y, b.Y, tolerance) << what;
    EXPECT_NEAR(a.Z, b.Z, tolerance) << what;
}

// The grid vertex V(a, b) of level n: v = a / s, u = b / s.
const TMD2DrawVertex& Grid(const TPNTessellator& t, int level, int a, int b, size_t patch = 0) {
    const int s = level + 1;
    const size_t perPatch = static_cast<size_t>((s + 1) * (s + 2) / 2);
    return t.Vertices()[patch * perPatch + static_cast<size_t>(a * (s + 1) - a * (a - 1) / 2 + b)];
}

TEST(PNTriangles, LevelNGivesNPlusOneSquaredTrianglesPerInput) {
    std::vector<TMD2DrawVertex> two = SphereTriangle();
    const auto more = SphereTriangle();
    two.insert(two.end(), more.begin(), more.end());
    TPNTessellator t;
    for (int level = 0; level <= 7; ++level) {
        t.Tessellate(two, level);
        const size_t s = static_cast<size_t>(level + 1);
        EXPECT_EQ(t.Indices().size(), 2 * 3 * s * s) << level;
        EXPECT_EQ(t.Vertices().size(), 2 * (s + 1) * (s + 2) / 2) << level;
        for (uint32_t i : t.Indices())
            ASSERT_LT(i, t.Vertices().size());
    }
    // Levels outside 0 .. 7 are held at the nearest.
    t.Tessellate(two, 9);
    EXPECT_EQ(t.Indices().size(), 2 * 3 * 64u);
}

TEST(PNTriangles, LevelZeroGivesTheInputTriangles) {
    const auto input = SphereTriangle();
    TPNTessellator t;
    t.Tessellate(input, 0);
    ASSERT_EQ(t.Indices().size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        const TMD2DrawVertex& out = t.Vertices()[t.Indices()[k]];
        ExpectNear(Pos(out), Pos(input[k]), 1e-6, "position");
        ExpectNear(Nor(out), Nor(input[k]), 1e-6, "normal");
        EXPECT_EQ(out.S, input[k].S);
        EXPECT_EQ(out.T, input[k].T);
    }
}

TEST(PNTriangles, AFlatTriangleWithEqualNormalsStaysInItsPlane) {
    const P3 n = Unit({1, 2, 3});
    const P3 u = Unit(Cross(n, {0, 0, 1})), w = Cross(n, u);
    const P3 origin{5, -2, 7};
    const std::vector<TMD2DrawVertex> flat = {V(origin, n), V(origin + u * 20, n),
                                              V(origin + w * 15 + u * 4, n)};
    TPNTessellator t;
    t.Tessellate(flat, 7);
    for (const TMD2DrawVertex& v : t.Vertices()) {
        EXPECT_NEAR(Dot(Pos(v) - origin, n), 0, 1e-4);
        ExpectNear(Nor(v), n, 1e-5, "normal");
    }
    // Every small triangle faces the way the input does.
    const P3 facing = Cross(u * 20, w * 15 + u * 4);
    const auto idx = t.Indices();
    for (size_t i = 0; i < idx.size(); i += 3) {
        const P3 a = Pos(t.Vertices()[idx[i]]), b = Pos(t.Vertices()[idx[i + 1]]),
                 c = Pos(t.Vertices()[idx[i + 2]]);
        EXPECT_GT(Dot(Cross(b - a, c - a), facing), 0) << i / 3;
    }
}

TEST(PNTriangles, CornersEdgeMidpointsAndCentreFollowTheFormulas) {
    const auto in = SphereTriangle();
    const P3 P1 = Pos(in[0]), P2 = Pos(in[1]), P3_ = Pos(in[2]);
    const P3 N1 = Unit(Nor(in[0])), N2 = Unit(Nor(in[1])), N3 = Unit(Nor(in[2]));
    auto control = [](P3 pi, P3 pj, P3 ni) {
        return (pi * 2 + pj - ni * Dot(pj - pi, ni)) * (1.0 / 3);
    };
    const P3 b210 = control(P1, P2, N1), b120 = control(P2, P1, N2);
    const P3 b021 = control(P2, P3_, N2), b012 = control(P3_, P2, N3);
    const P3 b102 = control(P3_, P1, N3), b201 = control(P1, P3_, N1);
    const P3 E = (b210 + b120 + b021 + b012 + b102 + b201) * (1.0 / 6);
    const P3 Vc = (P1 + P2 + P3_) * (1.0 / 3);
    const P3 b111 = E + (E - Vc) * 0.5;
    auto edgeNormal = [](P3 pi, P3 pj, P3 ni, P3 nj) {
        const P3 d = pj - pi;
        const double v = 2 * Dot(d, ni + nj) / Dot(d, d);
        return Unit(ni + nj - d * v);
    };
    const P3 n110 = edgeNormal(P1, P2, N1, N2);

    // Level 1: the midpoint of P1P2 is V(0, 1).
    TPNTessellator t;
    t.Tessellate(in, 1);
    ExpectNear(Pos(Grid(t, 1, 0, 0)), P1, 1e-5, "corner P1");
    ExpectNear(Pos(Grid(t, 1, 0, 2)), P2, 1e-5, "corner P2");
    ExpectNear(Pos(Grid(t, 1, 2, 0)), P3_, 1e-5, "corner P3");
    const TMD2DrawVertex& mid = Grid(t, 1, 0, 1);
    ExpectNear(Pos(mid), (P1 + b210 * 3 + b120 * 3 + P2) * (1.0 / 8), 1e-5, "edge midpoint");
    ExpectNear(Nor(mid), Unit((N1 + N2 + n110) * 0.25), 1e-5, "edge midpoint normal");
    EXPECT_FLOAT_EQ(mid.S, 0.5f); // texture coordinates are linear
    EXPECT_FLOAT_EQ(mid.T, 0);
    // On the sphere the curved midpoint bulges out beyond the flat one.
    EXPECT_GT(std::sqrt(Dot(Pos(mid), Pos(mid))),
              std::sqrt(Dot((P1 + P2) * 0.5, (P1 + P2) * 0.5)) + 0.5);

    // Level 2: the centre (1/3, 1/3, 1/3) is V(1, 1).
    t.Tessellate(in, 2);
    const double k = 1.0 / 27;
    const P3 centre =
        (P1 + P2 + P3_) * k + (b210 + b120 + b201 + b021 + b102 + b012) * (3 * k) + b111 * (6 * k);
    ExpectNear(Pos(Grid(t, 2, 1, 1)), centre, 1e-5, "centre");
    const P3 n011 = edgeNormal(P2, P3_, N2, N3), n101 = edgeNormal(P3_, P1, N3, N1);
    ExpectNear(Nor(Grid(t, 2, 1, 1)), Unit(N1 + N2 + N3 + n110 + n011 + n101), 1e-5,
               "centre normal");
    EXPECT_FLOAT_EQ(Grid(t, 2, 1, 1).S, 1.0f / 3);
}

TEST(PNTriangles, NeighboursGetIdenticalPointsOnTheirSharedEdge) {
    // Two triangles of a curved strip sharing the edge BC, listed in opposite directions and
    // with different texture coordinates (a seam).
    const P3 a = Unit({1, 0, 0.3}), b = Unit({0.3, 1, 0.2}), c = Unit({0.1, 0.2, 1}),
             d = Unit({0.9, 0.9, 0.8});
    const std::vector<TMD2DrawVertex> tris = {V(a * 7, a, 0, 0),       V(b * 7, b, 1, 0),
                                              V(c * 7, c, 0, 1),       V(c * 7, c, 0.5f, 0.5f),
                                              V(b * 7, b, 0.2f, 0.2f), V(d * 7, d, 1, 1)};
    TPNTessellator t;
    for (int level = 1; level <= 7; ++level) {
        t.Tessellate(tris, level);
        const int s = level + 1;
        using Key = std::tuple<float, float, float, float, float, float>;
        std::set<Key> first, second;
        for (int i = 0; i <= s; ++i) {
            // Patch 0: edge P2P3 is V(i, s - i); patch 1: edge P1P2 is V(0, i).
            const TMD2DrawVertex& p = Grid(t, level, i, s - i, 0);
            const TMD2DrawVertex& q = Grid(t, level, 0, i, 1);
            first.insert({p.X, p.Y, p.Z, p.NX, p.NY, p.NZ});
            second.insert({q.X, q.Y, q.Z, q.NX, q.NY, q.NZ});
        }
        EXPECT_EQ(first, second) << "level " << level;
        EXPECT_EQ(first.size(), static_cast<size_t>(s + 1));
    }
}

TEST(PNTriangles, DegenerateTrianglesStayFinite) {
    const P3 n{0, 0, 1};
    const std::vector<TMD2DrawVertex> tris = {
        V({0, 0, 0}, n),         V({0, 0, 0}, n),          V({1, 0, 0}, n), // a zero-length edge
        V({0, 0, 0}, n),         V({1, 0, 0}, {0, 0, -1}), V({0, 1, 0}, n), // opposite normals
        V({0, 0, 0}, {0, 0, 0}), V({1, 0, 0}, n),          V({0, 1, 0}, n), // no normal at all
    };
    TPNTessellator t;
    t.Tessellate(tris, 5);
    for (const TMD2DrawVertex& v : t.Vertices())
        for (float f : {v.X, v.Y, v.Z, v.NX, v.NY, v.NZ, v.S, v.T})
            ASSERT_TRUE(std::isfinite(f));
}

TEST(PNTriangles, BuffersAreKeptBetweenFrames) {
    const auto input = SphereTriangle();
    TPNTessellator t;
    t.Tessellate(input, 7);
    const TMD2DrawVertex* vertices = t.Vertices().data();
    const uint32_t* indices = t.Indices().data();
    for (int frame = 0; frame < 3; ++frame) {
        t.Tessellate(input, 7);
        t.Tessellate(input, 3);
        EXPECT_EQ(t.Vertices().data(), vertices);
        EXPECT_EQ(t.Indices().data(), indices);
    }
}

} // namespace

namespace {

// Flat patches, one at each eye depth (a NaN depth makes a patch without a position).
std::vector<TMD2DrawVertex> PatchesAtDepths(std::initializer_list<float> depths) {
    std::vector<TMD2DrawVertex> out;
    for (float z : depths)
        for (P3 p : {P3{0, 0, 0}, P3{1, 0, 0}, P3{0, 1, 0}})
            out.push_back(V({p.X, p.Y, z}, {0, 0, 1}));
    return out;
}

TEST(PNTriangles, SortNearestFirstReordersWholePatches) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto input = PatchesAtDepths({-30, nan, -10, -20});
    const std::array<float, 4> lookDownZ = {0, 0, 1, 0};
    TPNTessellator t;
    for (int level : {0, 1, 7}) {
        t.Tessellate(input, level);
        const std::vector<uint32_t> before(t.Indices().begin(), t.Indices().end());
        t.SortNearestFirst(lookDownZ);
        const auto idx = t.Indices();
        const size_t perIndices = idx.size() / 4;
        // Patch k of the new order is patch expected[k] of the input, with its own pattern.
        const size_t expected[] = {2, 3, 0, 1};
        for (size_t k = 0; k < 4; ++k)
            for (size_t i = 0; i < perIndices; ++i)
                ASSERT_EQ(idx[k * perIndices + i], before[expected[k] * perIndices + i])
                    << "level " << level << " block " << k;
        // The next result starts again in input order.
        t.Tessellate(input, level);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), t.Indices().begin())) << level;
    }
}

} // namespace
