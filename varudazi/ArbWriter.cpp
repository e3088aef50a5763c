// The arb target: the ARB program text, header, option, declarations and one line per
// instruction, as the compiler has always written it.
#include "PascalShader.h"
#include "TargetWriter.h"

#include "Numbers.h"

// Declared outside the anonymous namespace so that it links to a definition with external linkage.
std::unique_ptr<TTargetWriter> NewGlslWriter(TShaderTarget target);

namespace {

class TArbWriter : public TTargetWriter {
  public:
    void Write(TPascalShader& shader) override {
        // The calls run in the order of the finished text: ARB assembly wants the header first,
        // options before any declaration, names declared before the instructions that use them,
        // and END last.
        shader.EmitLine(shader.Header);
        TTargetWriter::WriteOptions(shader);
        shader.WriteVaryings();
        shader.WriteParams();
        shader.WriteTemps();
        shader.WriteCommands();
        shader.EmitLine("END");
    }
};

struct TTargetName {
    TShaderTarget Target;
    const char* Name;
};
// Read in both directions, by TargetName and FindTarget, so one row per target keeps the two in
// step.
const TTargetName TargetNames[] = {{TShaderTarget::Arb, "arb"},
                                   {TShaderTarget::Glsl120, "glsl120"},
                                   {TShaderTarget::Glsl330, "glsl330"},
                                   {TShaderTarget::Essl100, "essl100"},
                                   {TShaderTarget::Essl300, "essl300"}};

} // namespace

void TTargetWriter::WriteOptions(TPascalShader& shader) {
    shader.WriteOptions();
}

const char* TargetName(TShaderTarget target) {
    for (const TTargetName& entry : TargetNames)
        if (entry.Target == target) return entry.Name;
    return "arb";
}

// Sets target only on a match; after false the caller's value is unchanged.
bool FindTarget(const std::string& name, TShaderTarget& target) {
    for (const TTargetName& entry : TargetNames)
        if (SameText(name, entry.Name)) {
            target = entry.Target;
            return true;
        }
    return false;
}

// Every target but Arb goes to NewGlslWriter, the GLSL and ESSL versions alike.
std::unique_ptr<TTargetWriter> NewTargetWriter(TShaderTarget target) {
    if (target == TShaderTarget::Arb) return std::make_unique<TArbWriter>();
    return NewGlslWriter(target);
}
