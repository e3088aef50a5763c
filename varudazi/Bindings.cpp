// Predefined bindings: the OpenGL state, program environment and matrix-row names that a
// program reads like variables, entered into the symbol table before parsing, and the alias
// form program_env[n] -> program.env[n] applied to the finished instruction list.
#include "Numbers.h"
#include "PascalShader.h"

namespace {

// Adds four names per matrix: the plain one and its three derived forms, each of which gets rows
// of its own later.
void AddMatrixForms(std::vector<std::string>& names, const std::string& base) {
    names.push_back(base);
    names.push_back(base + ".inverse");
    names.push_back(base + ".transpose");
    names.push_back(base + ".invtrans");
}

} // namespace

// Must run before RegisterBaseBindings, which walks MatrixNames to create the row bindings. The
// bases number 5 modelview, 1 projection, 1 mvp, 9 texture and 33 program, 49 in all, so 196 names
// are entered here and 784 rows follow from them.
void TPascalShader::RegisterMatrixBindings() {
    std::vector<std::string> names;
    AddMatrixForms(names, "state.matrix.modelview");
    for (int n = 0; n <= 3; ++n)
        AddMatrixForms(names, "state.matrix.modelview[" + std::to_string(n) + "]");
    AddMatrixForms(names, "state.matrix.projection");
    AddMatrixForms(names, "state.matrix.mvp");
    AddMatrixForms(names, "state.matrix.texture");
    for (int n = 0; n <= 7; ++n)
        AddMatrixForms(names, "state.matrix.texture[" + std::to_string(n) + "]");
    AddMatrixForms(names, "state.matrix.program");
    for (int n = 0; n <= 31; ++n)
        AddMatrixForms(names, "state.matrix.program[" + std::to_string(n) + "]");
    for (const std::string& name : names) {
        MatrixNames.push_back(name);
        // The key is lower-cased for lookup while the value keeps the spelling used in the row
        // bindings.
        MatrixIndex.emplace(LowerCase(name), name);
    }
}

// Tests for a whole matrix, not a row: "state.matrix.mvp.inverse" is found,
// "state.matrix.mvp.row[0]" is not.
bool TPascalShader::IsMatrixName(const std::string& name) const {
    return MatrixIndex.count(LowerCase(name)) != 0;
}

void TPascalShader::RegisterBaseBindings() {
    static const char* const material[] = {"ambient", "diffuse", "specular", "emission",
                                           "shininess"};
    for (const char* side : {"state.material.", "state.material.front.", "state.material.back."})
        for (const char* item : material)
            AddBinding(std::string(side) + item, skParameter);
    for (int n = 0; n <= 7; ++n) {
        std::string light = "state.light[" + std::to_string(n) + "].";
        for (const char* item : {"ambient", "diffuse", "specular", "position", "attenuation",
                                 "spot.direction", "half"})
            AddBinding(light + item, skParameter);
        std::string product = "state.lightprod[" + std::to_string(n) + "].";
        for (const char* item : {"ambient", "diffuse", "specular", "front.ambient", "front.diffuse",
                                 "front.specular", "back.ambient", "back.diffuse", "back.specular"})
            AddBinding(product + item, skParameter);
    }
    for (const char* name :
         {"state.lightmodel.ambient", "state.lightmodel.scenecolor",
          "state.lightmodel.front.scenecolor", "state.lightmodel.back.scenecolor"})
        AddBinding(name, skParameter);
    for (int n = 0; n <= 7; ++n) {
        std::string texgen = "state.texgen[" + std::to_string(n) + "].";
        for (const char* item :
             {"eye.s", "eye.t", "eye.r", "eye.q", "object.s", "object.t", "object.r", "object.q"})
            AddBinding(texgen + item, skParameter);
    }
    AddBinding("state.fog.color", skParameter);
    AddBinding("state.fog.params", skParameter);
    for (int n = 0; n <= 5; ++n)
        AddBinding("state.clip[" + std::to_string(n) + "].plane", skParameter);
    AddBinding("state.point.size", skParameter);
    AddBinding("state.point.attenuation", skParameter);
    // The underscore form is the name a program looks up; the alias is the dotted form that
    // ApplyBindingAliases puts into the instructions.
    for (int n = 0; n <= 31; ++n)
        AddBinding("program_env[" + std::to_string(n) + "]", skParameter,
                   "program.env[" + std::to_string(n) + "]");
    // Whole matrices get no symbol here, only their rows do, since one row is what fits a
    // four-component operand.
    for (const std::string& matrix : MatrixNames)
        for (int row = 0; row <= 3; ++row)
            AddBinding(matrix + ".row[" + std::to_string(row) + "]", skParameter);
}

// Each binding is entered as a built-in vec4, even one such as shininess. Symbols owns the entry,
// and the returned pointer is borrowed.
TSymbolInfo* TPascalShader::AddBinding(const std::string& name, TSymbolKind kind,
                                       const std::string& alias) {
    auto symbol = std::make_unique<TSymbolInfo>();
    symbol->Name = name;
    symbol->SymbolKind = kind;
    symbol->Alias = alias;
    symbol->ValueType = vtVec4;
    symbol->IsBuiltin = true;
    // Taken before the move, which leaves symbol null; the index and the caller both need the
    // pointer afterwards.
    TSymbolInfo* result = symbol.get();
    Symbols.push_back(std::move(symbol));
    IndexSymbol(result);
    return result;
}

// Rewrites operands in place, destination included. For example, "-program_env[3].x" becomes
// "-program.env[3].x", and a bare "program_env[3]" becomes "program.env[3].xyzw". Operands whose
// symbol has no alias stay as written.
void TPascalShader::ApplyBindingAliases() {
    for (TARBCommand& command : Commands) {
        if (command.Opcode.empty()) continue;
        for (std::string* operand : {&command.Dest, &command.Src1, &command.Src2, &command.Src3}) {
            if (operand->empty() || IsConstantOperand(*operand)) continue;
            TSymbolInfo* symbol = FindSymbolByName(OperandBase(*operand));
            if (!symbol || symbol->Alias.empty()) continue;
            // The symbol is looked up by the bare name, so swizzle and sign are read from the old
            // text here and put back around the alias; otherwise a negated or swizzled operand
            // would change its meaning.
            std::string suffix = OperandSuffix(*operand);
            bool negative = (*operand)[0] == '-';
            *operand =
                (negative ? "-" : "") + symbol->Alias + "." + (suffix.empty() ? "xyzw" : suffix);
        }
    }
}
