// Code generation for expressions: numbers, names and operators into instructions (long
// operator chains compiled in steps so that only real nesting recurses), and the inline
// expansion of the program's own routines at their calls.
#include "ExpressionTrees.h"
#include "Numbers.h"
#include "PascalShader.h"

#include <algorithm>
#include <cstdint>

namespace {

// Compiling an expression recurses once per operand compiled inside another; long operator
// chains (sums of products among them) are compiled in steps of ChainStep links
// (PrecompileChain), so only real nesting, such as calls within calls, comes near the limit.
constexpr int32_t MaxCompileNesting = 1000;
constexpr size_t ChainStep = 32;

bool IsScalarOperand(const std::string& operand) {
    return OperandSuffix(operand).size() == 1;
}

// A name or number whose compilation emits no instruction.
bool IsPlainOperand(const TExpression* node) {
    return node->IsNumber() || (node->Kind() == tkIdentifier && !node->HasArgs && !node->Saturate);
}

} // namespace

// ---- Code generation --------------------------------------------------------------------------

std::string TPascalShader::SatSuffix(const TExpression* node) {
    return node && node->Saturate ? "_SAT" : "";
}

std::string TPascalShader::NumberText(const TExpression* node) {
    const std::string& text = node->Token.Text;
    if (!text.empty() && text[0] == '$') {
        int32_t value = 0;
        if (ParseInteger(text, value)) return std::to_string(value);
        Fail(node->Token, "Integer constant out of range: " + Quoted(text));
    }
    return text;
}

std::string TPascalShader::ClampedNumberText(const TExpression* node, bool saturate) {
    std::string text = NumberText(node);
    double value = 0;
    if ((saturate || node->Saturate) && ParseNumber(text, value) && (value < 0 || value > 1))
        text = value < 0 ? "0" : "1";
    return text;
}

std::string TPascalShader::ConstantText(TExpression* node) const {
    if (node->IsNumber()) return ClampedNumberText(node, false);
    if (IsConstantVector(node)) {
        std::string text = "{";
        for (size_t i = 0; i < 4; ++i)
            text += (i ? "," : "") + ClampedNumberText(node->Args[i], node->Saturate);
        return text + "}";
    }
    return {};
}

// The operand of a node that continues an operator chain: the operand that compiling the node
// compiles first, before anything else of the node emits an instruction (the deeper operand of
// an infix operator, the right one when both are as deep, as CompileInfix does; the operand of
// a prefix sign), or the last argument of a multiply-add (folded from a sum of products), which
// is compiled after the other two. None for other nodes.
TExpression* TPascalShader::ChainOperand(TExpression* node) {
    if (node->IsNumber()) return nullptr;
    if (node->Kind() == tkIdentifier) {
        bool multiplyAdd = IsCall(node, "mad") || IsCall(node, "msb");
        if (!multiplyAdd || node->Args.size() != 3 || FindFunction(node->Name)) return nullptr;
        return node->Args[2];
    }
    if (node->Unary)
        return node->Kind() == tkPlus || node->Kind() == tkMinus ? node->Left : nullptr;
    if (!node->Left || !node->Right) return nullptr;
    switch (node->Kind()) {
    case tkAnd:
    case tkOr:
    case tkXor:
    case tkPlus:
    case tkMinus:
    case tkStar:
    case tkSlash:
    case tkEqual:
    case tkLessEqual:
    case tkLess:
    case tkGreaterEqual:
    case tkGreater:
    case tkNotEqual:
        return TreeDepth(node->Left) > TreeDepth(node->Right) ? node->Left : node->Right;
    default:
        return nullptr;
    }
}

// Whether a chain link compiles arguments before its chain operand: a multiply-add with a
// factor that emits instructions (a parenthesised sum, a call, a negated or clamped factor).
// Both factors are then compiled ahead of the rest of the chain, in their order.
bool TPascalShader::HasLeadingArguments(TExpression* link) {
    if (link->Kind() != tkIdentifier || !ChainOperand(link)) return false;
    return std::any_of(link->Args.begin(), link->Args.begin() + 2, [&](TExpression* arg) {
        return !IsPlainOperand(arg) || FindFunction(arg->Name);
    });
}

