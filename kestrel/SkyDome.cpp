/*
 * Draws a dome as stacked triangle strips around a centre point. DrawDome turns band and segment
 * numbers into angles and texture coordinates, and DomeVertex turns each pair of angles into one
 * vertex.
 */
#include "kestrel/SkyDome.h"

#include "render/OpenGL.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr float Pi = 3.14159265358979f;

void DomeVertex(const TVector3f& centre, float radius, float theta, float phi, float u, float v) {
    const TVector3f normal{std::cos(theta) * std::cos(phi), std::sin(theta),
                           std::cos(theta) * std::sin(phi)};
    gl::TexCoord2f(u, v);
    gl::Normal3f(normal.X, normal.Y, normal.Z);
    gl::Vertex3f(centre.X + radius * normal.X, centre.Y + radius * normal.Y,
                 centre.Z + radius * normal.Z);
}

} // namespace

void DrawDome(int Segments, const TVector3f& Centre, float Radius) {
    // Widened before the absolute value is taken, since the smallest int has no positive
    // counterpart in int.
    const long long n = std::llabs(static_cast<long long>(Segments));
    const float r = std::fabs(Radius);
    // Written as a negation so that a NaN radius draws the point too.
    if (n < 4 || !(r > 0)) {
        gl::Begin(GL_POINTS);
        gl::Vertex3f(Centre.X, Centre.Y, Centre.Z);
        gl::End();
        return;
    }
    const float segments = static_cast<float>(n);
    for (long long g = 0; g < n / 4; ++g) {
        // With 8 segments the two bands span -90 to -45 and -45 to 0 degrees.
        const float upper = 2 * static_cast<float>(g + 1) * Pi / segments - Pi / 2;
        const float lower = 2 * static_cast<float>(g) * Pi / segments - Pi / 2;
        const float vUpper = 2 * static_cast<float>(g + 1) / segments;
        const float vLower = 2 * static_cast<float>(g) / segments;
        gl::Begin(GL_TRIANGLE_STRIP);
        // The step h = n returns to the first direction with u = -2 instead of -1, which closes
        // the ring.
        for (long long h = 0; h <= n; ++h) {
            const float phi = 2 * static_cast<float>(h) * Pi / segments;
            const float u = -1 - static_cast<float>(h) / segments;
            DomeVertex(Centre, r, upper, phi, u, vUpper);
            DomeVertex(Centre, r, lower, phi, u, vLower);
        }
        gl::End();
    }
}
