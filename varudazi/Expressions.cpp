// Expressions: the operator-precedence parser, name resolution against the symbol table,
// integer constant evaluation, folding (constants, multiply-add, products, division, a few
// built-in rewrites) and code generation for numbers, names and operators, with inline
// expansion of the program's own routines.
#include "Numbers.h"
#include "PascalShader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Nesting beyond this is no real program; it would only exhaust the stack.
constexpr int32_t MaxParseDepth = 200;
constexpr int MaxTreeDepth = 2000;

// Operator precedence, higher binds tighter; equal precedence associates to the left.
// Prefix operators (not, and a "+" or "-" where an operand is expected) have precedence 4.
struct TOperatorInfo {
    TTokenKind Kind;
    int Precedence;
};
constexpr TOperatorInfo OperatorTable[] = {
    {tkDot, 5},                // "." after an operand
    {tkNot, 4},     {tkAt, 4}, // prefix
    {tkStar, 3},    {tkSlash, 3},       {tkDiv, 3},      {tkMod, 3},   {tkShr, 3},
    {tkShl, 3},     {tkAnd, 3},         {tkPlus, 2},     {tkMinus, 2}, {tkOr, 2},
    {tkXor, 2},     {tkEqual, 1},       {tkNotEqual, 1}, {tkLess, 1},  {tkLessEqual, 1},
    {tkGreater, 1}, {tkGreaterEqual, 1}};

int Precedence(const TExpression* op) {
    if (op->Unary) return 4;
    for (const TOperatorInfo& info : OperatorTable)
        if (info.Kind == op->Kind()) return info.Precedence;
    return 0;
}

bool IsOperatorKind(TTokenKind kind) {
    switch (kind) {
    case tkAnd:
    case tkOr:
    case tkXor:
    case tkPlus:
    case tkMinus:
    case tkStar:
    case tkSlash:
    case tkDiv:
    case tkMod:
    case tkShr:
    case tkShl:
    case tkEqual:
    case tkLessEqual:
    case tkLess:
    case tkGreaterEqual:
    case tkGreater:
    case tkNotEqual:
        return true;
    default:
        return false;
    }
}

bool EndsExpression(TTokenKind kind) {
    switch (kind) {
    case tkDo:
    case tkTo:
    case tkDownto:
    case tkEnd:
    case tkThen:
    case tkElse:
    case tkAssign:
    case tkSemicolon:
    case tkComma:
    case tkCloseParen:
    case tkCloseBracket:
        return true;
    default:
        return false;
    }
}

const std::initializer_list<TTokenKind> AfterOperand = {
    tkDo,        tkTo,        tkDownto,     tkEnd,          tkThen,        tkElse,
    tkDiv,       tkMod,       tkShr,        tkShl,          tkAnd,         tkOr,
    tkXor,       tkAssign,    tkPlus,       tkMinus,        tkStar,        tkSlash,
    tkEqual,     tkLessEqual, tkLess,       tkGreaterEqual, tkGreater,     tkNotEqual,
    tkSemicolon, tkComma,     tkCloseParen, tkDot,          tkCloseBracket};
const std::initializer_list<TTokenKind> AfterParenthesis = {
    tkDo,    tkTo,        tkDownto, tkEnd,        tkThen, tkElse,         tkDiv,     tkMod,
    tkShr,   tkShl,       tkAnd,    tkOr,         tkXor,  tkAssign,       tkPlus,    tkMinus,
    tkStar,  tkSlash,     tkEqual,  tkLessEqual,  tkLess, tkGreaterEqual, tkGreater, tkNotEqual,
    tkCaret, tkSemicolon, tkComma,  tkCloseParen, tkDot};
const std::initializer_list<TTokenKind> OperandStart = {tkIdentifier, tkInteger, tkFloat,    tkNot,
                                                        tkPlus,       tkMinus,   tkOpenParen};
const std::initializer_list<TTokenKind> AfterPrefix = {tkIdentifier, tkInteger, tkFloat, tkNot,
                                                       tkOpenParen};

bool IsScalarOperand(const std::string& operand) {
    return OperandSuffix(operand).size() == 1;
}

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

bool IsConstantVector(const TExpression* node) {
    if (!node || node->Kind() != tkIdentifier || !node->HasArgs ||
        !SameText(node->Name, "vector") || node->Args.size() != 4)
        return false;
    return std::all_of(node->Args.begin(), node->Args.end(),
                       [](const TExpression* arg) { return arg->IsNumber(); });
}

