// Constants and folding: integer constant evaluation (array bounds, loop limits, indices) and the
// rewriting of expression trees before code generation: constant arithmetic, multiply-add,
// products, division and a few built-in rewrites.
#include "ExpressionTrees.h"
#include "Numbers.h"
#include "PascalShader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

bool NumberValue(const TExpression* node, double& value) {
    return node && node->IsNumber() && ParseNumber(node->Token.Text, value);
}

// A number's value as the program sees it: a clamped number (a "sat" of it, folded into its
// Saturate flag) lies in 0..1.
bool ConstantValue(const TExpression* node, double& value) {
    if (!NumberValue(node, value)) return false;
    if (node->Saturate) value = std::clamp(value, 0.0, 1.0);
    return true;
}

bool IsNumberNear(const TExpression* node, double target) {
    double value = 0;
    return NumberValue(node, value) && std::fabs(value - target) < 1e-8;
}

bool IsInfix(const TExpression* node, TTokenKind kind) {
    return node && node->Kind() == kind && !node->Unary && node->Left && node->Right;
}

// The child slots of a node in the order they are folded: Left, Right, then the arguments;
// none past the last.
TExpression** ChildSlot(TExpression* node, size_t index) {
    if (index == 0) return &node->Left;
    if (index == 1) return &node->Right;
    return index - 2 < node->Args.size() ? &node->Args[index - 2] : nullptr;
}

} // namespace

// ---- Constants --------------------------------------------------------------------------------

int32_t TPascalShader::EvalIntConst(TExpression* node) {
    const std::string& text = node->Token.Text;
    switch (node->Kind()) {
    case tkInteger:
    case tkFloat: {
        if (node->Kind() == tkFloat && text.find('.') != std::string::npos)
            Fail(node->Token, "Integer expression expected");
        int32_t value = 0;
        if (!ParseInteger(text, value))
            Fail(node->Token, "Integer constant out of range: " + Quoted(text));
        return value;
    }
    case tkIdentifier: {
        if (node->HasArgs) Fail(node->Token, "Constant expression expected");
        Resolve(node);
        TSymbolInfo* symbol = node->Symbol;
        if (!symbol || !symbol->Value) Fail(node->Token, "Constant expression expected");
        if (symbol->Value->Token.Text.empty())
            Fail(node->Token, "Loop counter has no value after a loop without iterations: " +
                                  Quoted(node->SourceName));
        if (!IsIntegerExpr(node) || !symbol->Value->IsNumber())
            Fail(node->Token, "Integer expression expected");
        return EvalIntConst(symbol->Value);
    }
    default:
        break;
    }
    auto wrap = [](int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); };
    if (node->Unary && node->Left) {
        if (node->Kind() == tkMinus) return wrap(-int64_t(EvalIntConst(node->Left)));
        if (node->Kind() == tkPlus) return EvalIntConst(node->Left);
    }
    auto isBinary = [](const TExpression* n) {
        if (n->Unary || !n->Left || !n->Right) return false;
        switch (n->Kind()) {
        case tkPlus:
        case tkMinus:
        case tkStar:
        case tkDiv:
        case tkMod:
        case tkShl:
        case tkShr:
            return true;
        default:
            return false;
        }
    };
    if (!isBinary(node)) Fail(node->Token, "Constant expression expected");
    // A chain of left operands (1 + 2 + 3 + ...) is walked in a loop, not by recursion.
    std::vector<TExpression*> chain;
    for (TExpression* n = node; isBinary(n); n = n->Left)
        chain.push_back(n);
    int64_t a = EvalIntConst(chain.back()->Left);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        TExpression* op = *it;
        int64_t b = EvalIntConst(op->Right);
        switch (op->Kind()) {
        case tkPlus:
            a = wrap(a + b);
            break;
        case tkMinus:
            a = wrap(a - b);
            break;
        case tkStar:
            a = wrap(a * b);
            break;
        case tkDiv:
        case tkMod:
            if (b == 0) Fail(op->Token, "Division by zero");
            a = wrap(op->Kind() == tkDiv ? a / b : a % b);
            break;
        case tkShl:
            a = wrap(int64_t(uint32_t(a) << (b & 31)));
            break;
        default:
            a = wrap(uint32_t(a) >> (b & 31));
            break;
        }
    }
    return int32_t(a);
}

