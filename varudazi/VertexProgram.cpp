// The vertex target: settings, bindings, uses clause, OPTION line, and the expansions of cos,
// sin (a polynomial over a fraction of a turn) and lerp.
#include "VertexProgram.h"

#include "Numbers.h"

TVertexProgram::TVertexProgram() {
    AllowDiscard = false;
    AllowVarying = true;
    AllowSat = false;
    UseCmpSelect = false;
    Header = "!!ARBvp1.0";
    VaryingKind = skOutput;
}

std::unique_ptr<TVertexProgram> TVertexProgram::Create(const std::string& source,
                                                       const std::vector<std::string>* defines,
                                                       bool parseHeader, TTargetWriter* writer) {
    // Compile runs once the constructor has finished, so virtual calls made from it reach this
    // class's overrides. The constructor is protected, which rules out make_unique; if Compile
    // throws, the unique_ptr frees the program.
    std::unique_ptr<TVertexProgram> program(new TVertexProgram());
    program->Compile(source, defines, parseHeader, writer);
    return program;
}

void TVertexProgram::RegisterBindings() {
    TPascalShader::RegisterBindings();
    for (const char* name :
         {"vertex.position", "vertex.weight", "vertex.weight[0]", "vertex.weight[1]",
          "vertex.weight[2]", "vertex.weight[3]", "vertex.normal", "vertex.color",
          "vertex.color.primary", "vertex.color.secondary", "vertex.fogcoord", "vertex.texcoord"})
        AddBinding(name, skAttribute);
    for (int n = 0; n <= 7; ++n)
        AddBinding("vertex.texcoord[" + std::to_string(n) + "]", skAttribute);
    for (const char* name : {"vertex.matrixindex", "vertex.matrixindex[0]", "vertex.matrixindex[4]",
                             "vertex.matrixindex[8]", "vertex.matrixindex[12]"})
        AddBinding(name, skAttribute);
    for (int n = 0; n <= 15; ++n)
        AddBinding("vertex.attrib[" + std::to_string(n) + "]", skAttribute);
    for (const char* name :
         {"result.position", "result.color", "result.color.primary", "result.color.secondary",
          "result.color.front", "result.color.front.primary", "result.color.front.secondary",
          "result.color.back", "result.color.back.primary", "result.color.back.secondary",
          "result.fogcoord", "result.texcoord"})
        AddBinding(name, skOutput);
    for (int n = 0; n <= 7; ++n)
        AddBinding("result.texcoord[" + std::to_string(n) + "]", skOutput);
}

// Names match in any letter case. An empty result means that no expansion here applies; otherwise
// the result is the operand holding the value, which is dest itself when dest was given.
std::string TVertexProgram::TargetIntrinsic(TExpression* call, const std::string& dest) {
    std::string name = LowerCase(call->Name);
    if (name == "cos") return ExpandCos(call, dest, false);
    if (name == "sin") return ExpandCos(call, dest, true);
    if (name == "lerp") return ExpandLerp(call, dest);
    return {};
}

void TVertexProgram::WriteOptions() {
    // OptionOn is set by UseUnit, so the uses clause has to be processed before this runs.
    if (OptionOn) EmitLine("OPTION ARB_position_invariant;");
}

void TVertexProgram::UseUnit(const std::string& name) {
    if (SameText(name, "ARB_position_invariant")) {
        OptionOn = true;
        // A position-invariant program may not write result.position, so the name is taken away.
        // CheckUsage then finds no such symbol and gives no warning that it was never written.
        RemoveSymbol("result.position");
    } else if (!SameText(name, "ARB_vertex_program")) {
        Fail(Scanner->GetTokenInfo(), "Invalid unit \"" + name + "\"");
    }
}