bool IsCall(const TExpression* node, const char* name) {
    return node && node->Kind() == tkIdentifier && node->HasArgs && SameText(node->Name, name);
}

bool IsInfix(const TExpression* node, TTokenKind kind) {
    return node && node->Kind() == kind && !node->Unary && node->Left && node->Right;
}

int TreeDepth(const TExpression* node) {
    if (!node) return 0;
    int depth = std::max(TreeDepth(node->Left), TreeDepth(node->Right));
    for (const TExpression* arg : node->Args)
        depth = std::max(depth, TreeDepth(arg));
    return depth + 1;
}

// Text of an index expression as written, for the written name of a node.
std::string WrittenText(const TExpression* node) {
    if (!node) return {};
    if (node->Kind() == tkIdentifier)
        return node->SourceName.empty() ? node->Name : node->SourceName;
    if (node->IsNumber()) return node->Token.Text;
    if (node->Unary || !node->Right) return node->Token.Text + WrittenText(node->Left);
    return WrittenText(node->Left) + node->Token.Text + WrittenText(node->Right);
}

} // namespace

void TPascalShader::Fail(const TTokenInfo& token, const std::string& text) {
    throw ESyntaxError(ErrorPrefix(token) + text);
}

// ---- Nodes ------------------------------------------------------------------------------------

TExpression* TPascalShader::NewExpression(const TTokenInfo& token) {
    ExprNodes.push_back(std::make_unique<TExpression>());
    TExpression* node = ExprNodes.back().get();
    node->Token = token;
    return node;
}

TExpression* TPascalShader::NewFloat(const TTokenInfo& where, const std::string& text) {
    TExpression* node = NewExpression(where);
    node->Token.Kind = tkFloat;
    node->Token.Text = text;
    node->Name.clear();
    return node;
}

TExpression* TPascalShader::NewNumber(const TTokenInfo& where, double value) {
    if (!std::isfinite(value)) Fail(where, "Invalid floating point operation");
    return NewFloat(where, FormatNumber(value));
}

TExpression* TPascalShader::NewIntegerNode(const TTokenInfo& where, const std::string& text) {
    TExpression* node = NewFloat(where, text);
    node->Token.Kind = tkInteger;
    return node;
}

TExpression* TPascalShader::NewCall(const TTokenInfo& where, const std::string& name,
                                    std::vector<TExpression*> args) {
    TExpression* node = NewExpression(where);
    node->Token.Kind = tkIdentifier;
    node->Token.Text = name;
    node->Name = name;
    node->SourceName = name;
    node->HasArgs = true;
    node->Args = std::move(args);
    return node;
}

// ---- Parsing ----------------------------------------------------------------------------------

// expression = simple { relop simple } ; simple = term { addop term } ;
// term = factor { mulop factor } ; factor = [ "+" | "-" | "not" ] primary { "." ident } ;
// primary = name | number | "(" expression ")" .   (operator precedence: OperatorTable)
TExpression* TPascalShader::ParseExpression() {
    TScanner& s = *Scanner;
    if (++ParseDepth > MaxParseDepth) Fail(s.GetTokenInfo(), "Expression too complex");
    s.CheckToken(OperandStart);
    size_t base = ExprStack.Count();
    std::vector<TExpression*> operators;
    bool expectOperand = true;
    while (!EndsExpression(s.Kind())) {
        TTokenKind kind = s.Kind();
        if (kind == tkIdentifier) {
            ExprStack.Push(ParseName());
            s.CheckToken(AfterOperand);
            expectOperand = false;
        } else if (kind == tkInteger || kind == tkFloat) {
            TExpression* number = NewExpression(s.GetTokenInfo());
            ExprStack.Push(number);
            s.NextToken();
            s.CheckToken(AfterOperand);
            expectOperand = false;
        } else if (IsOperatorKind(kind) || kind == tkNot) {
            TExpression* op = NewExpression(s.GetTokenInfo());
            op->Unary = expectOperand || kind == tkNot;
            s.NextToken();
            if (!op->Unary)
                while (!operators.empty() && Precedence(operators.back()) >= Precedence(op)) {
                    Reduce(operators.back(), base);
                    operators.pop_back();
                }
            operators.push_back(op);
            if (op->Unary && kind != tkNot) {
                s.CheckToken(AfterPrefix);
            } else {
                s.CheckToken(OperandStart);
                expectOperand = true;
            }
        } else if (kind == tkDot && !expectOperand) {
            TExpression* op = NewExpression(s.GetTokenInfo());
            s.NextToken();
            while (!operators.empty() && Precedence(operators.back()) >= Precedence(op)) {
                Reduce(operators.back(), base);
                operators.pop_back();
            }
            operators.push_back(op);
            s.CheckToken({tkIdentifier});
            expectOperand = true;
        } else if (kind == tkOpenParen) {
            s.NextToken();
            ExprStack.Push(ParseExpression());
            s.Expect(tkCloseParen);
            s.CheckToken(AfterParenthesis);
            expectOperand = false;
        } else {
            Fail(s.GetTokenInfo(), "Expression expected but " + Quoted(s.Text()) + " found");
        }
    }
    while (!operators.empty()) {
        Reduce(operators.back(), base);
        operators.pop_back();
    }
    if (ExprStack.Count() != base + 1)
        Fail(s.GetTokenInfo(), "Expression expected but " + Quoted(s.Text()) + " found");
    --ParseDepth;
    return ExprStack.Pop();
}

