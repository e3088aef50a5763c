// Demo data of heron: models/Heron_d.3d, Heron_a.3d, Heron.uc and the skin Heron.jpg, a wading
// bird built from tubes (body, neck, head, beak, legs, toes, wings, tail) and posed for each frame
// of its sequences. The viewer draws a model in its own coordinates looking down -z, so the bird
// stands with y up, turned a little towards the viewer. Triangles are wound counter-clockwise seen
// from outside.
#include "Generators.h"
#include "ImageWriters.h"
#include "UnrealMeshWriter.h"
#include "base/Vector3.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

TVector3d Lerp(TVector3d a, TVector3d b, double t) {
    return a + (b - a) * t;
}
TVector3d Bezier(TVector3d p0, TVector3d p1, TVector3d p2, TVector3d p3, double t) {
    const double s = 1 - t;
    return p0 * (s * s * s) + p1 * (3 * s * s * t) + p2 * (3 * s * t * t) + p3 * (t * t * t);
}
TVector3d Direction(double degrees) {
    return {std::cos(degrees * Pi / 180), std::sin(degrees * Pi / 180), 0};
}

// A region of the skin, in texture bytes (v = 0 is the bottom row of the image).
struct TRegion {
    int U0, V0, U1, V1;
};

// One ring of a tube: its centre and its two radii, along the reference axis (projected across
// the tube) and along the axis perpendicular to both.
struct TRing {
    TVector3d Centre;
    double RadiusA, RadiusB;
};

struct TTubePose {
    std::vector<TRing> Rings;
    TVector3d Reference;
    TVector3d StartCap, EndCap;
};

// A tube whose ring radii follow profile(s) for s in 0..1 along a polyline of centres; the caps
// sit capLength beyond the end rings.
TTubePose Tube(const std::vector<TVector3d>& centres, TVector3d reference, double radiusA,
               double radiusB, double (*profile)(double), double startCap = 0, double endCap = 0) {
    TTubePose pose;
    pose.Reference = reference;
    const size_t n = centres.size();
    for (size_t i = 0; i < n; ++i) {
        const double s = (i + 1.0) / (n + 1.0);
        pose.Rings.push_back({centres[i], radiusA * profile(s), radiusB * profile(s)});
    }
    pose.StartCap = centres.front() - Unit(centres[1] - centres[0]) * startCap;
    pose.EndCap = centres.back() + Unit(centres[n - 1] - centres[n - 2]) * endCap;
    return pose;
}

std::vector<TVector3d> Line(TVector3d from, TVector3d to, int rings) {
    std::vector<TVector3d> points;
    for (int i = 0; i < rings; ++i)
        points.push_back(Lerp(from, to, (i + 0.5) / rings));
    return points;
}

double Round(double s) {
    return std::pow(std::sin(Pi * s), 0.55);
}
double Taper(double s) {
    return 1.0 - 0.55 * s;
}
double Even(double) {
    return 1.0;
}
double Cone(double s) {
    return 1.05 - s;
}
double Wing(double s) {
    return s < 0.3 ? 0.75 + s : 1.05 - 1.1 * (s - 0.3);
}

// The topology and texture mapping of every tube, built once; vertices per frame.
struct TMeshBuilder {
    std::vector<TUnrealFaceRecord> Faces;
    int VertexCount = 0;

    struct TTubeShape {
        int Rings, Sides;
    };
    std::vector<TTubeShape> Shapes;

    void AddTube(int rings, int sides, TRegion r, uint8_t type = 0) {
        const int base = VertexCount;
        auto vertex = [&](int ring, int side) { return base + ring * sides + side % sides; };
        auto u = [&](double side) {
            return static_cast<uint8_t>(r.U0 + (r.U1 - r.U0) * side / sides);
        };
        auto v = [&](double ring) {
            return static_cast<uint8_t>(r.V0 + (r.V1 - r.V0) * (ring + 1) / (rings + 1));
        };
        auto face = [&](std::array<int, 3> corners, std::array<std::array<uint8_t, 2>, 3> uv) {
            TUnrealFaceRecord f;
            for (int k = 0; k < 3; ++k)
                f.Vertex[k] = static_cast<uint16_t>(corners[k]);
            f.UV = uv;
            f.Type = type;
            Faces.push_back(f);
        };
        for (int i = 0; i + 1 < rings; ++i)
            for (int k = 0; k < sides; ++k) {
                const std::array<uint8_t, 2> a{u(k), v(i)}, b{u(k + 1), v(i)},
                    c{u(k + 1), v(i + 1)}, d{u(k), v(i + 1)};
                face({vertex(i, k), vertex(i, k + 1), vertex(i + 1, k + 1)}, {a, b, c});
                face({vertex(i, k), vertex(i + 1, k + 1), vertex(i + 1, k)}, {a, c, d});
            }
        const int startCap = base + rings * sides, endCap = startCap + 1;
        for (int k = 0; k < sides; ++k) {
            const uint8_t mid = u(k + 0.5);
            face({startCap, vertex(0, k + 1), vertex(0, k)},
                 {{{mid, static_cast<uint8_t>(r.V0)}, {u(k + 1), v(0)}, {u(k), v(0)}}});
            face({endCap, vertex(rings - 1, k), vertex(rings - 1, k + 1)},
                 {{{mid, static_cast<uint8_t>(r.V1)},
                   {u(k), v(rings - 1)},
                   {u(k + 1), v(rings - 1)}}});
        }
        VertexCount = endCap + 1;
        Shapes.push_back({rings, sides});
    }
};

