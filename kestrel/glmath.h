// Small vector helpers of the terrain demo: the face normal of its models (whose vector type is
// TVector3f, base/Vector3.h).
#pragma once

#include "base/Vector3.h"

// The unit normal of the face whose corners are stored as A, B, C (the reversed order of the
// 3DS file's a, b, c): -((A - B) x (B - C)), normalised when its length is above 0.
TVector3f FaceNormal(const TVector3f& A, const TVector3f& B, const TVector3f& C);