void TPascalShader::Reduce(TExpression* op, size_t base) {
    size_t needed = op->Unary ? 1 : 2;
    if (ExprStack.Count() < base + needed)
        Fail(Scanner->GetTokenInfo(),
             "Expression expected but " + Quoted(Scanner->Text()) + " found");
    if (op->Unary) {
        op->Left = ExprStack.Pop();
    } else {
        op->Right = ExprStack.Pop();
        op->Left = ExprStack.Pop();
    }
    if (TreeDepth(op) > MaxTreeDepth) Fail(op->Token, "Expression too complex");
    ExprStack.Push(op);
}

// name = ident [ "[" expression "]" ] { "." ident [ "[" expression "]" ] }
//        [ "(" [ expression { "," expression } ] ")" ] .
TExpression* TPascalShader::ParseName() {
    TScanner& s = *Scanner;
    TExpression* node = NewExpression(s.GetTokenInfo());
    for (;;) {
        TExpression* word = NewExpression(s.GetTokenInfo());
        word->Name = s.Text();
        node->Parts.push_back(word);
        node->Name += s.Text();
        s.NextToken();
        if (s.Kind() == tkOpenBracket) {
            node->Name += "[";
            s.NextToken();
            TExpression* index = ParseExpression();
            index->IsIndex = true;
            node->Parts.push_back(index);
            node->Name += WrittenText(index) + "]";
            s.Expect(tkCloseBracket);
        }
        if (s.Kind() != tkDot) break;
        TExpression* dot = NewExpression(s.GetTokenInfo());
        node->Parts.push_back(dot);
        node->Name += ".";
        s.NextToken();
        s.CheckToken({tkIdentifier});
    }
    node->SourceName = node->Name;
    if (s.Kind() == tkOpenParen) {
        node->HasArgs = true;
        s.NextToken();
        while (s.Kind() != tkCloseParen) {
            node->Args.push_back(ParseExpression());
            s.CheckToken({tkComma, tkCloseParen});
            if (s.Kind() == tkComma) s.NextToken();
        }
        s.Expect(tkCloseParen);
    }
    return node;
}

// ---- Resolution -------------------------------------------------------------------------------

std::string TPascalShader::RebuildName(TExpression* node) {
    if (node->Parts.empty()) return node->SourceName.empty() ? node->Name : node->SourceName;
    std::string name;
    for (TExpression* part : node->Parts) {
        if (part->IsIndex)
            name += "[" + std::to_string(EvalIntConst(Fold(part))) + "]";
        else if (part->Kind() == tkDot)
            name += ".";
        else
            name += part->Name;
    }
    return name;
}

