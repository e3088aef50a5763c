// plover's Quake 3 player: lower, upper and head parts linked by tag_torso and tag_head, their
// skins and textures, and the animation.cfg of its rows.
#include "Knight.h"
#include "QuakeModelWriter.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>
#include <tuple>

namespace {

// Rows of animation.cfg: name, frame count, looping frames, frames per second, pose.
struct TCfgRow {
    const char* Name;
    int Frames, Looping, FPS;
    TAnimation Pose;
};

// The order is fixed: WritePlayer chooses the parts by row number, 0 to 5 for both parts, 6 to 12
// for the torso and the rest for the legs, with 1, 3 and 5 as the dead rows. Adding or moving a
// row means adjusting those numbers too.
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
    // Not owned: the mesh must outlive the builder, since AddFrame asks it for normals.
    const TTubeMesh* Mesh;
    TMD3OutSurface Surface;
    std::vector<int> Source; // tube vertex of each surface vertex

    // Numbers the surface vertices in the order their pairs first turn up in the triangles. If
    // tube vertex 5 is used with U = 0 and U = 1 at the same V, it gets two surface vertices, both
    // with 5 in Source.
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
                    // push_back invalidates the iterator, so it is taken anew before the index is
                    // formed from it.
                    it = keys.end() - 1;
                }
                tri[static_cast<size_t>(k)] = static_cast<int32_t>(it - keys.begin());
            }
            Surface.Triangles.push_back(tri);
        }
        Surface.Vertices = static_cast<int32_t>(Source.size());
    }

    // Appends one pose, given as positions in the mesh's own vertex numbering. Normals are worked
    // out on the unmoved shape and then only turned, as a shift must not change a direction.
    void AddFrame(const std::vector<TVector3d>& local, const TFrame& to) {
        const std::vector<TVector3d> n = Mesh->Normals(local);
        for (const int v : Source) {
            const TVector3d p = to.Apply(local[static_cast<size_t>(v)]);
            const TVector3d q = Unit(to.Turn(n[static_cast<size_t>(v)]));
            // The 1/64 units are held in 16 bits: 1.5 becomes 96, and a coordinate has to stay
            // between -512 and just under 512 to fit.
            Surface.Positions.push_back({static_cast<int16_t>(std::lround(p.X * 64)),
                                         static_cast<int16_t>(std::lround(p.Y * 64)),
                                         static_cast<int16_t>(std::lround(p.Z * 64))});
            Surface.Normals.push_back(EncodeMD3Normal(q.X, q.Y, q.Z));
        }
        ++Surface.Frames;
    }
};

// The origin stays in plain model units, unlike the vertices with their factor of 64, and each
// axis of the frame fills one row of Axis.
TMD3OutTag Tag(const std::string& name, const TFrame& f) {
    TMD3OutTag t;
    t.Name = name;
    t.Origin = {static_cast<float>(f.O.X), static_cast<float>(f.O.Y), static_cast<float>(f.O.Z)};
    const TVector3d axes[3] = {f.X, f.Y, f.Z};
    for (int i = 0; i < 3; ++i)
        t.Axis[static_cast<size_t>(i)] = {static_cast<float>(axes[i].X),
                                          static_cast<float>(axes[i].Y),
                                          static_cast<float>(axes[i].Z)};
    return t;
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
    // Binary mode keeps the CR LF line ends of the texts as they are on every platform.
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

} // namespace

// Builds the lower and upper parts in one pass over the rows. The counter "first" runs on through
// all rows, also where a part gets no frames: the death rows fill 0 to 89, the torso rows 90 to
// 170, and the legs rows start at 171 although their first frame in lower.md3 is 90. Quake 3 takes
// the 81 torso frames off the legs rows when it loads the file.
void WritePlayer(const std::filesystem::path& dir) {
    const std::filesystem::path folder = dir / "players" / "knight";
    std::filesystem::create_directories(folder);
    const TKnightMeshes meshes = KnightMeshes();
    // The surface names have to match those in the .skin files below, which tie each one to its
    // texture.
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
        // BOTH_DEATH1 covers 0 to 29 and leaves "first" at 30, so BOTH_DEAD1 points at 29.
        const int rowFirst = deadRow ? first - 1 : first;
        cfg += std::to_string(rowFirst) + "\t" + std::to_string(row.Frames) + "\t" +
               std::to_string(row.Looping) + "\t" + std::to_string(row.FPS) + "\t\t// " + row.Name +
               "\r\n";
        if (r == 5 || r == 12) cfg += "\r\n";
        if (deadRow) continue;
        for (int f = 0; f < row.Frames; ++f) {
            // The time starts at 0 and stops short of 1: a row of 10 frames runs 0, 0.1 .. 0.9. A
            // cyclic pose thus has no doubled frame where the loop closes.
            const TPose pose = row.Pose(static_cast<double>(f) / row.Frames);
            // One pose serves both parts, so in the death rows frame n of lower.md3 fits frame n
            // of upper.md3.
            const TPosedKnight k = PoseKnight(meshes, pose);
            const bool both = r <= 5, torsoRow = r >= 6 && r <= 12;
            if (both || !torsoRow) {
                // Legs frames with the torso's tag; the torso of a legs row stands upright.
                legs.AddFrame(k.Lower, k.Body);
                // Body is part of the tag because the legs' vertices went through it too, and the
                // torso has to follow them.
                lower.Tags.push_back({Tag("tag_torso", k.Body.Then(k.Torso))});
            }
            if (both || torsoRow) {
                // Body and Torso are left out here, since tag_torso in lower.md3 carries them.
                torso.AddFrame(k.Upper, TFrame{});
                sword.AddFrame(k.Sword, TFrame{});
                upper.Tags.push_back({Tag("tag_head", k.Neck), Tag("tag_weapon", k.Hand)});
            }
        }
        first += row.Frames;
    }
    head.AddFrame(PoseKnight(meshes, Stand(0)).Head, TFrame{});
    // EncodeMD3 writes as many frame records as this says, so it must equal the frames in the
    // surfaces and the number of tag lists. The torso and sword grow together, so either could
    // give the count.
    lower.Frames = legs.Surface.Frames;
    upper.Frames = torso.Surface.Frames;
    headModel.Frames = 1;
    // The surfaces are copied, so this must come after the last AddFrame.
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