void AppendTubeVertices(const TTubePose& pose, int sides, std::vector<TVector3d>& out) {
    const size_t n = pose.Rings.size();
    for (size_t i = 0; i < n; ++i) {
        const TVector3d next = pose.Rings[std::min(i + 1, n - 1)].Centre;
        const TVector3d previous = pose.Rings[i == 0 ? 0 : i - 1].Centre;
        const TVector3d t = Unit(next - previous);
        const TVector3d a = Unit(pose.Reference - t * Dot(pose.Reference, t));
        const TVector3d b = Cross(t, a);
        const TRing& ring = pose.Rings[i];
        for (int k = 0; k < sides; ++k) {
            const double phi = 2 * Pi * k / sides;
            out.push_back(ring.Centre + a * (std::cos(phi) * ring.RadiusA) +
                          b * (std::sin(phi) * ring.RadiusB));
        }
    }
    out.push_back(pose.StartCap);
    out.push_back(pose.EndCap);
}

// Skin regions.
constexpr TRegion BodySkin{0, 128, 127, 255}, WingSkin{128, 128, 255, 255},
    NeckSkin{0, 64, 127, 127}, HeadSkin{0, 0, 63, 63}, BeakSkin{64, 0, 127, 63},
    LegSkin{128, 0, 191, 127}, TailSkin{192, 0, 255, 127};

constexpr int BodyRings = 9, BodySides = 10, NeckRings = 9, NeckSides = 8, HeadRings = 6,
              HeadSides = 8, BeakRings = 5, BeakSides = 6, LegRings = 7, LegSides = 5, ToeRings = 3,
              ToeSides = 4, WingRings = 8, WingSides = 6, TailRings = 4, TailSides = 6;

// The pose of one frame.
struct TPose {
    double Bob = 0;            // body height
    TVector3d Head{48, 88, 0}; // centre of the head
    double HeadAngle = -8;     // direction of the beak, degrees from +x
    double NeckReach = 0;      // 0 upright .. 1 stretched forward and down
    double Hip[2] = {0, 0};    // leg angles from straight down, degrees, forward positive
    double Knee[2] = {0, 0};   // bend of the lower leg backwards, degrees
    bool Spread = false;       // wings open
    double Flap = 0;           // wing angle above the horizontal, degrees
};

