// Small vector helpers of the terrain demo: the vector type of its models and the face normal.
#pragma once

struct TVector3f {
    float x = 0, y = 0, z = 0;
    bool operator==(const TVector3f&) const = default;
};

// The unit normal of the face whose corners are stored as A, B, C (the reversed order of the
// 3DS file's a, b, c): -((A - B) x (B - C)), normalised when its length is above 0.
TVector3f FaceNormal(const TVector3f& A, const TVector3f& B, const TVector3f& C);
