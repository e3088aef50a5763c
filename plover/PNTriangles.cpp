/*
 * Bends each triangle of a list into a grid of vertices on a curved patch and draws the result
 * from client arrays. Tessellate gets the weights and the index pattern of its level from a table
 * built on first use, fills the vertex store patch by patch and has one block of indices written
 * per patch. SortNearestFirst then rewrites those blocks in order of depth, so it needs the result
 * of a Tessellate call. DrawPNTriangles runs both in that order before it hands the arrays to
 * OpenGL; without a tessellator or a level it draws the input directly.
 */
#include "plover/PNTriangles.h"

#include "render/OpenGL.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct V3 {
    float X = 0, Y = 0, Z = 0;
};
inline V3 operator+(V3 a, V3 b) {
    return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}
inline V3 operator-(V3 a, V3 b) {
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}
inline V3 operator*(V3 a, float s) {
    return {a.X * s, a.Y * s, a.Z * s};
}
inline float Dot(V3 a, V3 b) {
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}

// Compared with squared lengths, so a vector no longer than about 1e-6 counts as having no length.
constexpr float Tiny = 1e-12f;

// a / |a|, or zero when a has no length.
inline V3 Unit(V3 a) {
    const float l2 = Dot(a, a);
    // Written as a negated comparison so that a NaN length also ends here and gives zero.
    if (!(l2 > Tiny)) return {};
    return a * (1.0f / std::sqrt(l2));
}

// Source points into the caller's triangle list, so a corner is only good while that list lives.
struct TCorner {
    V3 P, N;
    float S, T;
    const TMD2DrawVertex* Source;
};

TCorner Corner(const TMD2DrawVertex& v) {
    // The normal is scaled to unit length here because EdgeControl projects along it; a zero
    // normal stays zero and leaves the edge control points on the straight edge.
    return {{v.X, v.Y, v.Z}, Unit({v.NX, v.NY, v.NZ}), v.S, v.T, &v};
}

// A strict order of corners by their input values, so that an edge is always evaluated from the
// same end whichever triangle it belongs to.
bool Before(const TMD2DrawVertex& a, const TMD2DrawVertex& b) {
    const float ka[] = {a.X, a.Y, a.Z, a.NX, a.NY, a.NZ, a.S, a.T};
    const float kb[] = {b.X, b.Y, b.Z, b.NX, b.NY, b.NZ, b.S, b.T};
    return std::lexicographical_compare(std::begin(ka), std::end(ka), std::begin(kb), std::end(kb));
}

// The cubic control point next to corner a on the edge towards b: b's offset from a, projected
// into a's tangent plane, a third of the way.
inline V3 EdgeControl(const TCorner& a, const TCorner& b) {
    // w is the height of b above a's tangent plane. With a at the origin, normal (0, 0, 1) and b
    // at (3, 0, 3), w is 3 and the control point is (1, 0, 0).
    const float w = Dot(b.P - a.P, a.N);
    return (a.P * 2 + b.P - a.N * w) * (1.0f / 3);
}

// The quadratic normal coefficient of an edge: the average end normal reflected across the plane
// perpendicular to the edge; the plain average on a zero-length edge; zero when they cancel.
inline V3 EdgeNormal(const TCorner& a, const TCorner& b) {
    const V3 d = b.P - a.P;
    const V3 sum = a.N + b.N;
    const float dd = Dot(d, d);
    if (!(dd > Tiny)) return Unit(sum);
    // Removes twice the part of the sum that runs along the edge. For d = (2, 0, 0) and sum = (1,
    // 0, 1) the factor is 2 * 2 / 4 = 1, leaving (-1, 0, 1) before scaling.
    return Unit(sum - d * (2 * Dot(d, sum) / dd));
}

inline void Store(TMD2DrawVertex& out, V3 p, V3 n, float s, float t) {
    out.S = s;
    out.T = t;
    out.NX = n.X;
    out.NY = n.Y;
    out.NZ = n.Z;
    out.X = p.X;
    out.Y = p.Y;
    out.Z = p.Z;
}

} // namespace

