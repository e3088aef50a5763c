// The fragment target: settings, bindings, uses clause, OPTION line, and its built-ins:
// texture sampling (direct, biased, projective), normal maps, lerp, sin and cos.
#include "FragmentProgram.h"

#include "Numbers.h"

// Compiles fragment programs on top of the shared compiler: the constructor switches on what
// fragment code may use, and the overrides add the fragment names, the draw-buffers option and the
// built-ins. TargetIntrinsic picks an emitter by the call's name. The emitter compiles the
// argument trees into operand texts, appends commands and returns the operand that holds the
// result, which is dest when one is given and a temporary otherwise. Argument registers are
// released before the result's register is allocated, so one instruction may write over a register
// it reads.
TFragmentProgram::TFragmentProgram() {
    AllowDiscard = true;
    AllowVarying = true;
    AllowSat = true;
    UseCmpSelect = true;
    Header = "!!ARBfp1.0";
    VaryingKind = skAttribute;
}

std::unique_ptr<TFragmentProgram> TFragmentProgram::Create(const std::string& source,
                                                           const std::vector<std::string>* defines,
                                                           bool parseHeader,
                                                           TTargetWriter* writer) {
    // The constructor is protected, so std::make_unique could not call it. The unique_ptr already
    // owns the program when Compile runs, so an error raised there frees it.
    std::unique_ptr<TFragmentProgram> program(new TFragmentProgram());
    program->Compile(source, defines, parseHeader, writer);
    return program;
}

void TFragmentProgram::RegisterBindings() {
    TPascalShader::RegisterBindings();
    for (const char* name : {"fragment.color", "fragment.color.primary", "fragment.color.secondary",
                             "fragment.texcoord"})
        AddBinding(name, skAttribute);
    // The unnumbered fragment.texcoord above and fragment.texcoord[0] are separate names here; the
    // GLSL writer maps both to set 0.
    for (int n = 0; n <= 7; ++n)
        AddBinding("fragment.texcoord[" + std::to_string(n) + "]", skAttribute);
    AddBinding("fragment.fogcoord", skAttribute);
    AddBinding("fragment.position", skAttribute);
    AddBinding("result.color", skOutput);
    AddBinding("result.depth", skOutput);
}

std::string TFragmentProgram::TargetIntrinsic(TExpression* call, const std::string& dest) {
    struct TSampler {
        const char* Name;
        const char* Target;
        bool Projective;
    };
    static const TSampler samplers[] = {
        {"texture1d", "1D", false},           {"texture2d", "2D", false},
        {"texture3d", "3D", false},           {"texturecubemap", "CUBE", false},
        {"texturerect", "RECT", false},       {"texture1dproj", "1D", true},
        {"texture2dproj", "2D", true},        {"texture3dproj", "3D", true},
        {"texturecubemapproj", "CUBE", true}, {"texturerectproj", "RECT", true}};
    // The table is in lower case, so the call's name is lowered once and compared exactly.
    std::string name = LowerCase(call->Name);
    if (name == "cos") return ScalarIntrinsic(call, dest, "COS");
    if (name == "sin") return ScalarIntrinsic(call, dest, "SIN");
    if (name == "normalmap") return SampleNormalMap(call, dest);
    if (name == "lerp") return EmitLerp(call, dest);
    for (const TSampler& sampler : samplers)
        if (name == sampler.Name)
            return sampler.Projective ? SampleTextureProj(call, dest, sampler.Target)
                                      : SampleTexture(call, dest, sampler.Target);
    // An empty operand tells the caller that no built-in of this target has the name.
    return {};
}

void TFragmentProgram::WriteOptions() {
    if (OptionOn) EmitLine("OPTION ATI_draw_buffers;");
}

void TFragmentProgram::UseUnit(const std::string& name) {
    if (SameText(name, "ATI_draw_buffers")) {
        // The numbered colour outputs exist only once the unit has been named, and the check keeps
        // a second mention from adding them again.
        if (!OptionOn)
            for (int n = 0; n <= 3; ++n)
                AddBinding("result.color[" + std::to_string(n) + "]", skOutput);
        OptionOn = true;
    } else if (!SameText(name, "ARB_fragment_program")) {
        Fail(Scanner->GetTokenInfo(), "Invalid unit \"" + name + "\"");
    }
}

std::string TFragmentProgram::ScalarIntrinsic(TExpression* call, const std::string& dest,
                                              const std::string& opcode) {
    if (call->Args.size() != 1) Fail(call->Token, "Invalid parameter count");
    std::string x = CompileExpression(call->Args[0]);
    ReleaseTemp(x);
    // Sine and cosine yield one number, so a new temporary is used through its w component only.
    std::string d = dest.empty() ? AllocTemp() + ".w" : dest;
    AddCommand(opcode + SatSuffix(call), d, FirstComponent(x));
    return d;
}

