// Demo data of egret: the heightmap "hm.bmp" (256 x 256 grey levels of rolling hills) and the
// ground texture "terrain.bmp" (512 x 512, coloured by height and slope of the same hills, with
// their shading painted in, since egret draws without lighting). Pixel (x, y) of either image,
// counted from its top-left corner, lies over the same ground.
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

// Grey levels of the heightmap: valleys at 16, the highest tops at 176.
constexpr double LowestGrey = 16, GreyRange = 160;

// Ground height at (u, v) in 0..1 (u across, v down the images), 0..1.
double Height(const TValueNoise& noise, double u, double v) {
    const double n = noise.Fractal(u * 3 + 0.5, v * 3 + 0.5, 4);
    const double stretched = std::clamp((n - 0.2) / 0.6, 0.0, 1.0);
    return stretched * stretched * (3 - 2 * stretched);
}

struct TColour {
    double R, G, B;
};

TColour Mix(TColour a, TColour b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

// Ground colour by height and steepness, before shading.
TColour Ground(double height, double steepness, double speckle) {
    const TColour sand{196, 180, 128}, grass{84, 132, 52}, forest{46, 92, 40}, rock{122, 110, 98},
        snow{240, 242, 248};
    TColour c = Mix(sand, grass, (height - 0.08) / 0.08);
    c = Mix(c, forest, (height - 0.3) / 0.15 + (speckle - 0.5));
    c = Mix(c, rock, (height - 0.62) / 0.1);
    c = Mix(c, rock, (steepness - 0.55) / 0.3);
    return Mix(c, snow, (height - 0.82) / 0.06 - steepness * 0.5);
}

} // namespace

void GenerateEgretData(const std::filesystem::path& binDir) {
    const TValueNoise hills(0x65677265, 12, 0, 1);
    const TValueNoise speckles(0x74726e, 64, 0, 1);

    TImage heightmap{256, 256, 3, {}};
    for (int y = 0; y < heightmap.Height; ++y)
        for (int x = 0; x < heightmap.Width; ++x) {
            const auto grey =
                uint8_t(std::lround(LowestGrey + Height(hills, x / 256.0, y / 256.0) * GreyRange));
            heightmap.Pixels.insert(heightmap.Pixels.end(), {grey, grey, grey});
        }
    WriteFile(binDir / "hm.bmp", EncodeBMP(heightmap));

    // The program lifts a grey level by 0.04 over a ground 32 units wide. The light comes from
    // the left, above and the viewer's side; its direction is taken as it stands.
    TTerrainShading shading;
    shading.Side = 512;
    shading.Rise = GreyRange * 0.04;
    shading.Extent = 32;
    shading.TowardsLight = {-0.45, 0.75, 0.48};
    const TImage texture = ShadedTerrainTexture(
        shading, [&](double u, double v) { return Height(hills, u, v); },
        [&](const TGroundPoint& p) {
            const double speckle = speckles.Fractal(p.U * 64, p.V * 64, 3);
            const TColour c = Ground(p.Height, p.Steepness * 2, speckle);
            const double shade = p.Light * (0.9 + 0.2 * speckle);
            const double channels[] = {c.R, c.G, c.B};
            std::array<uint8_t, 3> rgb;
            for (int i = 0; i < 3; ++i)
                rgb[i] = uint8_t(std::clamp(channels[i] * shade, 0.0, 255.0));
            return rgb;
        });
    WriteFile(binDir / "terrain.bmp", EncodeBMP(texture));
}