bool TPascalShader::IsIntegerExpr(TExpression* node) {
    // Operands are checked left to right from a stack of their own, as a long chain of
    // operators must not recurse once per operator; the first non-integer one decides.
    std::vector<TExpression*> pending{node};
    while (!pending.empty()) {
        TExpression* n = pending.back();
        pending.pop_back();
        if (!n) continue;
        switch (n->Kind()) {
        case tkInteger:
            break;
        case tkFloat:
            if (n->Token.Text.find('.') != std::string::npos) return false;
            break;
        case tkString:
            return false;
        case tkIdentifier: {
            if (n->HasArgs || FindFunction(n->Name)) {
                if (TFunctionInfo* routine = FindFunction(n->Name)) {
                    TSymbolInfo* result = FindSymbolByName(routine->Name + "_Result");
                    if (!result || result->ValueType != vtInteger) return false;
                    break;
                }
                // Calls made by folding integer arithmetic keep its type.
                if (!SameText(n->Name, "mad") && !SameText(n->Name, "msb") &&
                    !SameText(n->Name, "sqr"))
                    return false;
                pending.insert(pending.end(), n->Args.rbegin(), n->Args.rend());
                break;
            }
            TSymbolInfo* symbol = QuietSymbol(n);
            if (!symbol || symbol->ValueType != vtInteger) return false;
            break;
        }
        default:
            pending.push_back(n->Right);
            pending.push_back(n->Left);
            break;
        }
    }
    return true;
}

// ---- Folding ----------------------------------------------------------------------------------

TExpression* TPascalShader::Fold(TExpression* node) {
    if (!node) return nullptr;
    // Bottom-up from a stack of its own, so that a long chain of operators costs no recursion.
    // Within one outermost Fold, a tree that a rule builds over operands already folded (the
    // product that replaces a division) does not fold those operands again.
    struct TNesting {
        TPascalShader& Shader;
        ~TNesting() {
            if (--Shader.FoldNesting == 0) Shader.FoldedNodes.clear();
        }
    } nesting{*this};
    ++FoldNesting;
    struct TFrame {
        TExpression* Node;
        size_t Next; // the next child slot to fold
    };
    std::vector<TFrame> stack{{node, 0}};
    for (;;) {
        TFrame& frame = stack.back();
        if (TExpression** slot = ChildSlot(frame.Node, frame.Next)) {
            ++frame.Next;
            if (*slot && !FoldedNodes.count(*slot)) stack.push_back({*slot, 0});
            continue;
        }
        UpdateDepth(frame.Node);
        // A clamp stays with the value when a folded tree is folded again and rewritten.
        const bool saturated = frame.Node->Saturate;
        TExpression* folded = FoldNode(frame.Node);
        if (saturated) folded->Saturate = true;
        UpdateDepth(folded);
        FoldedNodes.insert(folded);
        stack.pop_back();
        if (stack.empty()) return folded;
        *ChildSlot(stack.back().Node, stack.back().Next - 1) = folded;
    }
}

bool TPascalShader::SameTree(const TExpression* first, const TExpression* second) const {
    // Pairs of nodes still to compare, on a stack of their own (trees may be long chains).
    std::vector<std::pair<const TExpression*, const TExpression*>> pending{{first, second}};
    while (!pending.empty()) {
        auto [a, b] = pending.back();
        pending.pop_back();
        if (a == b) continue;
        if (!a || !b || a->Kind() != b->Kind() || a->Unary != b->Unary ||
            a->HasArgs != b->HasArgs || a->Args.size() != b->Args.size() ||
            a->Saturate != b->Saturate)
            return false;
        if (a->Kind() == tkIdentifier) {
            const std::string& na = a->SourceName.empty() ? a->Name : a->SourceName;
            const std::string& nb = b->SourceName.empty() ? b->Name : b->SourceName;
            if (!SameText(na, nb)) return false;
        } else if (!SameText(a->Token.Text, b->Token.Text)) {
            return false;
        }
        pending.emplace_back(a->Left, b->Left);
        pending.emplace_back(a->Right, b->Right);
        for (size_t i = 0; i < a->Args.size(); ++i)
            pending.emplace_back(a->Args[i], b->Args[i]);
    }
    return true;
}

