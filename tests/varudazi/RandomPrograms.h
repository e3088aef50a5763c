// Random varudazi programs for the differential test of the optimizer: straight-line code over
// the target's inputs, or the same with nested if/else, loops and routine calls, built from a
// seed so that a failing program can be reproduced.
#pragma once

#include <cstdint>
#include <string>

enum class TProgramTarget { Vertex, Fragment };

std::string RandomProgram(TProgramTarget target, bool predicated, uint32_t seed);
