// varudazi: the shader compiler. CompileShader turns varudazi source text into the text of an
// ARB vertex program or ARB fragment program, chosen by the program's uses clause.
#pragma once

#include "FragmentProgram.h"
#include "PascalShader.h"
#include "Scanner.h"
#include "VertexProgram.h"
