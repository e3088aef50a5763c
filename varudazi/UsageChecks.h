// Usage checks of the shader compiler: hints and warnings about the program as generated,
// before any optimisation, added to its messages.
#pragma once

#include "Program.h"

// Warnings about variables read before they are written and results never written, hints
// about names declared but never used and values computed but never read.
void CheckUsage(TProgram& program);
