// Targets: the writers that turn the finished instruction list of a compiled program into the
// text of one target. The front end compiles, checks and optimizes without knowing the target;
// the driver hands the result to the writer chosen at run time. arb writes ARB vertex and
// fragment program text; glsl120, glsl330, essl100 and essl300 write GLSL vertex and fragment
// shaders of those versions (GlslWriter.cpp), every instruction one statement.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TPascalShader;

enum class TShaderTarget : uint8_t { Arb, Glsl120, Glsl330, Essl100, Essl300 };

// "arb", "glsl120", "glsl330", "essl100", "essl300".
const char* TargetName(TShaderTarget target);
// The target of a name (without regard to case); false for an unknown name.
bool FindTarget(const std::string& name, TShaderTarget& target);

// One uniform or attribute of a GLSL program, as the host program addresses it. A uniform's
// source name is the parameter, state or texture name of the source (p1, state.matrix.mvp,
// texture[0]); its binding is the GLSL text that holds it (program_local[3], state_matrix_mvp,
// texture0) and Size its array size. An attribute's binding is its GLSL name and Size its
// location (-1 for a built-in attribute of glsl120).
struct TInterfaceEntry {
    bool Attribute = false;
    std::string SourceName;
    std::string Binding;
    int32_t Size = 1;
};
using TInterfaceList = std::vector<TInterfaceEntry>;

class TTargetWriter {
  public:
    virtual ~TTargetWriter() = default;
    // Writes the compiled program's text into shader.Output. Raises ESyntaxError, on the line of
    // the instruction, for what the target cannot express.
    virtual void Write(TPascalShader& shader) = 0;
    // The uniforms and attributes of the text written (empty for arb).
    TInterfaceList Interface;

  protected:
    // The program kind's option lines of the arb text.
    static void WriteOptions(TPascalShader& shader);
};

std::unique_ptr<TTargetWriter> NewTargetWriter(TShaderTarget target);