const TPNTessellator::TLevelTable& TPNTessellator::Table(int level) {
    TLevelTable& table = Tables[static_cast<size_t>(level)];
    // A table with points is complete and is reused. The level indexes Tables unchecked, so the
    // caller must have clamped it.
    if (!table.Points.empty()) return table;
    const int s = level + 1;
    const float inv = 1.0f / static_cast<float>(s);
    // Row a moves towards the third corner and b towards the second. Level 1 has s = 2 and rows of
    // 3, 2 and 1 points, 6 in all.
    for (int a = 0; a <= s; ++a)
        for (int b = 0; b <= s - a; ++b) {
            const float v = a * inv, u = b * inv, w = (s - a - b) * inv;
            TGridPoint g;
            // Corners are tested before edges, because a corner also meets the conditions of the
            // edges that end in it.
            if (a == 0 && b == 0) {
                g.Kind = 0, g.K = 0;
            } else if (a == 0 && b == s) {
                g.Kind = 1, g.K = 0;
            } else if (a == s) {
                g.Kind = 2, g.K = 0;
            } else if (a == 0) {
                g.Kind = 3, g.K = b;
            } else if (b == 0) {
                g.Kind = 4, g.K = a;
            } else if (a + b == s) {
                g.Kind = 5, g.K = a;
            } else {
                g.Kind = 6, g.K = 0;
            }
            // The order must match the control points b[0] to b[8] and b111 in Tessellate. The
            // weights are the terms of (w + u + v)^3 and so add up to 1.
            g.Cubic = {w * w * w,     u * u * u,     v * v * v,     3 * w * w * u, 3 * w * u * u,
                       3 * w * w * v, 3 * u * u * v, 3 * w * v * v, 3 * u * v * v, 6 * u * v * w};
            // The order must match n in Tessellate. The mixed terms carry no factor 2, so the
            // weights need not add up to 1; the blended normal is scaled to unit length
            // afterwards.
            g.Quadratic = {w * w, u * u, v * v, w * u, u * v, w * v};
            g.Linear = {w, u, v};
            table.Points.push_back(g);
        }
    auto idx = [s](int a, int b) {
        // Position of V(a, b) in Points: the rows before a hold s + 1, s, s - 1 and so on. For s =
        // 2, row 1 starts at 3 and row 2 at 6 - 1 = 5.
        return static_cast<uint32_t>(a * (s + 1) - a * (a - 1) / 2 + b);
    };
    // Each row gives s - a triangles pointing towards the third corner, then s - a - 1 that fill
    // the gaps between them, all with the same winding. For s = 2 that is 2 + 1 + 1 = 4.
    for (int a = 0; a < s; ++a) {
        for (int b = 0; b < s - a; ++b)
            table.Pattern.insert(table.Pattern.end(), {idx(a, b), idx(a, b + 1), idx(a + 1, b)});
        for (int b = 0; b < s - a - 1; ++b)
            table.Pattern.insert(table.Pattern.end(),
                                 {idx(a, b + 1), idx(a + 1, b + 1), idx(a + 1, b)});
    }
    for (int k = 0; k <= s; ++k) {
        const float u = k * inv, w = (s - k) * inv;
        table.Edge.push_back(
            {w * w * w, 3 * w * w * u, 3 * w * u * u, u * u * u, w * w, u * u, w * u, w, u});
    }
    return table;
}

void TPNTessellator::EnsureIndices(const TLevelTable& table, size_t patches) {
    // The level is recovered from the table's place in the array, so table must be an element of
    // Tables.
    const int level = static_cast<int>(&table - Tables.data());
    // Another level has a different pattern and stride, so none of the blocks written so far can
    // be kept.
    if (level != IndexedLevel) {
        IndexedLevel = level;
        IndexedPatches = 0;
    }
    const size_t perPatch = table.Pattern.size();
    const auto stride = static_cast<uint32_t>(table.Points.size());
    if (patches > IndexedPatches) {
        if (IndexStore.size() < patches * perPatch) IndexStore.resize(patches * perPatch);
        // Only the missing blocks are written; a block depends on its patch number and the level,
        // not on vertex values.
        for (size_t p = IndexedPatches; p < patches; ++p) {
            const uint32_t base = static_cast<uint32_t>(p) * stride;
            uint32_t* out = IndexStore.data() + p * perPatch;
            for (size_t i = 0; i < perPatch; ++i)
                out[i] = table.Pattern[i] + base;
        }
        IndexedPatches = patches;
    }
    // Set even when no block was added, since a smaller result must shorten the span that Indices
    // returns.
    IndexCount = patches * perPatch;
}