std::vector<TVector3d> PoseVertices(const TPose& p) {
    std::vector<TVector3d> v;
    const TVector3d lift{0, p.Bob, 0};

    // Body: an egg from the tail end to the chest.
    AppendTubeVertices(
        Tube(Line(TVector3d{-46, 6, 0} + lift, TVector3d{40, 22, 0} + lift, BodyRings), {0, 0, 1},
             23, 26, Round, 4, 4),
        BodySides, v);

    // Neck: an S curve from the chest up into the back of the head.
    const TVector3d neckBase = TVector3d{30, 24, 0} + lift;
    const TVector3d beak = Direction(p.HeadAngle);
    const TVector3d up = Lerp(TVector3d{-6, 36, 0}, TVector3d{22, 6, 0}, p.NeckReach);
    std::vector<TVector3d> neck;
    for (int i = 0; i < NeckRings; ++i)
        neck.push_back(Bezier(neckBase, neckBase + up, p.Head - beak * 26 + TVector3d{0, -8, 0},
                              p.Head - beak * 9, (i + 0.5) / NeckRings));
    AppendTubeVertices(Tube(neck, {0, 0, 1}, 9, 8, Taper), NeckSides, v);

    // Head and beak.
    AppendTubeVertices(
        Tube(Line(p.Head - beak * 11, p.Head + beak * 9, HeadRings), {0, 0, 1}, 9, 10, Round, 2, 1),
        HeadSides, v);
    AppendTubeVertices(
        Tube(Line(p.Head + beak * 7, p.Head + beak * 44, BeakRings), {0, 0, 1}, 4, 4.5, Cone, 0, 4),
        BeakSides, v);

    // Legs with three toes each.
    for (int side = 0; side < 2; ++side) {
        const double z = side == 0 ? 10 : -10;
        const TVector3d hip = TVector3d{-4, -8, z} + lift;
        const TVector3d knee = hip + Direction(-90 + p.Hip[side]) * 46;
        const double footY = -108;
        TVector3d lower = Direction(-90 + p.Hip[side] - p.Knee[side]);
        TVector3d foot = knee + lower * 52;
        if (foot.Y < footY) foot = knee + lower * ((knee.Y - footY) / -lower.Y);
        std::vector<TVector3d> leg;
        for (int i = 0; i < LegRings; ++i) {
            const double t = (i + 0.5) / LegRings;
            leg.push_back(t < 0.45 ? Lerp(hip, knee, t / 0.45)
                                   : Lerp(knee, foot, (t - 0.45) / 0.55));
        }
        AppendTubeVertices(Tube(leg, {0, 0, 1}, 4, 4, Even, 2, 2), LegSides, v);
        const double lifted = std::max(0.0, foot.Y - footY);
        for (double toe : {-25.0, 0.0, 25.0}) {
            const double yaw = toe * Pi / 180;
            const TVector3d along{std::cos(yaw), -lifted / 60, std::sin(yaw)};
            const TVector3d start = foot + TVector3d{0, -2, 0};
            AppendTubeVertices(
                Tube(Line(start, start + along * 22, ToeRings), {0, 1, 0}, 2, 2.5, Cone, 1, 2),
                ToeSides, v);
        }
    }

    // Wings: folded along the body's sides, or spread and flapping.
    for (int side = 0; side < 2; ++side) {
        const double s = side == 0 ? 1 : -1;
        const TVector3d shoulder = TVector3d{20, 26, 16 * s} + lift;
        TVector3d along, chord;
        if (p.Spread) {
            const double a = p.Flap * Pi / 180;
            along = Unit({-0.35, std::sin(a), s * std::cos(a)});
            chord = {1, 0, 0};
        } else {
            along = Unit({-1, -0.12, 0.22 * s});
            chord = {0, 1, 0};
        }
        AppendTubeVertices(
            Tube(Line(shoulder, shoulder + along * 72, WingRings), chord, 17, 3, Wing, 2, 6),
            WingSides, v);
    }

    // Tail: a short flat fan behind the body.
    AppendTubeVertices(
        Tube(Line(TVector3d{-42, 8, 0} + lift, TVector3d{-70, -2, 0} + lift, TailRings), {0, 0, 1},
             12, 3, Even, 1, 4),
        TailSides, v);
    return v;
}

TMeshBuilder BuildTopology() {
    TMeshBuilder m;
    m.AddTube(BodyRings, BodySides, BodySkin);
    m.AddTube(NeckRings, NeckSides, NeckSkin);
    m.AddTube(HeadRings, HeadSides, HeadSkin);
    m.AddTube(BeakRings, BeakSides, BeakSkin);
    for (int side = 0; side < 2; ++side) {
        m.AddTube(LegRings, LegSides, LegSkin);
        for (int toe = 0; toe < 3; ++toe)
            m.AddTube(ToeRings, ToeSides, LegSkin);
    }
    for (int side = 0; side < 2; ++side)
        m.AddTube(WingRings, WingSides, WingSkin);
    m.AddTube(TailRings, TailSides, TailSkin);
    return m;
}

struct TSequence {
    const char* Name;
    int Frames;
    const char* Rate;        // nullptr: the default rate
    TPose (*Pose)(double t); // t in 0..1 over the sequence, not reaching 1
};

TPose WalkPose(double t) {
    TPose p;
    const double phase = 2 * Pi * t;
    p.Bob = 2 * std::abs(std::sin(phase));
    p.Hip[0] = 24 * std::sin(phase);
    p.Hip[1] = -24 * std::sin(phase);
    p.Knee[0] = 30 * std::max(0.0, std::cos(phase));
    p.Knee[1] = 30 * std::max(0.0, -std::cos(phase));
    p.Head = TVector3d{50 + 8 * std::sin(2 * phase), 86 + p.Bob, 0};
    p.NeckReach = 0.12 + 0.1 * std::sin(2 * phase);
    return p;
}

