#include "kestrel/VertexPrograms.h"

#include "platform/System.h"
#include "varudazi/varudazi.h"

std::string ReadShaderSource(const std::string& fileName) {
    std::string text;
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
    while (gl::GetError() != GL_NO_ERROR) {
    }
    const GLuint program = LoadVertexProgram(text);
    GLint errorPosition = -1;
    gl::GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
    const GLenum error = gl::GetError(); // taken in any case: no error is left pending
    if (errorPosition == -1 && error == GL_NO_ERROR) return program;
    const auto* message = reinterpret_cast<const char*>(gl::GetString(GL_PROGRAM_ERROR_STRING_ARB));
    std::string reason = message && *message ? message : "the driver refused the program";
    if (errorPosition >= 0) reason += " (at character " + std::to_string(errorPosition) + ")";
    gl::DeleteProgramsARB(1, &program);
    throw EVertexProgramError(reason);
}