void TPNTessellator::SortNearestFirst(const std::array<float, 4>& row) {
    // Before the first Tessellate the level is -1, and an empty result has no patches to order.
    if (IndexedLevel < 0 || VertexCount == 0) return;
    const TLevelTable& table = Tables[static_cast<size_t>(IndexedLevel)];
    const size_t perPatch = table.Points.size(), perIndices = table.Pattern.size();
    const size_t patches = VertexCount / perPatch;
    const size_t s = static_cast<size_t>(IndexedLevel) + 1;
    // The grid's corners: V(0, 0), V(0, s) and V(s, 0), the last point.
    const size_t corners[3] = {0, s, perPatch - 1};
    PatchOrder.resize(patches);
    for (size_t p = 0; p < patches; ++p) {
        const TMD2DrawVertex* grid = VertexStore.data() + p * perPatch;
        // The corner depths are summed, not averaged, and row[3] is left out: neither changes the
        // order. Corners at -2 sum to -6 and get key 6, ahead of corners at -5 with key 15.
        float depth = 0;
        for (size_t c : corners)
            depth += row[0] * grid[c].X + row[1] * grid[c].Y + row[2] * grid[c].Z;
        // Nearest first is the largest depth first; a patch without a depth goes last.
        const float key = std::isnan(depth) ? std::numeric_limits<float>::infinity() : -depth;
        PatchOrder[p] = {key, static_cast<uint32_t>(p)};
    }
    // Equal keys fall back to the patch number, so the order is repeatable. A NaN key would break
    // the ordering std::sort relies on, which is why none is stored.
    std::sort(PatchOrder.begin(), PatchOrder.end());
    for (size_t k = 0; k < patches; ++k) {
        const uint32_t base = PatchOrder[k].second * static_cast<uint32_t>(perPatch);
        uint32_t* out = IndexStore.data() + k * perIndices;
        for (size_t i = 0; i < perIndices; ++i)
            out[i] = table.Pattern[i] + base;
    }
    IndexedPatches = 0; // the blocks no longer follow the patches; the next result rewrites them
}