TExpression* TPascalShader::FoldNode(TExpression* node) {
    const TTokenInfo where = node->Token;
    node = FoldConstantName(node, where);
    node = FoldArithmetic(node, where);
    node = FoldIntegerOperator(node, where);
    node = FoldMultiplyAdd(node, where);
    node = FoldProduct(node, where);
    node = FoldNegation(node, where);
    if (TExpression* quotient = FoldDivision(node, where)) return quotient;
    return FoldCall(node, where);
}

// 1. Constants: names of constants become their values.
TExpression* TPascalShader::FoldConstantName(TExpression* node, const TTokenInfo& where) {
    if (node->Kind() != tkIdentifier || node->HasArgs || FindFunction(node->Name)) return node;
    bool indexed = std::any_of(node->Parts.begin(), node->Parts.end(),
                               [](const TExpression* p) { return p->IsIndex; });
    TSymbolInfo* symbol = nullptr;
    if (node->Resolved)
        symbol = node->Symbol;
    else if (!indexed)
        symbol = FindSymbol(StripSuffix(NormalizeSuffix(node->Name)));
    if (!symbol || !symbol->Value || symbol->ArrayLength != 0) return node;
    TExpression* value = symbol->Value;
    if (value->Token.Text.empty() && value->IsNumber())
        Fail(where, "Loop counter has no value after a loop without iterations: " +
                        Quoted(node->SourceName));
    std::string letters = OperandSuffix(NormalizeSuffix(node->SourceName));
    if (IsConstantVector(value)) {
        // A suffix that is no source swizzle leaves the name to resolution, which reports it.
        if (letters.empty() || IsSourceSwizzle(letters)) {
            if (letters.empty()) letters = "xyzw";
            if (letters.size() == 1) letters = std::string(4, letters[0]);
            std::vector<TExpression*> args;
            for (char c : letters)
                args.push_back(CopyExpression(value->Args[std::string("xyzw").find(c)]));
            node = NewCall(where, "vector", args);
            node->Saturate = value->Saturate;
        }
    } else if (value->IsNumber()) {
        TExpression* number = NewExpression(value->Token);
        number->Token.Line = where.Line;
        number->Saturate = value->Saturate;
        node = number;
    }
    return node;
}

// "+", "-", "*" and "/" on numbers and constant vectors are computed.
TExpression* TPascalShader::FoldArithmetic(TExpression* node, const TTokenInfo& where) {
    if (!IsInfix(node, tkPlus) && !IsInfix(node, tkMinus) && !IsInfix(node, tkStar) &&
        !IsInfix(node, tkSlash))
        return node;
    TExpression* l = node->Left;
    TExpression* r = node->Right;
    bool lv = IsConstantVector(l), rv = IsConstantVector(r);
    if (!(l->IsNumber() || lv) || !(r->IsNumber() || rv)) return node;
    auto component = [](TExpression* n, int i, double& value) {
        bool vector = IsConstantVector(n);
        if (!ConstantValue(vector ? n->Args[i] : n, value)) return false;
        if (vector && n->Saturate) value = std::clamp(value, 0.0, 1.0);
        return true;
    };
    auto compute = [&](double a, double b) {
        switch (node->Kind()) {
        case tkPlus:
            return a + b;
        case tkMinus:
            return a - b;
        case tkStar:
            return a * b;
        default:
            if (b == 0) Fail(where, "Division by zero");
            return a / b;
        }
    };
    double a = 0, b = 0;
    if (!lv && !rv) {
        if (component(l, 0, a) && component(r, 0, b)) node = NewNumber(where, compute(a, b));
        return node;
    }
    std::vector<TExpression*> args;
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i) {
        ok = component(l, i, a) && component(r, i, b);
        if (ok) args.push_back(NewNumber(where, compute(a, b)));
    }
    if (ok) node = NewCall(where, "vector", args);
    return node;
}

