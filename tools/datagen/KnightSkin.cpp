// The knight's skin: steel, a red surcoat with a golden cross, a helm with a visor slit and the
// blade, each in its region of one image, with a grain of noise.
#include "Knight.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

struct TPainter {
    TImage Image;
    std::mt19937 Random;
    TPainter(int size, uint32_t seed) : Random(seed) {
        Image = {size, size, 3, std::vector<uint8_t>(static_cast<size_t>(size * size * 3))};
    }
    void Fill(TRegion r, const std::function<std::array<double, 3>(double, double)>& colour) {
        std::uniform_real_distribution<double> grain(-12, 12);
        const int n = Image.Width;
        for (int y = static_cast<int>(r.V0 * n); y < static_cast<int>(r.V1 * n); ++y)
            for (int x = static_cast<int>(r.U0 * n); x < static_cast<int>(r.U1 * n); ++x) {
                const double u = (x + 0.5 - r.U0 * n) / ((r.U1 - r.U0) * n);
                const double v = (y + 0.5 - r.V0 * n) / ((r.V1 - r.V0) * n);
                const auto c = colour(u, v);
                const double g = grain(Random);
                uint8_t* px = &Image.Pixels[static_cast<size_t>((y * n + x) * 3)];
                for (int i = 0; i < 3; ++i)
                    px[i] =
                        static_cast<uint8_t>(std::clamp(c[static_cast<size_t>(i)] + g, 0.0, 255.0));
            }
    }
};

std::array<double, 3> Steel(double u, double v) {
    const double band = std::fmod(v * 7, 1.0) < 0.12 ? -50 : 0;
    const double shine = 30 * std::cos(2 * Pi * u);
    return {130 + band + shine, 135 + band + shine, 150 + band + shine};
}
std::array<double, 3> Tunic(double u, double v) {
    // A red surcoat with a golden cross on the front (side 0 of the tube is the front).
    const double du = std::min(u, 1 - u);
    const bool cross =
        (du < 0.05 && v > 0.15 && v < 0.85) || (du < 0.18 && std::fabs(v - 0.4) < 0.06);
    if (cross) return {230, 190, 40};
    const double belt = std::fabs(v - 0.9) < 0.05 ? -70 : 0;
    return {170 + belt, 25 + belt / 3, 30 + belt / 3};
}
std::array<double, 3> Helmet(double u, double v) {
    // A steel helm with a dark visor slit on the front.
    const double du = u < 0.5 ? u : 1 - u;
    if (du < 0.2 && std::fabs(v - 0.45) < 0.05) return {20, 20, 25};
    if (du < 0.03 && v < 0.45) return {60, 60, 70};
    return Steel(u, v * 0.3);
}
std::array<double, 3> Blade(double u, double) {
    return {200 + 40 * std::cos(2 * Pi * u), 205 + 40 * std::cos(2 * Pi * u), 215};
}

} // namespace

TImage KnightSkin(int size, uint32_t seed) {
    TPainter p(size, seed);
    p.Fill({0, 0, 1, 1}, [](double, double) { return std::array<double, 3>{90, 90, 95}; });
    p.Fill({0.0, 0.5, 0.5, 1.0}, Steel);
    p.Fill({0.0, 0.4, 0.5, 0.5}, [](double, double) { return std::array<double, 3>{80, 50, 30}; });
    p.Fill({0.0, 0.0, 0.5, 0.4}, Tunic);
    p.Fill({0.5, 0.0, 1.0, 0.5}, Steel);
    p.Fill({0.5, 0.5, 0.75, 1.0}, Helmet);
    p.Fill({0.75, 0.5, 1.0, 1.0}, Blade);
    return p.Image;
}