void TPNTessellator::Tessellate(std::span<const TMD2DrawVertex> triangles, int level) {
    level = std::clamp(level, 0, MaxSoftwarePNLevel);
    const TLevelTable& table = Table(level);
    const int s = level + 1;
    // One or two corners left over at the end are dropped by the division.
    const size_t patches = triangles.size() / 3;
    const size_t perPatch = table.Points.size();
    VertexCount = patches * perPatch;
    if (VertexStore.size() < VertexCount) VertexStore.resize(VertexCount);
    EnsureIndices(table, patches);

    for (size_t t = 0; t < patches; ++t) {
        const TCorner c[3] = {Corner(triangles[3 * t]), Corner(triangles[3 * t + 1]),
                              Corner(triangles[3 * t + 2])};
        // Control points of the patch, in the order of the grid's cubic weights.
        const V3 b[10] = {c[0].P,
                          c[1].P,
                          c[2].P,
                          EdgeControl(c[0], c[1]),
                          EdgeControl(c[1], c[0]),
                          EdgeControl(c[0], c[2]),
                          EdgeControl(c[1], c[2]),
                          EdgeControl(c[2], c[0]),
                          EdgeControl(c[2], c[1]),
                          {}};
        // e is the mean of the six edge control points. On a flat triangle it equals the centre,
        // so b111 stays there; otherwise b111 moves half as far again beyond e.
        const V3 e = (b[3] + b[4] + b[5] + b[6] + b[7] + b[8]) * (1.0f / 6);
        const V3 centre = (c[0].P + c[1].P + c[2].P) * (1.0f / 3);
        const V3 b111 = e + (e - centre) * 0.5f;
        const V3 n[6] = {c[0].N,
                         c[1].N,
                         c[2].N,
                         EdgeNormal(c[0], c[1]),
                         EdgeNormal(c[1], c[2]),
                         EdgeNormal(c[0], c[2])};

        TMD2DrawVertex* out = VertexStore.data() + t * perPatch;
        for (const TGridPoint& g : table.Points) {
            // Advanced before the cases split, so each path through the loop fills exactly one
            // vertex and the grid stays in step with the index pattern.
            TMD2DrawVertex& o = *out++;
            // Corners are copied, not evaluated, so rounding cannot move them away from the input
            // position.
            if (g.Kind < 3) {
                const TCorner& k = c[g.Kind];
                Store(o, k.P, k.N, k.S, k.T);
                continue;
            }
            if (g.Kind < 6) {
                static constexpr int Ends[3][2] = {{0, 1}, {0, 2}, {1, 2}};
                const TCorner* from = &c[Ends[g.Kind - 3][0]];
                const TCorner* to = &c[Ends[g.Kind - 3][1]];
                int k = g.K;
                // Two triangles sharing an edge may run along it in opposite directions. Starting
                // from the same end gives both the same rounding and so no cracks: with s = 3, K =
                // 1 in one triangle and K = 2 in the other both become the same k.
                if (Before(*to->Source, *from->Source)) {
                    std::swap(from, to);
                    k = s - k;
                }
                const auto& w = table.Edge[static_cast<size_t>(k)];
                const V3 p = from->P * w[0] + EdgeControl(*from, *to) * w[1] +
                             EdgeControl(*to, *from) * w[2] + to->P * w[3];
                V3 nn = Unit(from->N * w[4] + to->N * w[5] + EdgeNormal(*from, *to) * w[6]);
                // Opposing normals can cancel in the quadratic blend; the linear blend is then
                // tried instead.
                if (Dot(nn, nn) == 0) nn = Unit(from->N * w[7] + to->N * w[8]);
                Store(o, p, nn, from->S * w[7] + to->S * w[8], from->T * w[7] + to->T * w[8]);
                continue;
            }
            const auto& cw = g.Cubic;
            const V3 p = b[0] * cw[0] + b[1] * cw[1] + b[2] * cw[2] + b[3] * cw[3] + b[4] * cw[4] +
                         b[5] * cw[5] + b[6] * cw[6] + b[7] * cw[7] + b[8] * cw[8] + b111 * cw[9];
            const auto& q = g.Quadratic;
            V3 nn = Unit(n[0] * q[0] + n[1] * q[1] + n[2] * q[2] + n[3] * q[3] + n[4] * q[4] +
                         n[5] * q[5]);
            const auto& l = g.Linear;
            if (Dot(nn, nn) == 0) nn = Unit(c[0].N * l[0] + c[1].N * l[1] + c[2].N * l[2]);
            Store(o, p, nn, c[0].S * l[0] + c[1].S * l[1] + c[2].S * l[2],
                  c[0].T * l[0] + c[1].T * l[1] + c[2].T * l[2]);
        }
    }
}

void DrawPNTriangles(std::span<const TMD2DrawVertex> triangles, TPNTessellator* tessellator,
                     int level) {
    // Without a whole triangle no OpenGL state is touched.
    if (triangles.size() < 3) return;
    const bool curved = tessellator && level > 0;
    if (curved) {
        tessellator->Tessellate(triangles, level);
        float modelview[16];
        // OpenGL returns the matrix column by column, so its third row is at 2, 6, 10 and 14. The
        // view must already be set when this is called.
        gl::GetFloatv(GL_MODELVIEW_MATRIX, modelview);
        tessellator->SortNearestFirst({modelview[2], modelview[6], modelview[10], modelview[14]});
    }
    // Fetched only after Tessellate, which may move the vertex store when it grows.
    const TMD2DrawVertex* v = curved ? tessellator->Vertices().data() : triangles.data();
    constexpr GLsizei stride = sizeof(TMD2DrawVertex);
    gl::EnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl::EnableClientState(GL_NORMAL_ARRAY);
    gl::EnableClientState(GL_VERTEX_ARRAY);
    // The three arrays are interleaved in one vertex record, so they share a stride and differ
    // only in their first field. This relies on S and T, the normal and the position each being
    // stored consecutively.
    gl::TexCoordPointer(2, GL_FLOAT, stride, &v->S);
    gl::NormalPointer(GL_FLOAT, stride, &v->NX);
    gl::VertexPointer(3, GL_FLOAT, stride, &v->X);
    if (curved)
        gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(tessellator->Indices().size()),
                         GL_UNSIGNED_INT, tessellator->Indices().data());
    else
        gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(triangles.size() / 3 * 3));
}