void TPascalShader::Resolve(TExpression* node) {
    if (node->Kind() != tkIdentifier) Fail(node->Token, "Identifier expected ");
    if (node->Resolved) return;
    std::string written = RebuildName(node);
    std::string name = NormalizeSuffix(written);
    std::string suffix = OperandSuffix(name);
    std::string base = StripSuffix(name);
    TSymbolInfo* symbol = FindSymbol(base);
    if (IsMatrixName(name)) {
        node->Symbol = nullptr;
        node->Name = name;
        node->Resolved = true;
        return;
    }
    if (!symbol) Fail(node->Token, "Undeclared Identifier: " + Quoted(written));
    if (!node->IsTarget && symbol->SymbolKind == skOutput)
        Fail(node->Token, "Variable ist writeonly: " + Quoted(written));
    if (!suffix.empty()) {
        bool valid = node->IsTarget ? IsWriteMask(suffix) : IsSourceSwizzle(suffix);
        if (!valid || symbol->ValueType != vtVec4)
            Fail(node->Token, "Invalid swizzle: " + Quoted(OperandSuffix(written)));
    }
    if (symbol->ValueType != vtVec4) suffix = "w";
    node->Symbol = symbol;
    node->Name = symbol->Name + (suffix.empty() ? "" : "." + suffix);
    node->Resolved = true;
}

// The symbol a name refers to, or none, without raising errors.
TSymbolInfo* TPascalShader::QuietSymbol(TExpression* node) {
    if (node->Kind() != tkIdentifier || node->HasArgs) return nullptr;
    if (node->Resolved) return node->Symbol;
    try {
        Resolve(node);
    } catch (const ESyntaxError&) {
        return nullptr;
    }
    return node->Symbol;
}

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
    } else if (node->Left && node->Right) {
        switch (node->Kind()) {
        case tkPlus:
            return wrap(int64_t(EvalIntConst(node->Left)) + EvalIntConst(node->Right));
        case tkMinus:
            return wrap(int64_t(EvalIntConst(node->Left)) - EvalIntConst(node->Right));
        case tkStar:
            return wrap(int64_t(EvalIntConst(node->Left)) * EvalIntConst(node->Right));
        case tkDiv:
        case tkMod: {
            int64_t a = EvalIntConst(node->Left), b = EvalIntConst(node->Right);
            if (b == 0) Fail(node->Token, "Division by zero");
            return wrap(node->Kind() == tkDiv ? a / b : a % b);
        }
        case tkShl:
            return wrap(
                int64_t(uint32_t(EvalIntConst(node->Left)) << (EvalIntConst(node->Right) & 31)));
        case tkShr:
            return wrap(uint32_t(EvalIntConst(node->Left)) >> (EvalIntConst(node->Right) & 31));
        default:
            break;
        }
    }
    Fail(node->Token, "Constant expression expected");
}

bool TPascalShader::IsIntegerExpr(TExpression* node) {
    if (!node) return true;
    switch (node->Kind()) {
    case tkInteger:
        return true;
    case tkFloat:
        return node->Token.Text.find('.') == std::string::npos;
    case tkString:
        return false;
    case tkIdentifier: {
        if (node->HasArgs || FindFunction(node->Name)) {
            if (TFunctionInfo* routine = FindFunction(node->Name)) {
                TSymbolInfo* result = FindSymbolByName(routine->Name + "_Result");
                return result && result->ValueType == vtInteger;
            }
            // Calls made by folding integer arithmetic keep its type.
            if (SameText(node->Name, "mad") || SameText(node->Name, "msb") ||
                SameText(node->Name, "sqr"))
                return std::all_of(node->Args.begin(), node->Args.end(),
                                   [&](TExpression* arg) { return IsIntegerExpr(arg); });
            return false;
        }
        TSymbolInfo* symbol = QuietSymbol(node);
        return symbol && symbol->ValueType == vtInteger;
    }
    default:
        return IsIntegerExpr(node->Left) && IsIntegerExpr(node->Right);
    }
}

// ---- Folding ----------------------------------------------------------------------------------

TExpression* TPascalShader::Fold(TExpression* node) {
    if (!node) return nullptr;
    node->Left = Fold(node->Left);
    node->Right = Fold(node->Right);
    for (TExpression*& arg : node->Args)
        arg = Fold(arg);
    // A clamp stays with the value when a folded tree is folded again and rewritten.
    bool saturated = node->Saturate;
    node = FoldNode(node);
    if (saturated) node->Saturate = true;
    return node;
}

bool TPascalShader::SameTree(const TExpression* a, const TExpression* b) const {
    if (a == b) return true;
    if (!a || !b || a->Kind() != b->Kind() || a->Unary != b->Unary || a->HasArgs != b->HasArgs ||
        a->Saturate != b->Saturate)
        return false;
    if (a->Kind() == tkIdentifier) {
        const std::string& na = a->SourceName.empty() ? a->Name : a->SourceName;
        const std::string& nb = b->SourceName.empty() ? b->Name : b->SourceName;
        if (!SameText(na, nb)) return false;
    } else if (!SameText(a->Token.Text, b->Token.Text)) {
        return false;
    }
    if (!SameTree(a->Left, b->Left) || !SameTree(a->Right, b->Right) ||
        a->Args.size() != b->Args.size())
        return false;
    for (size_t i = 0; i < a->Args.size(); ++i)
        if (!SameTree(a->Args[i], b->Args[i])) return false;
    return true;
}

