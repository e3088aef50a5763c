// Random varudazi programs together with what they compute: a generator that builds each
// program from a seed alongside an evaluator of its meaning under the language's rules (scalars
// in w and read as all four components, masks, predicated if/else, unrolled loops, routines
// expanded with value, const, var and out parameters, the built-ins' formulas), so that the
// compiler's output can be checked against the source rather than only against itself.
#pragma once

#include "RandomPrograms.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using TValue4 = std::array<double, 4>;

struct TEvaluatedProgram {
    // The program. Its last statement writes, into result.color (fragment) or
    // result.texcoord[0] (vertex), the observed value picked by the one-hot selectors
    // texcoord[0] (v0, v1, v2, v3 for x, y, z, w) and texcoord[1].x (vector(s0, s1, 0, 0)).
    std::string Source;
    std::array<TValue4, 4> Parameters{}; // program.local[0..3]
    std::vector<TValue4> Expected;       // the five observed values, in selector order
};

// Builds the program of a seed. Returns false when its values come too close to a tie of a
// comparison or grow too large for single and double precision to agree; the caller then takes
// another seed.
bool EvaluatedProgram(TProgramTarget target, uint32_t seed, TEvaluatedProgram& program);
