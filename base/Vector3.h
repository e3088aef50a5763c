// The one three-component vector of the system: positions, normals and directions of the models
// (float) and of the data generator's shapes (double), with the few operations they share.
#pragma once

#include <cmath>
#include <type_traits>

template <typename T> struct TVector3 {
    T X = 0, Y = 0, Z = 0;
    bool operator==(const TVector3&) const = default;
};

using TVector3f = TVector3<float>;
using TVector3d = TVector3<double>;

template <typename T> TVector3<T> operator+(const TVector3<T>& a, const TVector3<T>& b) {
    return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}
template <typename T> TVector3<T> operator-(const TVector3<T>& a, const TVector3<T>& b) {
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}
template <typename T> TVector3<T> operator*(const TVector3<T>& a, std::type_identity_t<T> s) {
    return {a.X * s, a.Y * s, a.Z * s};
}
template <typename T> T Dot(const TVector3<T>& a, const TVector3<T>& b) {
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}
template <typename T> TVector3<T> Cross(const TVector3<T>& a, const TVector3<T>& b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
// a / |a|; (0, 0, 1) for a vector without length.
inline TVector3d Unit(const TVector3d& a) {
    const double l = std::sqrt(Dot(a, a));
    return l > 1e-12 ? a * (1 / l) : TVector3d{0, 0, 1};
}