// A long chain of operators (a + b + c + ..., or the multiply-adds folded from a sum of
// products) is compiled without recursing once per link. Compiling a link compiles its leading
// arguments (HasLeadingArguments), then the rest of the chain, then whatever else the link
// needs; so the chain's code is the leading arguments of every link, top first, then the links'
// own code, bottom first. Here the leading arguments are compiled first, top first, and
// then every ChainStep-th link on its own, bottom first; each operand is kept in Precompiled
// until the node above asks for it. So compiling the chain never recurses deeper than one step,
// and the instructions come out in the same order as the recursion would emit them.
void TPascalShader::PrecompileChain(TExpression* node) {
    std::vector<TExpression*> chain;
    for (TExpression* link = node; link && !Precompiled.count(link); link = ChainOperand(link))
        chain.push_back(link);
    if (chain.size() <= ChainStep) return;
    for (TExpression* link : chain) {
        if (!HasLeadingArguments(link)) continue;
        for (size_t i = 0; i < 2; ++i) {
            // As the call compiles them: each kept apart from the routines that the arguments
            // after it expand.
            std::vector<TExpression*> later(link->Args.begin() + std::ptrdiff_t(i) + 1,
                                            link->Args.end());
            std::string operand = KeepOperand(CompileExpression(link->Args[i]), later);
            Precompiled.emplace(link->Args[i], operand);
        }
    }
    for (size_t i = (chain.size() - 1) / ChainStep * ChainStep; i > 0; i -= ChainStep) {
        std::string operand = CompileExpression(chain[i]);
        Precompiled.emplace(chain[i], operand);
    }
}

std::string TPascalShader::CompileExpression(TExpression* node, const std::string& dest) {
    if (!Precompiled.empty()) {
        auto it = Precompiled.find(node);
        if (it != Precompiled.end()) {
            std::string operand = it->second;
            Precompiled.erase(it);
            if (dest.empty()) return operand;
            AddCommand("MOV", dest, operand);
            ReleaseTemp(operand);
            return dest;
        }
    }
    if (TreeDepth(node) > int(ChainStep)) PrecompileChain(node);
    struct TNesting {
        int32_t& Count;
        ~TNesting() { --Count; }
    } nesting{++CompileNesting};
    if (CompileNesting > MaxCompileNesting) Fail(node->Token, "Expression too complex");
    if (node->IsNumber()) {
        std::string text = NumberText(node);
        if (!dest.empty()) {
            AddCommand("MOV" + SatSuffix(node), dest,
                       "{" + text + "," + text + "," + text + "," + text + "}.w");
            return dest;
        }
        text = ClampedNumberText(node, false);
        return "{" + text + "," + text + "," + text + "," + text + "}.w";
    }
    if (node->Kind() == tkIdentifier) {
        if (node->HasArgs || FindFunction(node->Name)) return CompileCall(node, dest, false);
        Resolve(node);
        if (!node->Symbol) Fail(node->Token, "Undeclared Identifier: " + Quoted(node->Name));
        if (!dest.empty()) {
            AddCommand("MOV" + SatSuffix(node), dest, node->Name);
            return dest;
        }
        if (node->Saturate) {
            std::string t = AllocTemp();
            AddCommand("MOV_SAT", t, node->Name);
            return t;
        }
        return node->Name;
    }
    if (node->Unary) return CompilePrefix(node, dest);
    switch (node->Kind()) {
    case tkAnd:
    case tkOr:
    case tkXor:
    case tkPlus:
    case tkMinus:
    case tkStar:
    case tkSlash:
    case tkEqual:
    case tkLessEqual:
    case tkLess:
    case tkGreaterEqual:
    case tkGreater:
    case tkNotEqual:
        return CompileInfix(node, dest);
    case tkDiv:
    case tkMod:
    case tkShr:
    case tkShl:
        Fail(node->Token, "Constant expression expected");
    default:
        Fail(node->Token, "Operator not supported: " + Quoted(node->Token.Text));
    }
}