TPose FlapPose(double t) {
    TPose p;
    p.Spread = true;
    p.Flap = 20 + 45 * std::cos(2 * Pi * t);
    p.Bob = 4 * std::sin(2 * Pi * t);
    p.Head = TVector3d{50, 90 + p.Bob, 0};
    p.HeadAngle = 4;
    return p;
}

TPose StandPose(double t) {
    TPose p;
    const double breath = std::sin(2 * Pi * t);
    p.Bob = breath;
    p.Head = TVector3d{47 + 2 * breath, 89 + 2 * breath, 0};
    p.HeadAngle = -8 + 6 * breath;
    return p;
}

TPose PeckPose(double t) {
    TPose p;
    const double reach = std::pow(std::sin(Pi * t), 2);
    p.NeckReach = reach;
    p.Head = Lerp(TVector3d{48, 88, 0}, TVector3d{92, -62, 0}, reach);
    p.HeadAngle = -8 - 62 * reach;
    p.Hip[0] = p.Hip[1] = -10 * reach;
    p.Bob = -6 * reach;
    return p;
}

const TSequence Sequences[] = {
    {"Walk", 16, nullptr, WalkPose},
    {"Flap", 10, "20", FlapPose},
    {"Stand", 12, "10", StandPose},
    {"Peck", 16, "12.5", PeckPose},
};

// The whole model turned by yaw degrees about y, in whole file units.
TUnrealPoint Place(TVector3d v, double yaw) {
    const double c = std::cos(yaw * Pi / 180), s = std::sin(yaw * Pi / 180);
    return {static_cast<int>(std::lround(c * v.X + s * v.Z)), static_cast<int>(std::lround(v.Y)),
            static_cast<int>(std::lround(-s * v.X + c * v.Z))};
}

std::string Script(const std::string& name) {
    std::string s =
        "//=============================================================================\r\n"
        "// " +
        name +
        ": a wading bird.\r\n"
        "//=============================================================================\r\n"
        "class " +
        name +
        " extends Actor;\r\n\r\n"
        "#exec MESH IMPORT MESH=" +
        name + " ANIVFILE=MODELS\\" + name + "_a.3d DATAFILE=MODELS\\" + name +
        "_d.3d X=0 Y=0 Z=0\r\n"
        "#exec MESH ORIGIN MESH=" +
        name + " X=0 Y=0 Z=0\r\n\r\n";
    int start = 0;
    for (const TSequence& q : Sequences) {
        s += "#exec MESH SEQUENCE MESH=" + name + " SEQ=" + q.Name +
             " STARTFRAME=" + std::to_string(start) + " NUMFRAMES=" + std::to_string(q.Frames);
        if (q.Rate) s += std::string(" RATE=") + q.Rate;
        s += "\r\n";
        start += q.Frames;
    }
    s += "#exec MESH SEQUENCE MESH=" + name +
         " SEQ=All STARTFRAME=0 NUMFRAMES=" + std::to_string(start) +
         "\r\n\r\n"
         "#exec TEXTURE IMPORT NAME=J" +
         name + "1 FILE=MODELS\\" + name +
         ".jpg GROUP=Skins\r\n"
         "#exec MESHMAP SETTEXTURE MESHMAP=" +
         name + " NUM=0 TEXTURE=J" + name + "1\r\n";
    return s;
}

// ---- the skin ------------------------------------------------------------------------------

struct TSkin {
    static constexpr int Size = 256;
    TImage Image{Size, Size, 3, std::vector<uint8_t>(Size* Size * 3)};
    std::mt19937 Random{0x48e80}; // fixed seed: the same skin on every build

    double Noise() { return static_cast<double>(Random() % 1000) / 1000.0; }

    // Texture coordinates (v from the bottom) to an image pixel.
    void Put(int u, int v, double r, double g, double b) {
        if (u < 0 || v < 0 || u >= Size || v >= Size) return;
        uint8_t* px = &Image.Pixels[(static_cast<size_t>(Size - 1 - v) * Size + u) * 3];
        px[0] = static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
        px[1] = static_cast<uint8_t>(std::clamp(g, 0.0, 255.0));
        px[2] = static_cast<uint8_t>(std::clamp(b, 0.0, 255.0));
    }

    template <typename Colour> void Fill(TRegion r, Colour colour) {
        for (int v = r.V0; v <= r.V1; ++v)
            for (int u = r.U0; u <= r.U1; ++u) {
                const double x = (u - r.U0) / double(r.U1 - r.U0 + 1);
                const double y = (v - r.V0) / double(r.V1 - r.V0 + 1);
                double c[3];
                colour(x, y, c);
                const double grain = (Noise() - 0.5) * 14;
                Put(u, v, c[0] + grain, c[1] + grain, c[2] + grain);
            }
    }
};

