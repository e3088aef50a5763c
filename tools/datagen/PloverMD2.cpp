// plover's Quake 2 model: the knight's parts as one mesh, a frame per pose of the 20 standard
// animations (198 frames), with the GL commands of its tube strips and cap fans.
#include "Knight.h"
#include "QuakeModelWriter.h"
#include "formats/MD2Format.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// For unit vectors the largest dot product means the smallest angle. Starting at -2, below any
// such product, lets the first entry win at once; ties keep the lower index. The result is a byte,
// so the table may hold at most 256 entries.
uint8_t NearestMD2Normal(TVector3d n, const std::vector<TVector3d>& table) {
    size_t best = 0;
    double bestDot = -2;
    for (size_t i = 0; i < table.size(); ++i) {
        const double d = Dot(n, table[i]);
        if (d > bestDot) bestDot = d, best = i;
    }
    return static_cast<uint8_t>(best);
}

// The viewer's normal table (formats/MD2Format.h), the standard Quake 2 normals, taken from
// their published values at double precision.
std::vector<TVector3d> MD2NormalTable() {
    // The included rows become the initialiser in place, and their order is the meaning of the
    // indices NearestMD2Normal returns.
    static const double table[MD2NormalCount][3] = {
#include "formats/MD2Normals.inc"
    };
    std::vector<TVector3d> result;
    for (const auto& n : table)
        result.push_back({n[0], n[1], n[2]});
    return result;
}

} // namespace

// Commands and triangles are built once, since the topology is the same in each frame; only
// positions and normals follow the pose. Files are written last, after the frame count has been
// checked.
void WriteMD2(const std::filesystem::path& dir) {
    const TKnightMeshes meshes = KnightMeshes();
    // One mesh of all parts: lower, upper, head, sword.
    const std::vector<const TTubeMesh*> parts{&meshes.Lower, &meshes.Upper, &meshes.Head,
                                              &meshes.Sword};
    // Each part counts its vertices from 0, so its indices are shifted by the vertices before it:
    // 0, 36, 70 and 80 for the four parts. The add calls below must append in this same order.
    std::vector<int> offsets;
    int total = 0;
    for (const TTubeMesh* part : parts) {
        offsets.push_back(total);
        total += part->VertexCount;
    }
    const std::vector<TVector3d> normalTable = MD2NormalTable();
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
                // Every corner gets a texture coordinate of its own, since a seam vertex has two.
                // The index is the size before the push, so it must be read first.
                record[static_cast<size_t>(3 + k)] = static_cast<uint16_t>(model.TexCoords.size());
                // Whole pixels of the 256-pixel skin drawn below: U = 0.25 becomes 64. The
                // commands above keep the fractions.
                model.TexCoords.push_back(
                    {static_cast<int16_t>(t[static_cast<size_t>(k)].U * 256),
                     static_cast<int16_t>(t[static_cast<size_t>(k)].V * 256)});
            }
            model.Triangles.push_back(record);
        }

    // Runs parallel to MD2Rows. The frame number is appended, so the first frame of pain1 is
    // called pain11.
    static const char* const names[] = {"stand",  "run",     "attack",  "pain1",  "pain2",
                                        "pain3",  "jump",    "flip",    "salute", "taunt",
                                        "wave",   "point",   "crstand", "crwalk", "crattack",
                                        "crpain", "crdeath", "death",   "death",  "death"};
    const std::vector<TRow> rows = MD2Rows();
    int rowIndex = 0;
    for (const TRow& row : rows) {
        for (int f = 0; f < row.Frames; ++f) {
            // The phase stops short of 1: 40 frames run from 0 to 0.975, so a loop does not show
            // its first pose twice.
            const TPosedKnight k =
                PoseKnight(meshes, row.Pose(static_cast<double>(f) / row.Frames));
            std::vector<TVector3d> world;
            std::vector<TVector3d> normals;
            auto add = [&](const TTubeMesh& mesh, const std::vector<TVector3d>& local,
                           const TFrame& to) {
                // Normals are taken in the part's own frame and then only turned, as a shift of
                // origin must not affect a direction.
                const std::vector<TVector3d> n = mesh.Normals(local);
                for (size_t v = 0; v < local.size(); ++v) {
                    world.push_back(to.Apply(local[v]));
                    normals.push_back(Unit(to.Turn(n[v])));
                }
            };
            add(meshes.Lower, k.Lower, k.Body);
            add(meshes.Upper, k.Upper, k.Body.Then(k.Torso));
            add(meshes.Head, k.Head, k.Body.Then(k.Torso).Then(k.Neck));
            // The sword takes the torso's frame without k.Hand, because PoseKnight already placed
            // it at the hand in torso coordinates.
            add(meshes.Sword, k.Sword, k.Body.Then(k.Torso));
            // A box fitted to each frame makes the best of 8 bits per coordinate: an extent of 51
            // units gives steps of 0.2.
            TVector3d lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
            for (const TVector3d& q : world) {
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
                // Rounding to the nearest step keeps the error within half a step. A flat axis has
                // scale 0 and stores 0 instead of dividing by it, and the clamp keeps the cast
                // within a byte.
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
    // Catches a changed row in MD2Rows before anything is written.
    if (model.Frames.size() != 198) throw std::logic_error("the knight needs 198 frames");
    std::filesystem::create_directories(dir / "pknight");
    WriteFile(dir / "pknight" / "tris.md2", EncodeMD2(model));
    // The fixed seed makes repeated runs draw the same grain.
    WriteFile(dir / "pknight" / "evil.jpg", EncodeJPEG(KnightSkin(256, 20011), 92));
}
