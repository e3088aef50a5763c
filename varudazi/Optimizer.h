// The optimizer of the shader compiler: Optimize rewrites the instruction list with local rules
// until nothing changes, lets variables and temporaries share registers, and finally marks which
// symbols the remaining instructions name.
#pragma once

#include "CodeIndex.h"
#include "Program.h"

// The $optimize rules in passes and register sharing, as the directives ask.
void Optimize(TProgram& program);

// ---- Rules -------------------------------------------------------------------------------------
// Each returns whether it changed the list.

enum class TDeadStoreMode { Report, Delete };
bool RemoveDeadStores(TProgram& program, TCodeIndex& index, TDeadStoreMode mode);
bool MergeCommonSubexpressions(TProgram& program, TCodeIndex& index);
bool PropagateMoves(TProgram& program, TCodeIndex& index);
bool MergeCompares(TProgram& program, TCodeIndex& index);
bool FoldSelect(TProgram& program, TCodeIndex& index);
bool FoldZeroAdd(TProgram& program, TCodeIndex& index);
