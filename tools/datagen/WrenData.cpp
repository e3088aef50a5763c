// Demo data of wren: the heightmap "hm1k.bmp" (1024 x 1024 grey levels, 24 bit: rolling hills
// with a few higher peaks) and the ground texture "terrain.jpg" (512 x 512) that covers it once,
// coloured by height (meadow, earth, rock, snow) and lit from the upper left, since the program
// draws without lighting. Both images span the same square, top row first, so that the texture's
// pixel (u, v) lies over the heightmap's pixel (2u, 2v).
#include "Generators.h"
#include "ImageWriters.h"
#include "TerrainTexture.h"
#include "ValueNoise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Height of the square's point (u, v), both 0..1 (v downwards), as 0..1.
double Height(const TValueNoise& hills, double u, double v) {
    double h = 0.45 + 0.42 * hills.Fractal(u * 5 + 3, v * 5 + 7, 5);
    // Two broad peaks and a valley give the view some shape.
    const auto bump = [](double du, double dv, double radius) {
        return std::exp(-(du * du + dv * dv) / (radius * radius));
    };
    h += 0.30 * bump(u - 0.30, v - 0.35, 0.16) + 0.22 * bump(u - 0.72, v - 0.62, 0.12);
    h -= 0.25 * bump(u - 0.55, v - 0.20, 0.14);
    return std::clamp(h, 0.0, 1.0);
}

struct TColour {
    double R, G, B;
};

TColour Mix(const TColour& a, const TColour& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

// The ground's colour at height h (0..1) and steepness (0 flat .. 1 steep).
TColour Ground(double h, double steepness) {
    const TColour meadow{0.28, 0.50, 0.16}, grass{0.42, 0.58, 0.22}, earth{0.52, 0.42, 0.28},
        rock{0.55, 0.53, 0.50}, snow{0.94, 0.95, 0.97};
    TColour c = Mix(meadow, grass, h / 0.35);
    c = Mix(c, earth, (h - 0.45) / 0.15);
    c = Mix(c, rock, (h - 0.65) / 0.12);
    c = Mix(c, rock, steepness * 1.6 - 0.4); // steep flanks show rock
    return Mix(c, snow, (h - 0.84) / 0.06);
}

uint8_t Byte(double value) {
    return uint8_t(std::clamp(std::lround(value * 255), 0L, 255L));
}

} // namespace

void GenerateWrenData(const std::filesystem::path& binDir) {
    const TValueNoise hills(20061, 64), detail(7113, 128);

    constexpr int MapSide = 1024;
    TImage heightmap{MapSide, MapSide, 3, {}};
    heightmap.Pixels.reserve(size_t(MapSide) * MapSide * 3);
    for (int y = 0; y < MapSide; ++y)
        for (int x = 0; x < MapSide; ++x) {
            const uint8_t grey = Byte(Height(hills, (x + 0.5) / MapSide, (y + 0.5) / MapSide));
            heightmap.Pixels.insert(heightmap.Pixels.end(), {grey, grey, grey});
        }
    WriteFile(binDir / "hm1k.bmp", EncodeBMP(heightmap));

    // The program raises a grey level to about 0.0395 units on a square 32 units wide. The light
    // comes from the upper left (x right, z down the map).
    TTerrainShading shading;
    shading.Side = 512;
    shading.PixelOffset = 0.5;
    shading.Rise = 255 * 65793 / 10000 * 0.006;
    shading.Extent = 32;
    shading.TowardsLight = {-0.55, 0.70, -0.45};
    shading.LightLength = std::sqrt(Dot(shading.TowardsLight, shading.TowardsLight));
    const TImage texture = ShadedTerrainTexture(
        shading, [&](double u, double v) { return Height(hills, u, v); },
        [&](const TGroundPoint& p) {
            const double grain = 1 + 0.10 * detail.Fractal(p.U * 96, p.V * 96, 3);
            const TColour c = Ground(p.Height, p.Steepness);
            return std::array<uint8_t, 3>{Byte(c.R * p.Light * grain), Byte(c.G * p.Light * grain),
                                          Byte(c.B * p.Light * grain)};
        });
    WriteFile(binDir / "terrain.jpg", EncodeJPEG(texture, 90));
}
