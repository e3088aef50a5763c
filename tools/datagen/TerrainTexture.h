// The ground texture of a heightmap terrain seen from above, with its shading painted in (the
// programs draw their terrains without lighting): one generator for the terrains of wren and
// egret, each of which colours the ground its own way.
#pragma once

#include "ImageWriters.h"

#include "base/Vector3.h"

#include <array>
#include <cstdint>
#include <functional>

struct TTerrainShading {
    int Side = 512;         // of the square texture, in pixels
    double PixelOffset = 0; // where in its pixel a pixel's ground is taken: 0 corner, 0.5 centre
    double Rise = 1;        // the height of the ground at height 1, in the program's units
    double Extent = 32;     // the side of the ground, in the same units
    TVector3d TowardsLight; // x right, y up, z down the texture
    double LightLength = 1; // what n.l is divided by besides |n|: |TowardsLight|, or 1
};

// What the colour of one pixel is made from.
struct TGroundPoint {
    double U = 0, V = 0;  // the pixel's place on the ground, 0..1 (V downwards)
    double Height = 0;    // of the ground there, 0..1
    double Steepness = 0; // 1 - the normal's upward component: 0 flat .. 1 steep
    double Light = 0;     // 0.35 ambient + 0.75 diffuse (n.l, not below 0)
};

// A Side x Side RGB image, top row first. The ground's slope is taken from the heights a pixel
// on either side: the normal of y = Rise h(x, z) over a square of Extent.
TImage
ShadedTerrainTexture(const TTerrainShading& shading,
                     const std::function<double(double u, double v)>& height,
                     const std::function<std::array<uint8_t, 3>(const TGroundPoint&)>& colour);
