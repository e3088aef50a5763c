// The generated terrain model: what the program relies on, and that every mesh was paired with
// its own pivot (tiles that meet at a seam share their border heights after centring).
#include "kestrel/gl3ds.h"

#include <gtest/gtest.h>
#include <map>
#include <utility>

namespace {

TEST(TerrainData, LoadsAsNamedTileMeshesWithMaterialsAndSeamlessPivots) {
    TAll3DSMesh model;
    Load3DSFile(std::string(KESTREL_BIN_DIR) + "/models/terrain.3ds", model);
    EXPECT_EQ(model.Version, 3);
    ASSERT_EQ(model.MeshCount, 16);
    EXPECT_EQ(model.MaterialCount, 4);
    std::map<std::pair<float, float>, float> heights; // one height per (x, y) on the ground
    size_t shared = 0;
    for (const T3DSMesh& mesh : model.Meshes) {
        EXPECT_FALSE(mesh.Name.empty());
        EXPECT_LE(mesh.VertexCount, 65535);
        EXPECT_GT(mesh.IndexCount, 0u);
        EXPECT_NE(mesh.Pivot, TVector3f{});
        EXPECT_FALSE(mesh.MaterialNames.empty());
        for (const TVector3f& v : mesh.Vertices) {
            auto [at, added] = heights.emplace(std::make_pair(v.X, v.Y), v.Z);
            if (!added) {
                ++shared;
                EXPECT_NEAR(at->second, v.Z, 1e-3) << mesh.Name << " at " << v.X << ", " << v.Y;
            }
        }
    }
    EXPECT_GT(shared, 0u);
    // The viewer starts at 25 units (0.25 after the program's scale) above the valley floor.
    EXPECT_LT(heights.at({0.0f, 0.0f}), 25.0f);
}

} // namespace
