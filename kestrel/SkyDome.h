// The sky dome: the lower half of a textured sphere drawn as triangle strips from the south pole
// to the equator, which the sky list mirrors upwards.
#pragma once

#include "kestrel/glmath.h"

// Draws |Segments| / 4 bands of 2 (|Segments| + 1) vertices each, every vertex with its texture
// coordinate, normal and position; fewer than 4 segments or a radius that is not above 0 draw
// the single point Centre.
void DrawDome(int Segments, const TVector3f& Centre, float Radius);
