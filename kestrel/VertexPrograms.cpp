/*
 * Turns shader source text into driver objects along two paths. On the ARB path
 * CompileVertexProgram gives assembly text that LoadVertexProgram or LoadCheckedVertexProgram
 * loads; on the GLSL path CompileVertexShader gives a vertex shader that LoadCheckedShaderProgram
 * links with a small built-in fragment shader. The checked loaders delete what they created before
 * they throw, so a caller can keep using its previous program. The loaders need a current OpenGL
 * context.
 */
#include "kestrel/VertexPrograms.h"

#include "platform/System.h"
#include "varudazi/varudazi.h"

#include <algorithm>

std::string ReadShaderSource(const std::string& fileName) {
    std::string text;
    // The last line gets its CR LF as well, whether or not the file ends in one; no lines give an
    // empty text.
    for (const std::string& line : platform::ReadLines(fileName))
        text += line + "\r\n";
    return text;
}

std::string CompileVertexProgram(const std::string& source) {
    std::string output;
    CompileShader(source, nullptr, nullptr, nullptr, output);
    return output;
}

GLuint LoadVertexProgram(const std::string& text) {
    GLuint program = 0;
    gl::GenProgramsARB(1, &program);
    // The new program stays bound on return, and the load below acts on whatever is bound.
    gl::BindProgramARB(GL_VERTEX_PROGRAM_ARB, program);
    gl::ProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                         static_cast<GLsizei>(text.size()), text.data());
    return program;
}

GLuint LoadCheckedVertexProgram(const std::string& text) {
    // The compiler chose the target from the source's uses clause; the driver would only say
    // that the header is wrong.
    if (text.rfind("!!ARBfp", 0) == 0)
        throw EVertexProgramError("this is a fragment program; kestrel needs vertex programs "
                                  "(uses arb_vertex_program)");
    // Errors left by earlier calls are drained first; otherwise the check after the load would
    // blame this text for them.
    while (gl::GetError() != GL_NO_ERROR) {
    }
    const GLuint program = LoadVertexProgram(text);
    // -1 is also what the driver reports for a text it accepted, so success needs both this value
    // and no GL error.
    GLint errorPosition = -1;
    gl::GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
    const GLenum error = gl::GetError(); // taken in any case: no error is left pending
    if (errorPosition == -1 && error == GL_NO_ERROR) return program;
    const auto* message = reinterpret_cast<const char*>(gl::GetString(GL_PROGRAM_ERROR_STRING_ARB));
    // Copied into a string at once, because the driver owns the message; a null or empty one is
    // replaced by a general text.
    std::string reason = message && *message ? message : "the driver refused the program";
    if (errorPosition >= 0) reason += " (at character " + std::to_string(errorPosition) + ")";
    // Deleting the bound program also sets the binding back to 0, so the caller has to bind its
    // own program again.
    gl::DeleteProgramsARB(1, &program);
    throw EVertexProgramError(reason);
}

// Tests the entry points themselves, not a version number: a single null one makes the answer
// false.
bool ShaderProgramsOffered() {
    return gl::CreateShader && gl::ShaderSource && gl::CompileShader && gl::GetShaderiv &&
           gl::GetShaderInfoLog && gl::DeleteShader && gl::CreateProgram && gl::AttachShader &&
           gl::LinkProgram && gl::GetProgramiv && gl::GetProgramInfoLog && gl::UseProgram &&
           gl::DeleteProgram && gl::GetUniformLocation && gl::Uniform4fv;
}

std::string CompileVertexShader(const std::string& source) {
    std::string output;
    CompileShader(source, nullptr, nullptr, nullptr, output, TShaderTarget::Glsl120);
    return output;
}

namespace {

// What GL_MODULATE with the ramp bound to GL_TEXTURE_1D computes; s is divided by q as the
// fixed-function lookup does.
const char* const TexturedFragment =
    "#version 120\n"
    "uniform sampler1D ramp;\n"
    "void main() {\n"
    "    gl_FragColor = gl_Color * texture1DProj(ramp, gl_TexCoord[0]);\n"
    "}\n";
const char* const ColourFragment = "#version 120\n"
                                   "void main() {\n"
                                   "    gl_FragColor = gl_Color;\n"
                                   "}\n";

// The reported length counts the closing zero, so a log of "bad" gives 4, a buffer of 4 and, after
// the cut, 3 characters. A length of 0 still gets one byte, which yields an empty string.
std::string ShaderLog(GLuint shader) {
    GLint length = 0;
    gl::GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    gl::GetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    log.resize(std::char_traits<char>::length(log.c_str()));
    return log;
}

// Works as ShaderLog does, with the queries for program objects.
std::string ProgramLog(GLuint program) {
    GLint length = 0;
    gl::GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    gl::GetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    log.resize(std::char_traits<char>::length(log.c_str()));
    return log;
}

// Compiles one stage; 0 and the driver's log when it is refused.
GLuint CompileStage(GLenum stage, const std::string& text, std::string& log) {
    const GLuint shader = gl::CreateShader(stage);
    const GLchar* source = text.c_str();
    const auto length = static_cast<GLint>(text.size());
    gl::ShaderSource(shader, 1, &source, &length);
    gl::CompileShader(shader);
    GLint compiled = GL_FALSE;
    gl::GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled) return shader;
    // The log belongs to the shader object and has to be fetched before the delete.
    log = ShaderLog(shader);
    gl::DeleteShader(shader);
    return 0;
}

} // namespace

GLuint LoadCheckedShaderProgram(const std::string& vertexText, bool textured) {
    std::string log;
    const GLuint vertex = CompileStage(GL_VERTEX_SHADER, vertexText, log);
    if (!vertex) throw EVertexProgramError(log.empty() ? "the driver refused the shader" : log);
    const GLuint fragment =
        CompileStage(GL_FRAGMENT_SHADER, textured ? TexturedFragment : ColourFragment, log);
    // The vertex stage compiled before this one failed, so it has to be released here.
    if (!fragment) {
        gl::DeleteShader(vertex);
        throw EVertexProgramError(log.empty() ? "the driver refused the shader" : log);
    }
    const GLuint program = gl::CreateProgram();
    gl::AttachShader(program, vertex);
    gl::AttachShader(program, fragment);
    // Linking reports failure only through the status queried below. The shaders stay attached, so
    // deleting them just marks them, and they are freed when the program is.
    gl::LinkProgram(program);
    // The program keeps what it linked; the shaders go with it.
    gl::DeleteShader(vertex);
    gl::DeleteShader(fragment);
    GLint linked = GL_FALSE;
    gl::GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked) return program;
    // Read before the program is deleted, as its log goes with it.
    log = ProgramLog(program);
    gl::DeleteProgram(program);
    throw EVertexProgramError(log.empty() ? "the driver could not link the shader" : log);
}