// cos(a): the angle in turns, reduced to [0,1), an even polynomial around 0, 0.5 and 1 turn for
// all three ranges at once, and the range selected with SLT/SGE and a final DP3. sin(a) is the
// cosine of the angle less a quarter turn.
std::string TVertexProgram::ExpandCos(TExpression* call, const std::string& dest, bool sine) {
    if (call->Args.size() != 1) Fail(call->Token, "Invalid parameter count");
    std::string a = CompileExpression(call->Args[0]);
    // The register of a may be handed out again just below, so only the first instruction, the MAD
    // or MUL, may read a1. A later read could find it overwritten.
    ReleaseTemp(a);
    std::string a1 = FirstComponent(a);
    std::string r = AllocTemp(), t = AllocTemp(), s = AllocTemp();
    const std::string turns = "{0.1591549430,0.1591549430,0.1591549430,0.1591549430}";
    const std::string ranges = "{0.25,-9.0,0.75,0.1591549430}";
    if (sine)
        AddCommand("MAD", t + ".x", turns, a1, "{-0.25}");
    else
        AddCommand("MUL", t + ".x", turns, a1);
    // FRC subtracts the floor, so negative angles land in [0,1) too: -0.25 turn becomes 0.75.
    AddCommand("FRC", t + ".y", t + ".x");
    AddCommand("SLT", s + ".x", t + ".y", ranges);
    // A fraction is never below -9.0, so s.y is 1 for now, while s.z is 1 from 0.75 turn on.
    AddCommand("SGE", s + ".yz", t + ".y", ranges);
    // Gives s.y = 1 - s.x - s.z, leaving exactly one of s.x, s.y and s.z at 1. The old s.y is an
    // input here, so the SGE has to come first.
    AddCommand("DP3", s + ".y", s, "{-1.0,1.0,-1.0,1.0}");
    // r.xyz holds the distances from 0, 0.5 and 1 turn. For cos(pi) the fraction is 0.5, s is
    // (0,1,0) and r is (-0.5,0,0.5).
    AddCommand("ADD", r + ".xyz", "-" + t + ".y", "{0.0,0.5,1.0,0.0}");
    AddCommand("MUL", r, r, r);
    // Horner's scheme in the squared distance. The signs alternate so that the component of the
    // selected range yields the negated cosine, half a turn away included: for cos(pi) t.y ends as
    // 1, and the DP3 with -s gives -1.
    AddCommand("MAD", t, "{24.9808039603,-24.9808039603,24.9808039603,-24.9808039603}", r,
               "{-60.1458091736,60.1458091736,-60.1458091736,60.1458091736}");
    AddCommand("MAD", t, t, r, "{85.4537887573,-85.4537887573,85.4537887573,-85.4537887573}");
    AddCommand("MAD", t, t, r, "{-64.9393539429,64.9393539429,-64.9393539429,64.9393539429}");
    AddCommand("MAD", t, t, r, "{19.7392082214,-19.7392082214,19.7392082214,-19.7392082214}");
    AddCommand("MAD", t, t, r, "{-1.0,1.0,-1.0,1.0}");
    if (!dest.empty()) {
        AddCommand("DP3" + SatSuffix(call), dest, t, "-" + s);
        ReleaseTemp(r);
        ReleaseTemp(t);
        ReleaseTemp(s);
        return dest;
    }
    // The DP3 reads only x, y and z, so r.w is free for the result. r stays allocated because the
    // returned operand refers to it.
    AddCommand("DP3" + SatSuffix(call), r + ".w", t, "-" + s);
    ReleaseTemp(t);
    ReleaseTemp(s);
    return r + ".w";
}

// lerp(a, b, f) = a + f*(b - a): SUB m,b,a; MAD d,f,m,a.
std::string TVertexProgram::ExpandLerp(TExpression* call, const std::string& dest) {
    if (call->Args.size() != 3) Fail(call->Token, "Invalid parameter count");
    // The instructions of the later arguments come before the SUB and MAD that read a and b.
    // KeepOperand is therefore given the arguments still to be compiled.
    std::string a = KeepOperand(CompileExpression(call->Args[0]), {call->Args[1], call->Args[2]});
    std::string b = KeepOperand(CompileExpression(call->Args[1]), {call->Args[2]});
    std::string f = CompileExpression(call->Args[2]);
    bool scalar = OperandSuffix(a).size() == 1 && OperandSuffix(b).size() == 1 &&
                  OperandSuffix(f).size() == 1;
    // The difference register is taken while the operands are held: a and f are read after
    // it is written.
    std::string m = AllocTemp();
    ReleaseTemp(a);
    ReleaseTemp(b);
    ReleaseTemp(f);
    if (!dest.empty()) {
        AddCommand("SUB", m, b, a);
        AddCommand("MAD" + SatSuffix(call), dest, f, m, a);
        return dest;
    }
    // With three one-component operands the result is a single component too, so the returned
    // operand carries a suffix like theirs. One vector operand is enough to keep the whole
    // register.
    if (scalar) m += ".w";
    AddCommand("SUB", m, b, a);
    // The MAD may overwrite m because an instruction reads its sources before it writes. For
    // lerp(2, 6, 0.25) m is first 4, then 0.25 * 4 + 2 = 3.
    AddCommand("MAD" + SatSuffix(call), m, f, m, a);
    return m;
}