TExpression* TPascalShader::FoldNode(TExpression* node) {
    const TTokenInfo where = node->Token;
    auto isNumberNear = [](const TExpression* n, double target) {
        double value = 0;
        return NumberValue(n, value) && std::fabs(value - target) < 1e-8;
    };
    auto product = [&](TExpression* left, TExpression* right) {
        TExpression* op = NewExpression(where);
        op->Token.Kind = tkStar;
        op->Token.Text = "*";
        op->Left = left;
        op->Right = right;
        return op;
    };

    // 1. Constants: names of constants become their values; arithmetic on numbers and
    //    constant vectors is computed.
    if (node->Kind() == tkIdentifier && !node->HasArgs && !FindFunction(node->Name)) {
        bool indexed = std::any_of(node->Parts.begin(), node->Parts.end(),
                                   [](const TExpression* p) { return p->IsIndex; });
        TSymbolInfo* symbol = nullptr;
        if (node->Resolved)
            symbol = node->Symbol;
        else if (!indexed)
            symbol = FindSymbol(StripSuffix(NormalizeSuffix(node->Name)));
        if (symbol && symbol->Value && symbol->ArrayLength == 0) {
            TExpression* value = symbol->Value;
            if (value->Token.Text.empty() && value->IsNumber())
                Fail(where, "Loop counter has no value after a loop without iterations: " +
                                Quoted(node->SourceName));
            std::string letters = OperandSuffix(NormalizeSuffix(node->SourceName));
            if (IsConstantVector(value)) {
                // A suffix that is no source swizzle leaves the name to resolution, which
                // reports it.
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
        }
    }
    if (IsInfix(node, tkPlus) || IsInfix(node, tkMinus) || IsInfix(node, tkStar) ||
        IsInfix(node, tkSlash)) {
        TExpression* l = node->Left;
        TExpression* r = node->Right;
        bool lv = IsConstantVector(l), rv = IsConstantVector(r);
        if ((l->IsNumber() || lv) && (r->IsNumber() || rv)) {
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
                if (component(l, 0, a) && component(r, 0, b))
                    node = NewNumber(where, compute(a, b));
            } else {
                std::vector<TExpression*> args;
                bool ok = true;
                for (int i = 0; i < 4 && ok; ++i) {
                    ok = component(l, i, a) && component(r, i, b);
                    if (ok) args.push_back(NewNumber(where, compute(a, b)));
                }
                if (ok) node = NewCall(where, "vector", args);
            }
        }
    }
    // Integer operators on integer constants.
    if ((IsInfix(node, tkDiv) || IsInfix(node, tkMod) || IsInfix(node, tkShl) ||
         IsInfix(node, tkShr)) &&
        node->Left->IsNumber() && node->Right->IsNumber() && IsIntegerExpr(node->Left) &&
        IsIntegerExpr(node->Right))
        node = NewIntegerNode(where, std::to_string(EvalIntConst(node)));

    // 2. Multiply-add. A clamped product keeps its own instruction: the clamp belongs to the
    //    product, not to the sum.
    auto isProduct = [](const TExpression* n) { return IsInfix(n, tkStar) && !n->Saturate; };
    if (IsInfix(node, tkPlus)) {
        if (isProduct(node->Left))
            node = NewCall(where, "mad", {node->Left->Left, node->Left->Right, node->Right});
        else if (isProduct(node->Right))
            node = NewCall(where, "mad", {node->Right->Left, node->Right->Right, node->Left});
    } else if (IsInfix(node, tkMinus) && isProduct(node->Left)) {
        node = NewCall(where, "msb", {node->Left->Left, node->Left->Right, node->Right});
    }

    // 3. Products.
    if (IsInfix(node, tkStar)) {
        if (isNumberNear(node->Left, 1))
            node = node->Right;
        else if (isNumberNear(node->Right, 1))
            node = node->Left;
        else if (isNumberNear(node->Left, 0) || isNumberNear(node->Right, 0))
            node = NewIntegerNode(where, "0");
        else if (SameTree(node->Left, node->Right))
            node = NewCall(where, "sqr", {node->Left});
    }

    // 4. Negation of a number.
    double value = 0;
    if (node->Unary && node->Kind() == tkMinus && ConstantValue(node->Left, value))
        node = NewNumber(where, -value);

    // 5. Division.
    if (IsInfix(node, tkSlash)) {
        TExpression* l = node->Left;
        TExpression* r = node->Right;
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
        if (isNumberNear(l, 0)) return NewIntegerNode(where, "0");
        // A clamped root or length is divided by as it is.
        bool clamped = r->Saturate;
        if (!clamped && IsCall(r, "sqrt")) return Fold(product(l, NewCall(where, "rsq", r->Args)));
        if (!clamped && IsCall(r, "length"))
            return Fold(product(l, NewCall(where, "invlength", r->Args)));
        if (!clamped && IsCall(r, "dist"))
            return Fold(product(l, NewCall(where, "invdist", r->Args)));
        if (isNumberNear(l, 1)) return Fold(NewCall(where, "rcp", {r}));
    }

    // 6. Calls.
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
    TExpression* copy = NewExpression(node->Token);
    copy->Name = node->SourceName.empty() ? node->Name : node->SourceName;
    copy->SourceName = node->SourceName;
    copy->Saturate = node->Saturate;
    copy->Unary = node->Unary;
    copy->IsTarget = node->IsTarget;
    copy->IsIndex = node->IsIndex;
    copy->HasArgs = node->HasArgs;
    copy->Symbol = node->Symbol;
    copy->Left = CopyExpression(node->Left);
    copy->Right = CopyExpression(node->Right);
    for (TExpression* arg : node->Args)
        copy->Args.push_back(CopyExpression(arg));
    for (TExpression* part : node->Parts) {
        if (part->IsIndex)
            copy->Parts.push_back(CopyExpression(part));
        else
            copy->Parts.push_back(part); // words and dots are never changed
    }
    return copy;
}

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