std::string TPascalShader::CompilePrefix(TExpression* node, const std::string& dest) {
    std::string sat = SatSuffix(node);
    if (node->Kind() == tkNot) {
        if (node->Left->Kind() != tkIdentifier) Fail(node->Left->Token, "Identifier expected ");
        std::string x = CompileExpression(node->Left);
        ReleaseTemp(x);
        std::string d = dest;
        if (d.empty()) d = AllocTemp() + (IsScalarOperand(x) ? ".w" : "");
        AddCommand("SUB" + sat, d, "1", x);
        return d;
    }
    if (node->Kind() != tkPlus && node->Kind() != tkMinus)
        Fail(node->Token, "Operator not supported: " + Quoted(node->Token.Text));
    std::string x = CompileExpression(node->Left);
    if (node->Kind() == tkMinus) x = Negate(x);
    if (!dest.empty()) {
        AddCommand("MOV" + sat, dest, x);
        return dest;
    }
    if (node->Saturate) {
        ReleaseTemp(x);
        std::string t = AllocTemp();
        AddCommand("MOV" + sat, t, x);
        return t;
    }
    return x;
}

std::string TPascalShader::CompileInfix(TExpression* node, const std::string& dest) {
    std::string l, r;
    bool leftFirst = TreeDepth(node->Left) > TreeDepth(node->Right);
    if (leftFirst) {
        l = KeepOperand(CompileExpression(node->Left), {node->Right});
        r = CompileExpression(node->Right);
    } else {
        r = KeepOperand(CompileExpression(node->Right), {node->Left});
        l = CompileExpression(node->Left);
    }
    auto release = [&] {
        ReleaseTemp(leftFirst ? l : r);
        ReleaseTemp(leftFirst ? r : l);
    };
    bool scalar = IsScalarOperand(l) && IsScalarOperand(r);
    std::string sat = SatSuffix(node);
    auto newTemp = [&] { return AllocTemp() + (scalar ? ".w" : ""); };

    if (node->Kind() == tkSlash) {
        // The reciprocal's register is taken while both operands are still held, so that it
        // never overwrites the dividend.
        std::string suffix = OperandSuffix(r);
        std::string t;
        if (suffix.size() >= 1 && suffix.size() <= 3) {
            t = newTemp();
            AddCommand("RCP", t, FirstComponent(r));
        } else {
            t = AllocTemp();
            std::string letters =
                suffix.empty() ? "xyzw" : LowerCase(NormalizeSuffix("a." + suffix).substr(2));
            std::string wanted = dest.empty() ? "xyzw" : OperandSuffix(NormalizeSuffix(dest));
            if (wanted.empty()) wanted = "xyzw";
            for (int i = 0; i < 4; ++i) {
                char c = "xyzw"[i];
                if (wanted.find(c) != std::string::npos)
                    AddCommand("RCP", t + "." + c, StripSuffix(r) + "." + letters[i]);
            }
        }
        release();
        if (!dest.empty()) {
            AddCommand("MUL" + sat, dest, t, l);
            ReleaseTemp(t);
            return dest;
        }
        AddCommand("MUL" + sat, t, t, l);
        return t;
    }
    release();
    if (node->Kind() == tkEqual || node->Kind() == tkNotEqual || node->Kind() == tkXor) {
        std::string t = newTemp();
        AddCommand("SUB", t, l, r);
        AddCommand("ABS", t, t);
        std::string opcode = node->Kind() == tkEqual ? "SLT" : "SGE";
        if (!dest.empty()) {
            ReleaseTemp(t);
            AddCommand(opcode + sat, dest, t, "0.001");
            return dest;
        }
        AddCommand(opcode + sat, t, t, "0.001");
        return t;
    }
    std::string d = dest.empty() ? newTemp() : dest;
    switch (node->Kind()) {
    case tkPlus:
        AddCommand("ADD" + sat, d, l, r);
        break;
    case tkMinus:
        AddCommand("SUB" + sat, d, l, r);
        break;
    case tkStar:
        AddCommand("MUL" + sat, d, l, r);
        break;
    case tkAnd:
        AddCommand("MIN" + sat, d, l, r);
        break;
    case tkOr:
        AddCommand("MAX" + sat, d, l, r);
        break;
    case tkLess:
        AddCommand("SLT" + sat, d, l, r);
        break;
    case tkGreaterEqual:
        AddCommand("SGE" + sat, d, l, r);
        break;
    case tkGreater:
        AddCommand("SLT" + sat, d, Negate(l), Negate(r));
        break;
    case tkLessEqual:
        AddCommand("SGE" + sat, d, Negate(l), Negate(r));
        break;
    default:
        break;
    }
    return d;
}