TImage MakeSkin() {
    TSkin skin;
    // Body: blue-grey feathers in overlapping scallops, paler underneath (the middle of u).
    skin.Fill(BodySkin, [](double x, double y, double* c) {
        const double scallop = std::fmod(y * 14 + 0.5 * std::sin(x * 40), 1.0);
        const double under = std::exp(-std::pow((x - 0.25) * 5, 2));
        const double shade = 0.82 + 0.18 * scallop;
        c[0] = (120 + 90 * under) * shade;
        c[1] = (135 + 80 * under) * shade;
        c[2] = (160 + 60 * under) * shade;
    });
    // Wings: slate grey coverts near the shoulder, long dark flight feathers towards the tip.
    skin.Fill(WingSkin, [](double x, double y, double* c) {
        const double feather = 0.75 + 0.25 * std::abs(std::sin(x * Pi * 9));
        const double tip = std::clamp((y - 0.55) * 3, 0.0, 1.0);
        c[0] = (110 - 70 * tip) * feather;
        c[1] = (122 - 75 * tip) * feather;
        c[2] = (145 - 80 * tip) * feather;
    });
    // Neck: white with a black streak down the front (u 0.25 faces +x).
    skin.Fill(NeckSkin, [](double x, double, double* c) {
        const double streak = std::abs(x - 0.25) < 0.05 ? 1 : 0;
        const double v = 235 - 200 * streak;
        c[0] = v;
        c[1] = v;
        c[2] = v + 5;
    });
    // Head: white with a black crest over the top (u 0.75 faces +y) and a yellow eye on each side.
    skin.Fill(HeadSkin, [](double x, double y, double* c) {
        const double crest = std::abs(x - 0.75) < 0.12 ? 1 : 0;
        double r = 240 - 215 * crest, g = 240 - 215 * crest, b = 242 - 215 * crest;
        for (double eye : {0.96, 0.54})
            if (std::hypot((x - eye) * 2.0, y - 0.6) < 0.09) {
                const bool pupil = std::hypot((x - eye) * 2.0, y - 0.6) < 0.04;
                r = pupil ? 10 : 250;
                g = pupil ? 10 : 205;
                b = pupil ? 10 : 30;
            }
        c[0] = r;
        c[1] = g;
        c[2] = b;
    });
    skin.Fill(BeakSkin, [](double, double y, double* c) {
        c[0] = 235 - 40 * y;
        c[1] = 180 - 70 * y;
        c[2] = 40;
    });
    // Legs: olive yellow with scale rings.
    skin.Fill(LegSkin, [](double, double y, double* c) {
        const double ring = 0.85 + 0.15 * std::abs(std::sin(y * Pi * 24));
        c[0] = 170 * ring;
        c[1] = 150 * ring;
        c[2] = 70 * ring;
    });
    skin.Fill(TailSkin, [](double x, double, double* c) {
        const double feather = 0.8 + 0.2 * std::abs(std::sin(x * Pi * 6));
        c[0] = 80 * feather;
        c[1] = 88 * feather;
        c[2] = 104 * feather;
    });
    return skin.Image;
}

} // namespace

void GenerateHeronData(const std::filesystem::path& binDir) {
    const std::string name = "Heron";
    const std::filesystem::path folder = binDir / "models";
    std::filesystem::create_directories(folder);

    const TMeshBuilder topology = BuildTopology();
    constexpr double Yaw = -32; // the beak turned towards the viewer
    std::vector<std::vector<TUnrealPoint>> frames;
    for (const TSequence& q : Sequences)
        for (int f = 0; f < q.Frames; ++f) {
            std::vector<TUnrealPoint> frame;
            for (const TVector3d& v : PoseVertices(q.Pose(static_cast<double>(f) / q.Frames)))
                frame.push_back(Place(v, Yaw));
            if (frame.size() != static_cast<size_t>(topology.VertexCount))
                throw std::logic_error("heron: a pose does not match the mesh's topology");
            frames.push_back(std::move(frame));
        }

    WriteFile(folder / (name + "_d.3d"),
              EncodeUnrealDataFile(topology.Faces, static_cast<uint16_t>(topology.VertexCount)));
    WriteFile(folder / (name + "_a.3d"), EncodeUnrealAnimFile(frames));
    const std::string script = Script(name);
    WriteFile(folder / (name + ".uc"), std::vector<uint8_t>(script.begin(), script.end()));
    WriteFile(folder / (name + ".jpg"), EncodeJPEG(MakeSkin(), 90));
}