// Unit and coordinates of a lookup: with a third argument (the bias) the coordinates are copied
// into a new register whose w holds the bias, for TXB; otherwise TEX reads them directly.
std::string TFragmentProgram::Coordinates(TExpression* call, std::string& coords0,
                                          std::string& opcode) {
    coords0 = CompileExpression(call->Args[1]);
    if (call->Args.size() == 2) {
        opcode = "TEX";
        return coords0;
    }
    // The coordinates' register stays allocated until the caller releases it, and c is taken
    // before the bias is compiled, so neither can be reused for the bias.
    std::string c = AllocTemp();
    std::string bias = CompileExpression(call->Args[2]);
    ReleaseTemp(bias);
    if (!SameText(c, OperandBase(coords0))) AddCommand("MOV", c + ".xyz", coords0);
    AddCommand("MOV", c + ".w", FirstComponent(bias));
    opcode = "TXB";
    return c;
}

std::string TFragmentProgram::SampleTexture(TExpression* call, const std::string& dest,
                                            const std::string& target) {
    if (call->Args.size() != 2 && call->Args.size() != 3)
        Fail(call->Token, "Invalid parameter count");
    // The unit becomes part of the instruction text, so it must be an integer constant;
    // EvalIntConst fails on anything else.
    std::string unit = std::to_string(EvalIntConst(call->Args[0]));
    std::string coords0, opcode;
    std::string c = Coordinates(call, coords0, opcode);
    ReleaseTemp(c);
    // Without a bias c and coords0 name the same register, which must be released only once.
    if (!SameText(OperandBase(c), OperandBase(coords0))) ReleaseTemp(coords0);
    std::string result = dest.empty() ? AllocTemp() : dest;
    AddCommand(opcode + SatSuffix(call), result, c, "texture[" + unit + "]", target);
    return result;
}

std::string TFragmentProgram::SampleTextureProj(TExpression* call, const std::string& dest,
                                                const std::string& target) {
    if (call->Args.size() != 2) Fail(call->Token, "Invalid parameter count");
    std::string unit = std::to_string(EvalIntConst(call->Args[0]));
    std::string coords = CompileExpression(call->Args[1]);
    ReleaseTemp(coords);
    std::string result = dest.empty() ? AllocTemp() : dest;
    AddCommand("TXP" + SatSuffix(call), result, coords, "texture[" + unit + "]", target);
    return result;
}

// A texel of a 2D normal map expanded from 0..1 to -1..1 in x, y and z; w stays the texel's.
std::string TFragmentProgram::SampleNormalMap(TExpression* call, const std::string& dest) {
    if (call->Args.size() != 2 && call->Args.size() != 3)
        Fail(call->Token, "Invalid parameter count");
    std::string unit = std::to_string(EvalIntConst(call->Args[0]));
    std::string coords0, opcode;
    std::string c = Coordinates(call, coords0, opcode);
    ReleaseTemp(coords0);
    if (!SameText(OperandBase(c), OperandBase(coords0))) ReleaseTemp(c);
    std::string n = AllocTemp();
    // The lookup gets the plain opcode. A clamp on the call belongs to the expanded value and goes
    // on the MAD below.
    AddCommand(opcode, n, c, "texture[" + unit + "]", "2D");
    // A texel component of 0.75 becomes 0.75 * 2 - 1 = 0.5 and one of 0.25 becomes -0.5, while w
    // is multiplied by 1 and gets 0 added.
    const std::string scale = "{2.0,2.0,2.0,1.0}", bias = "{-1.0,-1.0,-1.0,0.0}";
    // The texel goes through n even when dest is given, as dest may be a result register, which an
    // ARB program cannot read back.
    if (!dest.empty()) {
        AddCommand("MAD" + SatSuffix(call), dest, n, scale, bias);
        ReleaseTemp(n);
        return dest;
    }
    AddCommand("MAD" + SatSuffix(call), n, n, scale, bias);
    return n;
}

// lerp(a, b, f) = a + f*(b - a) as one LRP d,f,b,a.
std::string TFragmentProgram::EmitLerp(TExpression* call, const std::string& dest) {
    if (call->Args.size() != 3) Fail(call->Token, "Invalid parameter count");
    // Each kept operand is passed with the argument trees still to be compiled, since their code
    // runs before the LRP reads the operand.
    std::string a = KeepOperand(CompileExpression(call->Args[0]), {call->Args[1], call->Args[2]});
    std::string b = KeepOperand(CompileExpression(call->Args[1]), {call->Args[2]});
    std::string f = CompileExpression(call->Args[2]);
    ReleaseTemp(a);
    ReleaseTemp(b);
    ReleaseTemp(f);
    std::string d = dest;
    if (d.empty()) {
        // Only when all three operands are single components is the result one number, held in w.
        // One vector among them makes the result a whole register.
        bool scalar = OperandSuffix(a).size() == 1 && OperandSuffix(b).size() == 1 &&
                      OperandSuffix(f).size() == 1;
        d = AllocTemp() + (scalar ? ".w" : "");
    }
    AddCommand("LRP" + SatSuffix(call), d, f, b, a);
    return d;
}
