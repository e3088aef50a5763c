// A three-component vector of doubles and the few operations the model generators build their
// shapes with.
#pragma once

#include <cmath>

struct TV3 {
    double X = 0, Y = 0, Z = 0;
};
inline TV3 operator+(TV3 a, TV3 b) {
    return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}
inline TV3 operator-(TV3 a, TV3 b) {
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}
inline TV3 operator*(TV3 a, double s) {
    return {a.X * s, a.Y * s, a.Z * s};
}
inline double Dot(TV3 a, TV3 b) {
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}
inline TV3 Cross(TV3 a, TV3 b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
// a / |a|; (0, 0, 1) for a vector without length.
inline TV3 Unit(TV3 a) {
    const double l = std::sqrt(Dot(a, a));
    return l > 1e-12 ? a * (1 / l) : TV3{0, 0, 1};
}
