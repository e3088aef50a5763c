// Blends that read registers no instruction has written: a variable first assigned inside an
// if (or a routine first called inside one) is blended with its old value, which is undefined
// on the driver. Such registers are set to zero once, at the start of the program; programs
// without such reads keep their instruction list unchanged.
#pragma once

#include "Program.h"

// The components an instruction reads of its source operand number index (1 to 3).
TLanes ReadLanes(const TARBCommand& command, int index);

// Puts "MOV r,{0,0,0,0}" at the start of the program for every register r that an instruction
// blends (an assignment under a condition reading r's old value) while some component it reads has
// not been written before.
void InitializeUndefinedReads(TProgram& program);
