// Register sharing: variables and compiler temporaries whose values are never needed at the
// same time are given one name. ShareRegisters runs the steps in order: the candidates, the
// conflicts between them, the choice of names and the renaming of the instruction list.
#pragma once

#include "Program.h"

#include <vector>

// Candidates are the symbols of kind variable, in table order; the result is their adjacency.
using TInterference = std::vector<std::vector<int>>;
std::vector<TSymbolInfo*> RegisterCandidates(TProgram& program);
TInterference BuildInterference(TProgram& program, const std::vector<TSymbolInfo*>& candidates);
void CoalesceRegisters(const std::vector<TSymbolInfo*>& candidates,
                       const TInterference& interference);
void RenameRegisters(TProgram& program);
void ShareRegisters(TProgram& program);