// ---- Routine expansion ------------------------------------------------------------------------

std::string TPascalShader::ExpandRoutine(TFunctionInfo* routine, TExpression* call,
                                         const std::string& dest, bool statement) {
    if (routine->Expanding) Fail(call->Token, "Recursive function call not allowed");
    if (routine->IsProcedure && !statement) Fail(call->Token, "Incompatible types");
    if (call->Args.size() != routine->Params.size()) Fail(call->Token, "Invalid parameter count");
    const std::string mismatch = "Types of actual and formal parameters must be identical";
    std::vector<std::pair<std::string, std::string>> copyOut; // argument, parameter register
    // Arguments before the last one that expands this routine itself are evaluated first and
    // copied into the parameters after it, which would otherwise overwrite them.
    size_t held = 0;
    for (size_t i = call->Args.size(); i > 0 && held == 0; --i)
        if (CallsRoutine(call->Args[i - 1], routine)) held = i - 1;
    std::vector<std::pair<std::string, std::string>> copyIn; // parameter register, value
    for (size_t i = 0; i < call->Args.size(); ++i) {
        TExpression* arg = call->Args[i];
        TSymbolInfo* param = routine->Params[i];
        std::string reg =
            routine->Name + "_" + routine->ParamNames[i] + (param->ValueType == vtVec4 ? "" : ".w");
        if (param->ValueType == vtInteger && !IsIntegerExpr(arg))
            Fail(arg->Token, "Incompatible types");
        if (!param->ByRef && !param->IsOut) {
            if (i < held) {
                std::vector<TExpression*> later(call->Args.begin() + std::ptrdiff_t(i) + 1,
                                                call->Args.end());
                copyIn.emplace_back(reg, KeepOperand(CompileExpression(arg), later));
            } else {
                CompileExpression(arg, reg);
            }
            continue;
        }
        if (arg->Kind() != tkIdentifier || arg->HasArgs) Fail(arg->Token, mismatch);
        arg->IsTarget = true;
        Resolve(arg);
        TSymbolInfo* symbol = arg->Symbol;
        if (!symbol) Fail(arg->Token, mismatch);
        // Inside an if the body writes the parameter under the condition, so an out
        // parameter needs the argument's old value as well: it is copied in like a var.
        bool copyInArgument = param->ByRef || !CondReg.empty();
        if (copyInArgument && symbol->SymbolKind == skOutput)
            Fail(arg->Token, "Variable ist writeonly: " + Quoted(arg->SourceName));
        if (copyInArgument) {
            if (i < held)
                copyIn.emplace_back(reg, arg->Name);
            else
                AddCommand("MOV", reg, arg->Name);
        }
        bool kindOk = param->ByRef
                          ? symbol->SymbolKind == skVariable
                          : (symbol->SymbolKind == skVariable || symbol->SymbolKind == skOutput);
        if (!kindOk || symbol->ReadOnly) Fail(arg->Token, mismatch);
        std::string suffix = OperandSuffix(arg->Name);
        if (!suffix.empty() && !(IsSourceSwizzle(suffix) && IsWriteMask(suffix)))
            Fail(arg->Token, "Invalid swizzle:" + suffix);
        if (symbol->ValueType != param->ValueType) Fail(arg->Token, mismatch);
        copyOut.emplace_back(arg->Name, reg);
    }
    for (const auto& [reg, value] : copyIn) {
        AddCommand("MOV", reg, value);
        ReleaseTemp(value);
    }
    routine->Expanding = true;
    std::string savedPrefix = ScopePrefix;
    int32_t savedBase = ScopeBase;
    ScopePrefix = routine->Name + "_";
    ScopeBase = int32_t(WithPrefixes.size());
    CompileStatement(routine->Body);
    ScopePrefix = savedPrefix;
    ScopeBase = savedBase;
    routine->Expanding = false;
    for (const auto& [argument, reg] : copyOut)
        AddCommand("MOV", argument, reg);
    if (statement || routine->IsProcedure) return " ";
    TSymbolInfo* result = FindSymbolByName(routine->Name + "_Result");
    std::string reg =
        routine->Name + "_Result" + (result && result->ValueType != vtVec4 ? ".w" : "");
    if (!dest.empty()) {
        AddCommand("MOV" + SatSuffix(call), dest, reg);
        return dest;
    }
    if (call->Saturate) {
        std::string t = AllocTemp() + (OperandSuffix(reg).empty() ? "" : ".w");
        AddCommand("MOV_SAT", t, reg);
        return t;
    }
    return reg;
}

