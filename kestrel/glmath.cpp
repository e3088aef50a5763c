/*
 * Computes a face's normal; a cross product of length zero is left undivided, avoiding division by
 * zero.
 */
#include "kestrel/glmath.h"

#include <cmath>

TVector3f FaceNormal(const TVector3f& A, const TVector3f& B, const TVector3f& C) {
    TVector3f n = Cross(A - B, B - C);
    const float length = std::sqrt(n.X * n.X + n.Y * n.Y + n.Z * n.Z);
    if (length > 0) n = {n.X / length, n.Y / length, n.Z / length};
    return {-n.X, -n.Y, -n.Z};
}
