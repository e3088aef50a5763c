// Curved point-normal triangles computed on the CPU, for drivers without the TRUFORM tessellator:
// every input triangle becomes a cubic Bezier patch through its corners, shaped by the corner
// normals, with quadratically varying normals and linear texture coordinates. Level n splits each
// edge into n + 1 segments, giving (n + 1)^2 triangles per input triangle. Points on an edge
// depend only on that edge's two corners, so neighbours sharing an edge share its points exactly.
#pragma once

#include "plover/LoadMD2.h"

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

inline constexpr int MaxSoftwarePNLevel = 7;

class TPNTessellator {
  public:
    // Tessellates a triangle list (three corners per triangle) at level 0 to MaxSoftwarePNLevel
    // (clamped). The result replaces the previous one; its buffers are kept and only grow.
    void Tessellate(std::span<const TMD2DrawVertex> triangles, int level);

    // The result: the grid vertices of every patch, one patch after the other, and the indices of
    // its triangles (three per triangle, wound as the input triangle).
    // Reorders the patches of the result nearest first, for a view in which a point p lies at eye
    // depth row[0] p.x + row[1] p.y + row[2] p.z + row[3] (the third row of the modelview matrix;
    // the viewer looks down -z). Behind a nearer patch the depth test then rejects a farther one
    // before it is shaded; with the depth test on the picture is the same. Vertices stay where
    // they are: only the order of the index blocks changes.
    void SortNearestFirst(const std::array<float, 4>& row);

    std::span<const TMD2DrawVertex> Vertices() const { return {VertexStore.data(), VertexCount}; }
    std::span<const uint32_t> Indices() const { return {IndexStore.data(), IndexCount}; }

  private:
    struct TGridPoint {
        // 0, 1, 2: corner P1, P2, P3; 3, 4, 5: K / s of the way along P1P2, P1P3, P2P3;
        // 6: inside the patch.
        int Kind, K;
        std::array<float, 10> Cubic;
        std::array<float, 6> Quadratic;
        std::array<float, 3> Linear; // w, u, v
    };
    struct TLevelTable {
        std::vector<TGridPoint> Points;
        std::vector<uint32_t> Pattern; // the triangles of one patch
        // Bernstein weights along an edge at k / s, k = 0 .. s: w^3, 3w^2u, 3wu^2, u^3, w^2, u^2,
        // wu, w, u.
        std::vector<std::array<float, 9>> Edge;
    };
    const TLevelTable& Table(int level);
    void EnsureIndices(const TLevelTable& table, size_t patches);

    std::array<TLevelTable, MaxSoftwarePNLevel + 1> Tables;
    std::vector<TMD2DrawVertex> VertexStore;
    std::vector<uint32_t> IndexStore;
    std::vector<std::pair<float, uint32_t>> PatchOrder; // (key, patch) of SortNearestFirst
    size_t VertexCount = 0, IndexCount = 0;
    int IndexedLevel = -1;
    size_t IndexedPatches = 0;
};

// Draws a triangle list from client arrays with the current context: tessellated at level when a
// tessellator is given and level > 0, else as it is.
void DrawPNTriangles(std::span<const TMD2DrawVertex> triangles, TPNTessellator* tessellator,
                     int level);