// Searches with a list of pending trees instead of recursion: the routines reached through
// calls may form a chain far longer than the stack could follow.
bool TPascalShader::CallsRoutine(TExpression* node, TFunctionInfo* routine,
                                 std::vector<TFunctionInfo*>* seen) {
    std::vector<TFunctionInfo*> visited;
    if (!seen) seen = &visited;
    std::vector<TExpression*> nodes{node};
    std::vector<TStatement*> statements;
    while (!nodes.empty() || !statements.empty()) {
        if (!statements.empty()) {
            TStatement* statement = statements.back();
            statements.pop_back();
            if (!statement) continue;
            nodes.insert(nodes.end(), {statement->Target, statement->Value, statement->Limit});
            statements.insert(statements.end(), statement->Body.begin(), statement->Body.end());
            continue;
        }
        TExpression* n = nodes.back();
        nodes.pop_back();
        if (!n) continue;
        if (n->Kind() == tkIdentifier)
            if (TFunctionInfo* called = FindFunction(n->Name)) {
                if (called == routine) return true;
                if (std::find(seen->begin(), seen->end(), called) == seen->end()) {
                    seen->push_back(called);
                    statements.push_back(called->Body);
                }
            }
        // Taken in their order, left operand and first argument first: in a chain of calls
        // such as a sum of products, a call is then found among a link's own operands before
        // the search follows the rest of the chain.
        nodes.insert(nodes.end(), n->Args.rbegin(), n->Args.rend());
        nodes.insert(nodes.end(), {n->Right, n->Left});
    }
    return false;
}

bool TPascalShader::CallsRoutine(TStatement* statement, TFunctionInfo* routine,
                                 std::vector<TFunctionInfo*>* seen) {
    std::vector<TFunctionInfo*> visited;
    if (!seen) seen = &visited;
    if (!statement) return false;
    for (TExpression* node : {statement->Target, statement->Value, statement->Limit})
        if (CallsRoutine(node, routine, seen)) return true;
    return std::any_of(statement->Body.begin(), statement->Body.end(),
                       [&](TStatement* body) { return CallsRoutine(body, routine, seen); });
}

// A routine's result register holds its value only until the routine is expanded again: when
// one of the operands still to be compiled does that, the value is copied out first.
std::string TPascalShader::KeepOperand(const std::string& operand,
                                       const std::vector<TExpression*>& later) {
    if (operand.empty() || IsConstantOperand(operand)) return operand;
    std::string base = OperandBase(operand);
    const std::string suffix = "_Result";
    if (base.size() <= suffix.size() || !SameText(base.substr(base.size() - suffix.size()), suffix))
        return operand;
    TFunctionInfo* routine = FindFunction(base.substr(0, base.size() - suffix.size()));
    if (!routine) return operand;
    bool expanded = std::any_of(later.begin(), later.end(),
                                [&](TExpression* node) { return CallsRoutine(node, routine); });
    if (!expanded) return operand;
    std::string t = AllocTemp() + (OperandSuffix(operand).size() == 1 ? ".w" : "");
    AddCommand("MOV", t, operand);
    return t;
}
