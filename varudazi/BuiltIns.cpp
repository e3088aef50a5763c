// Built-in functions: vector algebra, scalar functions, range functions, matrix products and
// the vector constructor, each compiled to its fixed instruction sequence. The table BuiltIns at
// the end of the anonymous namespace is their index: name, argument count and the function that
// compiles a call. Built-ins of one instruction share Instruction (or ScalarInstruction for the
// scalar opcodes); every other one has a small function of its own. Calls are dispatched here in
// order: the program's routines, these built-ins, the target's own intrinsics.
#include "Numbers.h"
#include "PascalShader.h"

#include <algorithm>
#include <string_view>

namespace {

bool IsScalarArgument(const std::string& operand) {
    return OperandSuffix(operand).size() == 1;
}

// Components of a destination's write mask, "xyzw" without one.
std::string MaskLetters(const std::string& dest) {
    std::string mask = OperandSuffix(NormalizeSuffix(dest));
    return mask.empty() ? "xyzw" : mask;
}

// The source components of an operand for each of x, y, z, w ("xyzw" without swizzle).
std::string SwizzleLetters(const std::string& operand) {
    std::string suffix = OperandSuffix(NormalizeSuffix(operand));
    if (suffix.empty()) return "xyzw";
    if (suffix.size() == 1) return std::string(4, suffix[0]);
    return suffix;
}

bool ReadsDestination(const std::vector<std::string>& operands, const std::string& dest) {
    if (dest.empty()) return false;
    std::string base = OperandBase(dest);
    return std::any_of(operands.begin(), operands.end(), [&](const std::string& operand) {
        return !IsConstantOperand(operand) && SameText(OperandBase(operand), base);
    });
}

// The operands of arguments compiled in order, each kept apart from the routines that the
// arguments after it expand.
std::vector<std::string> CompileOperands(TPascalShader& shader,
                                         const std::vector<TExpression*>& args) {
    std::vector<std::string> operands;
    for (size_t i = 0; i < args.size(); ++i)
        operands.push_back(shader.KeepOperand(
            shader.CompileExpression(args[i]),
            std::vector<TExpression*>(args.begin() + std::ptrdiff_t(i) + 1, args.end())));
    return operands;
}

// One call of a built-in being compiled, its argument count already checked.
struct TBuiltInCall {
    TPascalShader& Shader;
    TExpression* Call;
    const std::string& Dest;
    const char* Opcode; // the table row's instruction, for the one-instruction built-ins
    std::string Sat;    // "_SAT" for a saturated call
    std::vector<std::string> Ops;

