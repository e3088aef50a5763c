/*
 * Paints the ground pixel by pixel: it samples the height function at the pixel and one pixel to
 * each of its four sides, derives slope, steepness and light from that, and leaves the final
 * colour to the caller's function.
 */
#include "TerrainTexture.h"

#include <algorithm>
#include <cmath>

TImage
ShadedTerrainTexture(const TTerrainShading& shading,
                     const std::function<double(double u, double v)>& height,
                     const std::function<std::array<uint8_t, 3>(const TGroundPoint&)>& colour) {
    const int side = shading.Side;
    const double step = 1.0 / side, rise = shading.Rise, extent = shading.Extent;
    const TVector3d& l = shading.TowardsLight;
    TImage texture{side, side, 3, {}};
    texture.Pixels.reserve(size_t(side) * side * 3);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            TGroundPoint p;
            p.U = (x + shading.PixelOffset) * step;
            p.V = (y + shading.PixelOffset) * step;
            p.Height = height(p.U, p.V);
            // The two samples lie two pixels apart, which at Side 512 and Extent 32 is 0.125
            // units. Border pixels can ask for heights just outside 0..1, so the height function
            // has to accept them.
            const double dx =
                (height(p.U + step, p.V) - height(p.U - step, p.V)) * rise / (2 * step * extent);
            const double dz =
                (height(p.U, p.V + step) - height(p.U, p.V - step)) * rise / (2 * step * extent);
            // The normal of y = f(x, z) is (-df/dx, 1, -df/dz).
            const double length = std::sqrt(dx * dx + 1 + dz * dz);
            const double lambert =
                std::max(0.0, (-dx * l.X + l.Y - dz * l.Z) / (length * shading.LightLength));
            // A slope of 45 degrees has length 1.414, which gives 0.293.
            p.Steepness = 1 - 1 / length;
            p.Light = 0.35 + 0.75 * lambert;
            const std::array<uint8_t, 3> rgb = colour(p);
            texture.Pixels.insert(texture.Pixels.end(), rgb.begin(), rgb.end());
        }
    return texture;
}