// Integer operators (div, mod, shl, shr) on integer constants.
TExpression* TPascalShader::FoldIntegerOperator(TExpression* node, const TTokenInfo& where) {
    if ((IsInfix(node, tkDiv) || IsInfix(node, tkMod) || IsInfix(node, tkShl) ||
         IsInfix(node, tkShr)) &&
        node->Left->IsNumber() && node->Right->IsNumber() && IsIntegerExpr(node->Left) &&
        IsIntegerExpr(node->Right))
        node = NewIntegerNode(where, std::to_string(EvalIntConst(node)));
    return node;
}

// 2. Multiply-add: a sum with a product ("+") or a product minus a value ("-"). A clamped product
//    keeps its own instruction: the clamp belongs to the product, not to the sum.
TExpression* TPascalShader::FoldMultiplyAdd(TExpression* node, const TTokenInfo& where) {
    auto isProduct = [](const TExpression* n) { return IsInfix(n, tkStar) && !n->Saturate; };
    if (IsInfix(node, tkPlus)) {
        if (isProduct(node->Left))
            node = NewCall(where, "mad", {node->Left->Left, node->Left->Right, node->Right});
        else if (isProduct(node->Right))
            node = NewCall(where, "mad", {node->Right->Left, node->Right->Right, node->Left});
    } else if (IsInfix(node, tkMinus) && isProduct(node->Left)) {
        node = NewCall(where, "msb", {node->Left->Left, node->Left->Right, node->Right});
    }
    return node;
}

// 3. Products ("*"): by 1, by 0, and of a value with itself.
TExpression* TPascalShader::FoldProduct(TExpression* node, const TTokenInfo& where) {
    if (!IsInfix(node, tkStar)) return node;
    if (IsNumberNear(node->Left, 1)) return node->Right;
    if (IsNumberNear(node->Right, 1)) return node->Left;
    if (IsNumberNear(node->Left, 0) || IsNumberNear(node->Right, 0))
        return NewIntegerNode(where, "0");
    if (SameTree(node->Left, node->Right)) return NewCall(where, "sqr", {node->Left});
    return node;
}

// 4. Negation (prefix "-") of a number.
TExpression* TPascalShader::FoldNegation(TExpression* node, const TTokenInfo& where) {
    double value = 0;
    if (node->Unary && node->Kind() == tkMinus && ConstantValue(node->Left, value))
        node = NewNumber(where, -value);
    return node;
}

// 5. Division ("/"): by a constant, of 0, by a root or length, of 1. The folded tree, or none
//    when no rule applies.
TExpression* TPascalShader::FoldDivision(TExpression* node, const TTokenInfo& where) {
    if (!IsInfix(node, tkSlash)) return nullptr;
    auto product = [&](TExpression* left, TExpression* right) {
        TExpression* op = NewExpression(where);
        op->Token.Kind = tkStar;
        op->Token.Text = "*";
        op->Left = left;
        op->Right = right;
        return op;
    };
    TExpression* l = node->Left;
    TExpression* r = node->Right;
    double value = 0;
    if (ConstantValue(r, value)) {
        if (value == 0) Fail(where, "Division by zero");
        return Fold(product(l, NewNumber(where, 1 / value)));
    }
    if (IsConstantVector(r)) {
        std::vector<TExpression*> args;
        for (TExpression* arg : r->Args) {
            if (!ConstantValue(arg, value)) Fail(where, "Division by zero");
            if (r->Saturate) value = std::clamp(value, 0.0, 1.0);
            if (value == 0) Fail(where, "Division by zero");
            args.push_back(NewNumber(where, 1 / value));
        }
        return Fold(product(l, NewCall(where, "vector", args)));
    }
    if (IsNumberNear(l, 0)) return NewIntegerNode(where, "0");
    // A clamped root or length is divided by as it is.
    bool clamped = r->Saturate;
    if (!clamped && IsCall(r, "sqrt")) return Fold(product(l, NewCall(where, "rsq", r->Args)));
    if (!clamped && IsCall(r, "length"))
        return Fold(product(l, NewCall(where, "invlength", r->Args)));
    if (!clamped && IsCall(r, "dist")) return Fold(product(l, NewCall(where, "invdist", r->Args)));
    if (IsNumberNear(l, 1)) return Fold(NewCall(where, "rcp", {r}));
    return nullptr;
}

