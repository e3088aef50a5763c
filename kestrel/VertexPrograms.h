// The terrain's vertex programs: varudazi source files compiled into ARB vertex programs and
// handed to the driver (a current context that offers ARB_vertex_program), or with --glsl into
// GLSL 1.20 vertex shaders linked into program objects (OpenGL 2.0 shaders).
#pragma once

#include "render/OpenGL.h"

#include <stdexcept>
#include <string>
#include <vector>

// The driver refused a program text; the message is the driver's error text.
class EVertexProgramError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The file's lines, each followed by CR LF, as a string list gives its text. Raises
// platform::EFOpenError when the file cannot be opened, platform::EReadError when it cannot be
// read or is larger than a text file may be.
std::string ReadShaderSource(const std::string& fileName);

// Compiles varudazi source into ARB program text with no parameter list, no message list and no
// predefined symbols; a compile error raises the compiler's ESyntaxError.
std::string CompileVertexProgram(const std::string& source);

// Generates a program name, binds it to GL_VERTEX_PROGRAM_ARB and loads the text, without
// looking at the driver's error position (start-up).
GLuint LoadVertexProgram(const std::string& text);

// As LoadVertexProgram, but a fragment program, or a text the driver refuses, raises
// EVertexProgramError (with the driver's message) and leaves no program behind.
GLuint LoadCheckedVertexProgram(const std::string& text);

// The OpenGL 2.0 shader entry points the --glsl path calls.
bool ShaderProgramsOffered();

// Compiles varudazi source into a GLSL 1.20 vertex shader (target glsl120); a compile error
// raises the compiler's ESyntaxError.
std::string CompileVertexShader(const std::string& source);

// Links a GLSL 1.20 vertex shader with the fragment stage the fixed-function pipeline gives
// kestrel's passes: the interpolated colour modulated by the 1D texture on unit 0 (`textured`,
// the banded fill) or the colour alone (the outlines). A shader the driver refuses raises
// EVertexProgramError with the driver's log and leaves no shader or program behind.
GLuint LoadCheckedShaderProgram(const std::string& vertexText, bool textured);
