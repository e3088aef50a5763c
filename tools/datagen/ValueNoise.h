// Smooth noise for the generated terrains, skies and textures: value noise on a lattice of
// period x period cells with cosine interpolation, wrapping in both directions. The lattice
// values are drawn from a fixed seed, spread evenly over Low..High.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

class TValueNoise {
  public:
    TValueNoise(uint32_t seed, int period, double low = -1, double high = 1)
        : Period(period), Values(size_t(period) * period) {
        std::mt19937 random(seed);
        for (double& v : Values)
            v = random() / double(std::mt19937::max()) * (high - low) + low;
    }
    double At(double x, double y) const {
        constexpr double Pi = 3.14159265358979323846;
        const double fx = std::floor(x), fy = std::floor(y);
        const double tx = (1 - std::cos((x - fx) * Pi)) / 2, ty = (1 - std::cos((y - fy) * Pi)) / 2;
        const int ix = int(fx), iy = int(fy);
        const double a = Lattice(ix, iy), b = Lattice(ix + 1, iy);
        const double c = Lattice(ix, iy + 1), d = Lattice(ix + 1, iy + 1);
        return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
    }
    // Octaves of halving amplitude and doubling frequency, within the lattice values' range.
    double Fractal(double x, double y, int octaves) const {
        double sum = 0, amplitude = 1, total = 0;
        for (int o = 0; o < octaves; ++o) {
            sum += At(x, y) * amplitude;
            total += amplitude;
            amplitude /= 2;
            x *= 2;
            y *= 2;
        }
        return sum / total;
    }

  private:
    int Period;
    std::vector<double> Values;
    double Lattice(int x, int y) const {
        x = ((x % Period) + Period) % Period;
        y = ((y % Period) + Period) % Period;
        return Values[size_t(y) * Period + x];
    }
};
