#include "kestrel/glmath.h"

#include <cmath>

TVector3f FaceNormal(const TVector3f& A, const TVector3f& B, const TVector3f& C) {
    const TVector3f u{A.x - B.x, A.y - B.y, A.z - B.z};
    const TVector3f v{B.x - C.x, B.y - C.y, B.z - C.z};
    TVector3f n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length > 0) n = {n.x / length, n.y / length, n.z / length};
    return {-n.x, -n.y, -n.z};
}