std::string TPascalShader::CompileExpression(TExpression* node, const std::string& dest) {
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

bool TPascalShader::CallsRoutine(TExpression* node, TFunctionInfo* routine,
                                 std::vector<TFunctionInfo*>* seen) {
    if (!node) return false;
    std::vector<TFunctionInfo*> visited;
    if (!seen) seen = &visited;
    if (node->Kind() == tkIdentifier)
        if (TFunctionInfo* called = FindFunction(node->Name)) {
            if (called == routine) return true;
            if (std::find(seen->begin(), seen->end(), called) == seen->end()) {
                seen->push_back(called);
                if (CallsRoutine(called->Body, routine, seen)) return true;
            }
        }
    if (CallsRoutine(node->Left, routine, seen) || CallsRoutine(node->Right, routine, seen))
        return true;
    return std::any_of(node->Args.begin(), node->Args.end(),
                       [&](TExpression* arg) { return CallsRoutine(arg, routine, seen); });
}

bool TPascalShader::CallsRoutine(TStatement* statement, TFunctionInfo* routine,
                                 std::vector<TFunctionInfo*>* seen) {
    if (!statement) return false;
    if (CallsRoutine(statement->Target, routine, seen) ||
        CallsRoutine(statement->Value, routine, seen) ||
        CallsRoutine(statement->Limit, routine, seen))
        return true;
    return std::any_of(statement->Body.begin(), statement->Body.end(),
                       [&](TStatement* body) { return CallsRoutine(body, routine, seen); });
}

// A routine's result register holds its value only until the routine is expanded again: when
// one of the operands still to be compiled does that, the value is copied out first.
std::string TPascalShader::KeepOperand(const std::string& operand,
                                       const std::vector<TExpression*>& later) {
    if (operand.empty() || IsConstantOperand(operand)) return operand;
    std::string base = OperandBase(operand);
    for (const auto& routine : Functions) {
        if (!SameText(base, routine->Name + "_Result")) continue;
        bool expanded = std::any_of(later.begin(), later.end(), [&](TExpression* node) {
            return CallsRoutine(node, routine.get());
        });
        if (!expanded) return operand;
        std::string t = AllocTemp() + (OperandSuffix(operand).size() == 1 ? ".w" : "");
        AddCommand("MOV", t, operand);
        return t;
    }
    return operand;
}