// 6. Calls: pi, squares of lengths and distances, roots and squares of numbers, and sat.
TExpression* TPascalShader::FoldCall(TExpression* node, const TTokenInfo& where) {
    if (node->Kind() == tkIdentifier && !node->HasArgs && SameText(node->Name, "pi") &&
        !FindSymbol("pi"))
        return NewFloat(where, "3.1415926535");
    if (IsCall(node, "sqr") && node->Args.size() == 1 && !node->Args[0]->Saturate &&
        (IsCall(node->Args[0], "length") || IsCall(node->Args[0], "dist"))) {
        TExpression* inner = node->Args[0];
        inner->Name = IsCall(inner, "length") ? "sqrlength" : "sqrdist";
        inner->SourceName = inner->Name;
        return inner;
    }
    double value = 0;
    if ((IsCall(node, "sqrt") || IsCall(node, "sqr") || IsCall(node, "rsqrt")) &&
        node->Args.size() == 1 && ConstantValue(node->Args[0], value)) {
        if (IsCall(node, "sqr")) return NewNumber(where, value * value);
        if (value < 0 || (value == 0 && IsCall(node, "rsqrt")))
            Fail(where, "Invalid floating point operation");
        return NewNumber(where, IsCall(node, "sqrt") ? std::sqrt(value) : 1 / std::sqrt(value));
    }
    if (AllowSat && IsCall(node, "sat") && node->Args.size() == 1) {
        node->Args[0]->Saturate = true;
        return node->Args[0];
    }
    return node;
}

TExpression* TPascalShader::CopyExpression(TExpression* node) {
    if (!node) return nullptr;
    // Nodes to copy with the slot that receives each copy, on a stack of their own (a tree may
    // be a long chain of operators).
    TExpression* root = nullptr;
    std::vector<std::pair<TExpression*, TExpression**>> pending{{node, &root}};
    std::vector<TExpression*> made; // parents before their children
    while (!pending.empty()) {
        auto [original, slot] = pending.back();
        pending.pop_back();
        TExpression* copy = NewExpression(original->Token);
        *slot = copy;
        made.push_back(copy);
        copy->Name = original->SourceName.empty() ? original->Name : original->SourceName;
        copy->SourceName = original->SourceName;
        copy->Saturate = original->Saturate;
        copy->Unary = original->Unary;
        copy->IsTarget = original->IsTarget;
        copy->IsIndex = original->IsIndex;
        copy->HasArgs = original->HasArgs;
        copy->Symbol = original->Symbol;
        copy->Args.resize(original->Args.size());
        copy->Parts = original->Parts; // words and dots are never changed
        for (size_t i = 0; i < original->Parts.size(); ++i)
            if (original->Parts[i]->IsIndex)
                pending.emplace_back(original->Parts[i], &copy->Parts[i]);
        for (size_t i = original->Args.size(); i-- > 0;)
            pending.emplace_back(original->Args[i], &copy->Args[i]);
        if (original->Right) pending.emplace_back(original->Right, &copy->Right);
        if (original->Left) pending.emplace_back(original->Left, &copy->Left);
    }
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        UpdateDepth(*it);
    return root;
}
