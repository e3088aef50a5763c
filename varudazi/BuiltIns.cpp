// Built-in functions: vector algebra, scalar functions, range functions, matrix products and
// the vector constructor, each compiled to its fixed instruction sequence. Calls are dispatched
// here in order: the program's routines, these built-ins, the target's own intrinsics.
#include "Numbers.h"
#include "PascalShader.h"

#include <algorithm>

namespace {

bool IsScalarOperand(const std::string& operand) {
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
    const std::string name = LowerCase(call->Name);
    const std::string sat = SatSuffix(call);
    std::vector<std::string> ops;

    auto compileArgs = [&](size_t count) {
        if (call->Args.size() != count) Fail(call->Token, "Invalid parameter count");
        for (size_t i = 0; i < count; ++i)
            ops.push_back(
                KeepOperand(CompileExpression(call->Args[i]),
                            std::vector<TExpression*>(call->Args.begin() + std::ptrdiff_t(i) + 1,
                                                      call->Args.end())));
    };
    auto releaseArgs = [&] {
        for (const std::string& op : ops)
            ReleaseTemp(op);
    };
    auto allScalar = [&] { return std::all_of(ops.begin(), ops.end(), IsScalarOperand); };
    // d: the destination, or a new temporary (".w" under the scalar rule or for scalar results).
    auto result = [&](bool scalar) {
        if (!dest.empty()) return dest;
        std::string t = AllocTemp();
        return scalar ? t + ".w" : t;
    };

    if (name == "cross") {
        compileArgs(2);
        releaseArgs();
        // The cross product of two scalars (parallel vectors) is 0 in x, y and z; XPD leaves w
        // undefined, so a result that includes w is computed into x and copied from there.
        if (allScalar() && (dest.empty() || MaskLetters(dest).find('w') != std::string::npos)) {
            std::string t = AllocTemp();
            if (dest.empty()) {
                AddCommand("XPD" + sat, t + ".x", ops[0], ops[1]);
                return t + ".x";
            }
            AddCommand("XPD", t + ".x", ops[0], ops[1]);
            AddCommand("MOV" + sat, dest, t + ".x");
            ReleaseTemp(t);
            return dest;
        }
        std::string d = result(allScalar());
        AddCommand("XPD" + sat, d, ops[0], ops[1]);
        return d;
    }
    struct TSimple {
        const char* Name;
        const char* Opcode;
        size_t Count;
    };
    static const TSimple simple[] = {{"min", "MIN", 2},  {"max", "MAX", 2},   {"abs", "ABS", 1},
                                     {"dot", "DP3", 2},  {"dot3", "DP3", 2},  {"dot4", "DP4", 2},
                                     {"doth", "DPH", 2}, {"floor", "FLR", 1}, {"frac", "FRC", 1},
                                     {"mad", "MAD", 3}};
    for (const TSimple& entry : simple)
        if (name == entry.Name) {
            compileArgs(entry.Count);
            releaseArgs();
            std::string d = result(allScalar());
            ops.resize(3);
            AddCommand(entry.Opcode + sat, d, ops[0], ops[1], ops[2]);
            return d;
        }
    if (name == "msb" || name == "sqr") {
        compileArgs(name == "msb" ? 3 : 1);
        releaseArgs();
        std::string d = result(allScalar());
        if (name == "msb")
            AddCommand("MAD" + sat, d, ops[0], ops[1], Negate(ops[2]));
        else
            AddCommand("MUL" + sat, d, ops[0], ops[0]);
        return d;
    }
    struct TScalar {
        const char* Name;
        const char* Opcode;
    };
    static const TScalar scalarOps[] = {
        {"exp2", "EX2"}, {"log2", "LG2"}, {"rsq", "RSQ"}, {"rsqrt", "RSQ"}};
    for (const TScalar& entry : scalarOps)
        if (name == entry.Name) {
            compileArgs(1);
            releaseArgs();
            std::string d = result(true);
            AddCommand(entry.Opcode + sat, d, FirstComponent(ops[0]));
            return d;
        }
    if (name == "power") {
        compileArgs(2);
        releaseArgs();
        std::string d = result(true);
        AddCommand("POW" + sat, d, FirstComponent(ops[0]), FirstComponent(ops[1]));
        return d;
    }
    if (name == "rcp") {
        compileArgs(1);
        std::string x = ops[0];
        size_t letters = OperandSuffix(x).size();
        if (letters >= 1 && letters <= 3) {
            releaseArgs();
            std::string d = result(true);
            AddCommand("RCP" + sat, d, FirstComponent(x));
            return d;
        }
        // One RCP per component; the register is taken before the argument is released so
        // that a swizzled argument is never overwritten while it is still read.
        bool viaTemp = ReadsDestination(ops, dest);
        std::string d = viaTemp ? AllocTemp() : result(false);
        releaseArgs();
        std::string source = SwizzleLetters(x);
        for (char c : MaskLetters(viaTemp ? dest : d)) {
            int index = int(std::string("xyzw").find(c));
            AddCommand("RCP" + sat, StripSuffix(d) + "." + c, StripSuffix(x) + "." + source[index]);
        }
        if (viaTemp) {
            AddCommand("MOV", dest, d);
            ReleaseTemp(d);
            return dest;
        }
        return d;
    }
    if (name == "sqrt" || name == "length" || name == "invlength") {
        compileArgs(1);
        releaseArgs();
        std::string t = AllocTemp();
        if (name == "sqrt") {
            AddCommand("RSQ", t + ".w", FirstComponent(ops[0]));
        } else {
            AddCommand("DP3", t + ".w", ops[0], ops[0]);
        }
        std::string d = dest.empty() ? t + ".w" : dest;
        if (name == "length") AddCommand("RSQ", t + ".w", t + ".w");
        AddCommand((name == "invlength" ? "RSQ" : "RCP") + sat, d, t + ".w");
        if (!dest.empty()) ReleaseTemp(t);
        return d;
    }
    if (name == "sqrlength") {
        compileArgs(1);
        releaseArgs();
        std::string d = result(true);
        AddCommand("DP3" + sat, d, ops[0], ops[0]);
        return d;
    }
    if (name == "dist" || name == "sqrdist" || name == "invdist") {
        compileArgs(2);
        releaseArgs();
        std::string t = AllocTemp();
        std::string d = dest.empty() ? t + ".w" : dest;
        AddCommand("SUB", t, ops[0], ops[1]);
        if (name == "sqrdist") {
            AddCommand("DP3" + sat, d, t, t);
        } else {
            AddCommand("DP3", t + ".w", t, t);
            if (name == "dist") {
                AddCommand("RSQ", t + ".w", t + ".w");
                AddCommand("RCP" + sat, d, t + ".w");
            } else {
                AddCommand("RSQ" + sat, d, t + ".w");
            }
        }
        if (!dest.empty()) ReleaseTemp(t);
        return d;
    }
    if (name == "normalize") {
        compileArgs(1);
        // The argument is read again after the scratch register's w is written: an argument
        // whose x, y or z comes from w keeps its register until then.
        bool readsW = SwizzleLetters(ops[0]).find('w') < 3;
        std::string scratch = readsW ? AllocTemp() : std::string();
        releaseArgs();
        if (!dest.empty()) {
            std::string n = MaskComponents(dest, "xyz");
            if (n.empty()) {
                ReleaseTemp(scratch);
                return dest;
            }
            std::string t = readsW ? scratch : AllocTemp();
            AddCommand("DP3", t + ".w", ops[0], ops[0]);
            AddCommand("RSQ", t + ".w", t + ".w");
            AddCommand("MUL" + sat, n, t + ".w", ops[0]);
            ReleaseTemp(t);
            return dest;
        }
        std::string t = readsW ? scratch : AllocTemp();
        AddCommand("DP3", t + ".w", ops[0], ops[0]);
        AddCommand("RSQ", t + ".w", t + ".w");
        AddCommand("MUL" + sat, t + ".xyz", t + ".w", ops[0]);
        return t;
    }
    if (name == "sat") {
        compileArgs(1);
        releaseArgs();
        if (!dest.empty()) {
            std::string t = AllocTemp();
            AddCommand("MIN", t, ops[0], "1");
            AddCommand("MAX", dest, t, "0");
            ReleaseTemp(t);
            return dest;
        }
        std::string t = result(allScalar());
        AddCommand("MIN", t, ops[0], "{1,1,1,1}.w");
        AddCommand("MAX", t, t, "{0,0,0,0}.w");
        return t;
    }
    if (name == "clamp") {
        compileArgs(3);
        // The scratch register is taken while the bounds are held: "lo" is read after it is
        // written.
        std::string t = AllocTemp() + (allScalar() ? ".w" : "");
        releaseArgs();
        std::string d = dest.empty() ? t : dest;
        AddCommand("MIN", t, ops[0], ops[2]);
        AddCommand("MAX" + sat, d, t, ops[1]);
        if (!dest.empty()) ReleaseTemp(t);
        return d;
    }
    if (name == "reflect") {
        compileArgs(2);
        std::string t = AllocTemp();
        releaseArgs();
        std::string d = dest.empty() ? t : dest;
        AddCommand("DP3", t, ops[0], ops[1]);
        AddCommand("MUL", t, t, ops[1]);
        AddCommand("MAD" + sat, d, t, "{-2,-2,-2,-2}", ops[0]);
        if (!dest.empty()) ReleaseTemp(t);
        return d;
    }
    if (name == "lightatten") {
        compileArgs(2);
        releaseArgs();
        std::string t = AllocTemp();
        std::string d = dest.empty() ? t + ".w" : dest;
        AddCommand("MUL", t, ops[0], ops[1]);
        AddCommand("DP3", t, t, t);
        AddCommand("ADD" + sat, d, "{1,1,1,1}", Negate(t));
        if (!dest.empty()) ReleaseTemp(t);
        return d;
    }
    if (name == "matrixmult3" || name == "matrixmult4") {
        size_t rows = name == "matrixmult3" ? 3 : 4;
        if (call->Args.size() != 2) Fail(call->Token, "Invalid parameter count");
        TExpression* matrix = call->Args[0];
        if (matrix->Kind() != tkIdentifier) Fail(call->Token, " Identifier expected ");
        bool explicitRows = matrix->HasArgs && SameText(matrix->Name, "matrix");
        std::string v = CompileExpression(call->Args[1]);
        if (explicitRows) v = KeepOperand(v, matrix->Args);
        ops.push_back(v);
        std::vector<std::string> rowOps;
        if (explicitRows) {
            if (matrix->Args.size() != rows) Fail(call->Token, " Invalid parameter count ");
            for (size_t k = 0; k < rows; ++k)
                rowOps.push_back(KeepOperand(
                    CompileExpression(matrix->Args[k]),
                    std::vector<TExpression*>(matrix->Args.begin() + std::ptrdiff_t(k) + 1,
                                              matrix->Args.end())));
        } else {
            std::string resolved = ResolveMatrixName(LowerCase(RebuildName(matrix)));
            if (resolved.empty() || matrix->HasArgs) Fail(call->Token, " Matrix expected ");
            for (size_t k = 0; k < rows; ++k)
                rowOps.push_back(resolved + ".row[" + std::to_string(k) + "]");
        }
        ops.insert(ops.end(), rowOps.begin(), rowOps.end());
        // Rows are written one component at a time while the vector is still read, so the
        // result goes through a temporary whenever it would overwrite an operand.
        bool viaTemp = ReadsDestination(ops, dest);
        std::string t = dest.empty() || viaTemp ? AllocTemp() : std::string();
        for (size_t k = 1; k < ops.size(); ++k)
            ReleaseTemp(ops[k]);
        ReleaseTemp(v);
        std::string opcode = (rows == 3 ? "DP3" : "DP4") + std::string(viaTemp ? "" : sat);
        for (size_t k = 0; k < rows; ++k) {
            std::string c(1, "xyzw"[k]);
            if (t.empty()) {
                std::string target = MaskComponents(dest, c);
                if (!target.empty()) AddCommand(opcode, target, rowOps[k], v);
            } else {
                AddCommand(opcode, t + "." + c, rowOps[k], v);
            }
        }
        if (viaTemp) {
            AddCommand("MOV" + sat, dest, t);
            ReleaseTemp(t);
            return dest;
        }
        return t.empty() ? dest : t;
    }
    if (name == "vector") {
        compileArgs(4);
        std::string constant = "{";
        int numbers = 0;
        for (size_t i = 0; i < 4; ++i) {
            bool isNumber = call->Args[i]->IsNumber();
            numbers += isNumber;
            constant += (i ? "," : "") +
                        (isNumber ? ClampedNumberText(call->Args[i], false) : std::string("0"));
        }
        constant += "}";
        bool viaTemp = ReadsDestination(ops, dest);
        if (!dest.empty() && !viaTemp) {
            releaseArgs();
            if (numbers > 0) AddCommand("MOV" + sat, dest, constant);
            for (size_t i = 0; i < 4; ++i) {
                std::string target = MaskComponents(dest, std::string(1, "xyzw"[i]));
                if (!call->Args[i]->IsNumber() && !target.empty())
                    AddCommand("MOV" + sat, target, ops[i]);
            }
            return dest;
        }
        if (numbers == 4) {
            if (viaTemp) AddCommand("MOV" + sat, dest, constant);
            // A clamped constant without destination is clamped here.
            return viaTemp ? dest : call->Saturate ? ConstantText(call) : constant;
        }
        std::string t = AllocTemp();
        releaseArgs();
        std::string msat = viaTemp ? "" : sat;
        if (numbers > 0) AddCommand("MOV" + msat, t, constant);
        for (size_t i = 0; i < 4; ++i)
            if (!call->Args[i]->IsNumber()) AddCommand("MOV" + msat, t + "." + "xyzw"[i], ops[i]);
        if (viaTemp) {
            AddCommand("MOV" + sat, dest, t);
            ReleaseTemp(t);
            return dest;
        }
        return t;
    }
    return {};
}