    void CompileArgs() { Ops = CompileOperands(Shader, Call->Args); }
    void ReleaseArgs() {
        for (const std::string& op : Ops)
            Shader.ReleaseTemp(op);
    }
    bool AllScalar() const { return std::all_of(Ops.begin(), Ops.end(), IsScalarArgument); }
    // d: the destination, or a new temporary (".w" under the scalar rule or for scalar results).
    std::string Result(bool scalar) {
        if (!Dest.empty()) return Dest;
        std::string t = Shader.AllocTemp();
        return scalar ? t + ".w" : t;
    }
    // The result of a sequence that ends in its scratch register t: the destination, or t.w.
    std::string ScratchResult(const std::string& t) const { return Dest.empty() ? t + ".w" : Dest; }
    // Hands the scratch register back when the result went to the destination.
    void EndScratch(const std::string& t) {
        if (!Dest.empty()) Shader.ReleaseTemp(t);
    }
    void Add(const std::string& opcode, const std::string& dest, const std::string& src1,
             const std::string& src2 = {}, const std::string& src3 = {}) {
        Shader.AddCommand(opcode, dest, src1, src2, src3);
    }
};

using TBuiltInHandler = std::string (*)(TBuiltInCall& c);

// One built-in function: its lower-case name, its argument count, the function that compiles a
// call and, for the one-instruction built-ins, the instruction.
struct TBuiltIn {
    std::string_view Name;
    size_t ArgCount;
    TBuiltInHandler Handler;
    const char* Opcode;
};

// ---- One instruction ---------------------------------------------------------------------------

// OP d,a,b,c with the scalar rule.
std::string Instruction(TBuiltInCall& c) {
    c.CompileArgs();
    c.ReleaseArgs();
    std::string d = c.Result(c.AllScalar());
    c.Ops.resize(3);
    c.Add(c.Opcode + c.Sat, d, c.Ops[0], c.Ops[1], c.Ops[2]);
    return d;
}

// OP d,a1,b1 of the arguments' first components, with a scalar result.
std::string ScalarInstruction(TBuiltInCall& c) {
    c.CompileArgs();
    c.ReleaseArgs();
    std::string d = c.Result(true);
    std::string sources[2];
    for (size_t i = 0; i < c.Ops.size(); ++i)
        sources[i] = FirstComponent(c.Ops[i]);
    c.Add(c.Opcode + c.Sat, d, sources[0], sources[1]);
    return d;
}

std::string Square(TBuiltInCall& c) {
    c.CompileArgs();
    c.ReleaseArgs();
    std::string d = c.Result(c.AllScalar());
    c.Add("MUL" + c.Sat, d, c.Ops[0], c.Ops[0]);
    return d;
}

// a*b - c.
std::string MultiplySubtract(TBuiltInCall& c) {
    c.CompileArgs();
    c.ReleaseArgs();
    std::string d = c.Result(c.AllScalar());
    c.Add("MAD" + c.Sat, d, c.Ops[0], c.Ops[1], Negate(c.Ops[2]));
    return d;
}

std::string SquaredLength(TBuiltInCall& c) {
    c.CompileArgs();
    c.ReleaseArgs();
    std::string d = c.Result(true);
    c.Add("DP3" + c.Sat, d, c.Ops[0], c.Ops[0]);
    return d;
}

// ---- Vector algebra ----------------------------------------------------------------------------

std::string Cross(TBuiltInCall& c) {
    c.CompileArgs();
    c.ReleaseArgs();
    // The cross product of two scalars (parallel vectors) is 0 in x, y and z; XPD leaves w
    // undefined, so a result that includes w is computed into x and copied from there.
    if (c.AllScalar() && (c.Dest.empty() || MaskLetters(c.Dest).find('w') != std::string::npos)) {
        std::string t = c.Shader.AllocTemp();
        if (c.Dest.empty()) {
            c.Add("XPD" + c.Sat, t + ".x", c.Ops[0], c.Ops[1]);
            return t + ".x";
        }
        c.Add("XPD", t + ".x", c.Ops[0], c.Ops[1]);
        c.Add("MOV" + c.Sat, c.Dest, t + ".x");
        c.Shader.ReleaseTemp(t);
        return c.Dest;
    }
    std::string d = c.Result(c.AllScalar());
    c.Add("XPD" + c.Sat, d, c.Ops[0], c.Ops[1]);
    return d;
}

std::string Length(TBuiltInCall& c) {
    c.CompileArgs();
    c.ReleaseArgs();
    std::string t = c.Shader.AllocTemp();
    c.Add("DP3", t + ".w", c.Ops[0], c.Ops[0]);
    c.Add("RSQ", t + ".w", t + ".w");
    c.Add("RCP" + c.Sat, c.ScratchResult(t), t + ".w");
    c.EndScratch(t);
    return c.ScratchResult(t);
}

std::string InverseLength(TBuiltInCall& c) {
    c.CompileArgs();
    c.ReleaseArgs();
    std::string t = c.Shader.AllocTemp();
    c.Add("DP3", t + ".w", c.Ops[0], c.Ops[0]);
    c.Add("RSQ" + c.Sat, c.ScratchResult(t), t + ".w");
    c.EndScratch(t);
    return c.ScratchResult(t);
}

// The difference of the two arguments in a new scratch register, the start of the distances.
std::string Difference(TBuiltInCall& c) {
    c.CompileArgs();
    c.ReleaseArgs();
    std::string t = c.Shader.AllocTemp();
    c.Add("SUB", t, c.Ops[0], c.Ops[1]);
    return t;
}

std::string Distance(TBuiltInCall& c) {
    std::string t = Difference(c);
    c.Add("DP3", t + ".w", t, t);
    c.Add("RSQ", t + ".w", t + ".w");
    c.Add("RCP" + c.Sat, c.ScratchResult(t), t + ".w");
    c.EndScratch(t);
    return c.ScratchResult(t);
}

std::string SquaredDistance(TBuiltInCall& c) {
    std::string t = Difference(c);
    c.Add("DP3" + c.Sat, c.ScratchResult(t), t, t);
    c.EndScratch(t);
    return c.ScratchResult(t);
}

std::string InverseDistance(TBuiltInCall& c) {
    std::string t = Difference(c);
    c.Add("DP3", t + ".w", t, t);
    c.Add("RSQ" + c.Sat, c.ScratchResult(t), t + ".w");
    c.EndScratch(t);
    return c.ScratchResult(t);
}

std::string Normalize(TBuiltInCall& c) {
    c.CompileArgs();
    // The argument is read again after the scratch register's w is written: an argument
    // whose x, y or z comes from w keeps its register until then.
    bool readsW = SwizzleLetters(c.Ops[0]).find('w') < 3;
    std::string scratch = readsW ? c.Shader.AllocTemp() : std::string();
    c.ReleaseArgs();
    std::string n = c.Dest.empty() ? std::string() : MaskComponents(c.Dest, "xyz");
    if (!c.Dest.empty() && n.empty()) {
        c.Shader.ReleaseTemp(scratch);
        return c.Dest;
    }
    std::string t = readsW ? scratch : c.Shader.AllocTemp();
    c.Add("DP3", t + ".w", c.Ops[0], c.Ops[0]);
    c.Add("RSQ", t + ".w", t + ".w");
    if (c.Dest.empty()) {
        c.Add("MUL" + c.Sat, t + ".xyz", t + ".w", c.Ops[0]);
        return t;
    }
    c.Add("MUL" + c.Sat, n, t + ".w", c.Ops[0]);
    c.Shader.ReleaseTemp(t);
    return c.Dest;
}

// i - 2 (i.n) n.
std::string Reflect(TBuiltInCall& c) {
    c.CompileArgs();
    std::string t = c.Shader.AllocTemp();
    c.ReleaseArgs();
    std::string d = c.Dest.empty() ? t : c.Dest;
    c.Add("DP3", t, c.Ops[0], c.Ops[1]);
    c.Add("MUL", t, t, c.Ops[1]);
    c.Add("MAD" + c.Sat, d, t, "{-2,-2,-2,-2}", c.Ops[0]);
    c.EndScratch(t);
    return d;
}

// 1 minus the squared length of the component-wise product of v and s.
std::string LightAttenuation(TBuiltInCall& c) {
    c.CompileArgs();
    c.ReleaseArgs();
    std::string t = c.Shader.AllocTemp();
    c.Add("MUL", t, c.Ops[0], c.Ops[1]);
    c.Add("DP3", t, t, t);
    c.Add("ADD" + c.Sat, c.ScratchResult(t), "{1,1,1,1}", Negate(t));
    c.EndScratch(t);
    return c.ScratchResult(t);
}

// ---- Scalar functions
// ----------------------------------------------------------------------------

// One RCP per component written, each from the source component at its position. The register
// is taken before the argument is released so that a swizzled argument is never overwritten
// while it is still read.
std::string ComponentReciprocals(TBuiltInCall& c) {
    const std::string& x = c.Ops[0];
    bool viaTemp = ReadsDestination(c.Ops, c.Dest);
    std::string d = viaTemp ? c.Shader.AllocTemp() : c.Result(false);
    c.ReleaseArgs();
    std::string source = SwizzleLetters(x);
    for (char letter : MaskLetters(viaTemp ? c.Dest : d)) {
        int index = int(std::string("xyzw").find(letter));
        c.Add("RCP" + c.Sat, StripSuffix(d) + "." + letter, StripSuffix(x) + "." + source[index]);
    }
    if (!viaTemp) return d;
    c.Add("MOV", c.Dest, d);
    c.Shader.ReleaseTemp(d);
    return c.Dest;
}

std::string Reciprocal(TBuiltInCall& c) {
    c.CompileArgs();
    size_t letters = OperandSuffix(c.Ops[0]).size();
    if (letters < 1 || letters > 3) return ComponentReciprocals(c);
    c.ReleaseArgs();
    std::string d = c.Result(true);
    c.Add("RCP" + c.Sat, d, FirstComponent(c.Ops[0]));
    return d;
}

std::string SquareRoot(TBuiltInCall& c) {
    c.CompileArgs();
    c.ReleaseArgs();
    std::string t = c.Shader.AllocTemp();
    c.Add("RSQ", t + ".w", FirstComponent(c.Ops[0]));
    c.Add("RCP" + c.Sat, c.ScratchResult(t), t + ".w");
    c.EndScratch(t);
    return c.ScratchResult(t);
}

// ---- Range functions
// -----------------------------------------------------------------------------

std::string Saturate(TBuiltInCall& c) {
    c.CompileArgs();
    c.ReleaseArgs();
    if (!c.Dest.empty()) {
        std::string t = c.Shader.AllocTemp();
        c.Add("MIN", t, c.Ops[0], "1");
        c.Add("MAX", c.Dest, t, "0");
        c.Shader.ReleaseTemp(t);
        return c.Dest;
    }
    std::string t = c.Result(c.AllScalar());
    c.Add("MIN", t, c.Ops[0], "{1,1,1,1}.w");
    c.Add("MAX", t, t, "{0,0,0,0}.w");
    return t;
}

std::string Clamp(TBuiltInCall& c) {
    c.CompileArgs();
    // The scratch register is taken while the bounds are held: "lo" is read after it is
    // written.
    std::string t = c.Shader.AllocTemp() + (c.AllScalar() ? ".w" : "");
    c.ReleaseArgs();
    std::string d = c.Dest.empty() ? t : c.Dest;
    c.Add("MIN", t, c.Ops[0], c.Ops[2]);
    c.Add("MAX" + c.Sat, d, t, c.Ops[1]);
    c.EndScratch(t);
    return d;
}

// ---- Matrix products
// -----------------------------------------------------------------------------

// The rows of a matrix product's matrix: the arguments of an explicit "matrix(...)", compiled
// and kept, or the rows of a matrix binding.
std::vector<std::string> MatrixRows(TBuiltInCall& c, TExpression* matrix, size_t rows) {
    if (matrix->HasArgs && SameText(matrix->Name, "matrix")) {
        if (matrix->Args.size() != rows) Fail(c.Call->Token, " Invalid parameter count ");
        return CompileOperands(c.Shader, matrix->Args);
    }
    std::string resolved = c.Shader.ResolveMatrixName(LowerCase(c.Shader.RebuildName(matrix)));
    if (resolved.empty() || matrix->HasArgs) Fail(c.Call->Token, " Matrix expected ");
    std::vector<std::string> rowOps;
    for (size_t k = 0; k < rows; ++k)
        rowOps.push_back(resolved + ".row[" + std::to_string(k) + "]");
    return rowOps;
}

// One DP3 (DP4) per row into the destination's components, or into a new temporary.
std::string MatrixProduct(TBuiltInCall& c, size_t rows) {
    TExpression* matrix = c.Call->Args[0];
    if (matrix->Kind() != tkIdentifier) Fail(c.Call->Token, " Identifier expected ");
    std::string v = c.Shader.CompileExpression(c.Call->Args[1]);
    if (matrix->HasArgs && SameText(matrix->Name, "matrix"))
        v = c.Shader.KeepOperand(v, matrix->Args);
    std::vector<std::string> rowOps = MatrixRows(c, matrix, rows);
    c.Ops.push_back(v);
    c.Ops.insert(c.Ops.end(), rowOps.begin(), rowOps.end());
    // Rows are written one component at a time while the vector is still read, so the
    // result goes through a temporary whenever it would overwrite an operand.
    bool viaTemp = ReadsDestination(c.Ops, c.Dest);
    std::string t = c.Dest.empty() || viaTemp ? c.Shader.AllocTemp() : std::string();
    for (size_t k = 1; k < c.Ops.size(); ++k)
        c.Shader.ReleaseTemp(c.Ops[k]);
    c.Shader.ReleaseTemp(v);
    std::string opcode = (rows == 3 ? "DP3" : "DP4") + std::string(viaTemp ? "" : c.Sat);
    for (size_t k = 0; k < rows; ++k) {
        std::string letter(1, "xyzw"[k]);
        if (t.empty()) {
            std::string target = MaskComponents(c.Dest, letter);
            if (!target.empty()) c.Add(opcode, target, rowOps[k], v);
        } else {
            c.Add(opcode, t + "." + letter, rowOps[k], v);
        }
    }
    if (!viaTemp) return t.empty() ? c.Dest : t;
    c.Add("MOV" + c.Sat, c.Dest, t);
    c.Shader.ReleaseTemp(t);
    return c.Dest;
}

std::string MatrixProduct3(TBuiltInCall& c) {
    return MatrixProduct(c, 3);
}

std::string MatrixProduct4(TBuiltInCall& c) {
    return MatrixProduct(c, 4);
}

// ---- The vector constructor
// ----------------------------------------------------------------------

// The constant of a vector's number arguments, "0" in place of the others.
std::string VectorConstant(const TExpression* call) {
    std::string constant = "{";
    for (size_t i = 0; i < 4; ++i)
        constant += (i ? "," : "") + (call->Args[i]->IsNumber()
                                          ? TPascalShader::ClampedNumberText(call->Args[i], false)
                                          : std::string("0"));
    return constant + "}";
}

// The constant, then one MOV per component that is not a number, into the register t: the
// destination (masked, only its written components) or a new temporary.
void WriteVector(TBuiltInCall& c, const std::string& t, bool masked, const std::string& constant,
                 int numbers, const std::string& sat) {
    if (numbers > 0) c.Add("MOV" + sat, t, constant);
    for (size_t i = 0; i < 4; ++i) {
        if (c.Call->Args[i]->IsNumber()) continue;
        std::string target =
            masked ? MaskComponents(t, std::string(1, "xyzw"[i])) : t + "." + "xyzw"[i];
        if (!target.empty()) c.Add("MOV" + sat, target, c.Ops[i]);
    }
}

std::string Vector(TBuiltInCall& c) {
    c.CompileArgs();
    std::string constant = VectorConstant(c.Call);
    int numbers = int(std::count_if(c.Call->Args.begin(), c.Call->Args.end(),
                                    [](const TExpression* arg) { return arg->IsNumber(); }));
    bool viaTemp = ReadsDestination(c.Ops, c.Dest);
    if (!c.Dest.empty() && !viaTemp) {
        c.ReleaseArgs();
        WriteVector(c, c.Dest, true, constant, numbers, c.Sat);
        return c.Dest;
    }
    if (numbers == 4) {
        if (viaTemp) c.Add("MOV" + c.Sat, c.Dest, constant);
        // A clamped constant without destination is clamped here.
        return viaTemp ? c.Dest : c.Call->Saturate ? c.Shader.ConstantText(c.Call) : constant;
    }
    std::string t = c.Shader.AllocTemp();
    c.ReleaseArgs();
    WriteVector(c, t, false, constant, numbers, viaTemp ? "" : c.Sat);
    if (!viaTemp) return t;
    c.Add("MOV" + c.Sat, c.Dest, t);
    c.Shader.ReleaseTemp(t);
    return c.Dest;
}

// The built-ins by name.
const TBuiltIn BuiltIns[] = {
    // Vector algebra
    {"cross", 2, Cross, nullptr},
    {"dot", 2, Instruction, "DP3"},
    {"dot3", 2, Instruction, "DP3"},
    {"dot4", 2, Instruction, "DP4"},
    {"doth", 2, Instruction, "DPH"},
    {"length", 1, Length, nullptr},
    {"sqrlength", 1, SquaredLength, nullptr},
    {"invlength", 1, InverseLength, nullptr},
    {"dist", 2, Distance, nullptr},
    {"sqrdist", 2, SquaredDistance, nullptr},
    {"invdist", 2, InverseDistance, nullptr},
    {"normalize", 1, Normalize, nullptr},
    {"reflect", 2, Reflect, nullptr},
    {"lightatten", 2, LightAttenuation, nullptr},
    {"matrixmult3", 2, MatrixProduct3, nullptr},
    {"matrixmult4", 2, MatrixProduct4, nullptr},
    // Arithmetic
    {"abs", 1, Instruction, "ABS"},
    {"floor", 1, Instruction, "FLR"},
    {"frac", 1, Instruction, "FRC"},
    {"mad", 3, Instruction, "MAD"},
    {"msb", 3, MultiplySubtract, nullptr},
    {"sqr", 1, Square, nullptr},
    // Scalar functions
    {"exp2", 1, ScalarInstruction, "EX2"},
    {"log2", 1, ScalarInstruction, "LG2"},
    {"rsq", 1, ScalarInstruction, "RSQ"},
    {"rsqrt", 1, ScalarInstruction, "RSQ"},
    {"power", 2, ScalarInstruction, "POW"},
    {"rcp", 1, Reciprocal, nullptr},
    {"sqrt", 1, SquareRoot, nullptr},
    // Range functions
    {"min", 2, Instruction, "MIN"},
    {"max", 2, Instruction, "MAX"},
    {"sat", 1, Saturate, nullptr},
    {"clamp", 3, Clamp, nullptr},
    // The vector constructor
    {"vector", 4, Vector, nullptr},
};

const TBuiltIn* FindBuiltIn(std::string_view name) {
    for (const TBuiltIn& builtIn : BuiltIns)
        if (builtIn.Name == name) return &builtIn;
    return nullptr;
}

} // namespace

std::string TPascalShader::CompileCall(TExpression* call, const std::string& dest, bool statement) {
    if (TFunctionInfo* routine = FindFunction(call->Name))
        return ExpandRoutine(routine, call, dest, statement);
    std::string result = CompileBuiltIn(call, dest);
    if (result.empty()) result = TargetIntrinsic(call, dest);
    if (result.empty())
        Fail(call->Token,
             statement ? "Statement expected" : "Undeclared identifier: " + Quoted(call->Name));
    return result;
}

std::string TPascalShader::CompileBuiltIn(TExpression* call, const std::string& dest) {
    const TBuiltIn* builtIn = FindBuiltIn(LowerCase(call->Name));
    if (!builtIn) return {};
    if (call->Args.size() != builtIn->ArgCount) Fail(call->Token, "Invalid parameter count");
    TBuiltInCall c{*this, call, dest, builtIn->Opcode, SatSuffix(call), {}};
    return builtIn->Handler(c);
}
