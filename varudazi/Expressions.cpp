// Expressions: the operator-precedence parser, name resolution against the symbol table,
// integer constant evaluation, folding (constants, multiply-add, products, division, a few
// built-in rewrites) and code generation for numbers, names and operators, with inline
// expansion of the program's own routines.
#include "Numbers.h"
#include "PascalShader.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace {

// Nesting beyond this is no real program; it would only exhaust the stack.
constexpr int32_t MaxParseDepth = 200;
// Compiling an expression recurses once per operand compiled inside another; long operator
// chains are compiled in steps of ChainStep links (PrecompileChain), so only real nesting,
// such as calls within calls, comes near the limit.
constexpr int32_t MaxCompileNesting = 1000;
constexpr size_t ChainStep = 32;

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
    return node ? node->Depth : 0;
}

// Sets a node's Depth from its children's.
void UpdateDepth(TExpression* node) {
    int32_t depth = std::max(TreeDepth(node->Left), TreeDepth(node->Right));
    for (const TExpression* arg : node->Args)
        depth = std::max(depth, TreeDepth(arg));
    node->Depth = depth + 1;
}

// The child slots of a node in the order they are folded: Left, Right, then the arguments;
// none past the last.
TExpression** ChildSlot(TExpression* node, size_t index) {
    if (index == 0) return &node->Left;
    if (index == 1) return &node->Right;
    return index - 2 < node->Args.size() ? &node->Args[index - 2] : nullptr;
}

// Text of an index expression as written, for the written name of a node. The tree is walked
// with a stack of its own: an index may be a long chain of operators.
std::string WrittenText(const TExpression* node) {
    std::string text;
    struct TItem {
        const TExpression* Node;
        const std::string* Text; // written as it is when Node is none
    };
    std::vector<TItem> pending{{node, nullptr}};
    while (!pending.empty()) {
        TItem item = pending.back();
        pending.pop_back();
        const TExpression* n = item.Node;
        if (!n) {
            if (item.Text) text += *item.Text;
        } else if (n->Kind() == tkIdentifier) {
            text += n->SourceName.empty() ? n->Name : n->SourceName;
        } else if (n->IsNumber()) {
            text += n->Token.Text;
        } else if (n->Unary || !n->Right) {
            text += n->Token.Text;
            pending.push_back({n->Left, nullptr});
        } else {
            pending.push_back({n->Right, nullptr});
            pending.push_back({nullptr, &n->Token.Text});
            pending.push_back({n->Left, nullptr});
        }
    }
    return text;
}

// A number literal must fit a 32-bit float, the type of every value on the target, since its
// text is copied into the output as written; a hexadecimal one must fit a 32-bit integer.
void CheckLiteral(const TTokenInfo& token) {
    const std::string& text = token.Text;
    std::string shown = text.size() > 24 ? text.substr(0, 24) + "..." : text;
    if (!text.empty() && text[0] == '$') {
        int32_t value = 0;
        if (!ParseInteger(text, value))
            Fail(token, "Integer constant out of range: " + Quoted(shown));
        return;
    }
    double value = 0;
    bool fits = ParseNumber(text, value) && std::fabs(value) <= FLT_MAX &&
                (value == 0 || static_cast<float>(value) != 0);
    if (!fits) Fail(token, "Number out of range: " + Quoted(shown));
}

// A name or number whose compilation emits no instruction.
bool IsPlainOperand(const TExpression* node) {
    return node->IsNumber() || (node->Kind() == tkIdentifier && !node->HasArgs && !node->Saturate);
}

} // namespace

// ---- Nodes ------------------------------------------------------------------------------------

TExpression* TPascalShader::NewExpression(const TTokenInfo& token) {
    if (ParseDepth > 0) CountParsed(false);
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
    UpdateDepth(node);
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
            CheckLiteral(number->Token);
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
    UpdateDepth(op);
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
        UpdateDepth(node);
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

// The operand that compiling a node compiles first, before anything else of the node emits an
// instruction: the deeper operand of an infix operator (the right one when both are as deep,
// as CompileInfix does), the operand of a prefix sign, and the last argument of a multiply-add
// (folded from a sum of products) whose other arguments emit nothing. None for other nodes.
TExpression* TPascalShader::FirstCompiled(TExpression* node) {
    if (node->IsNumber()) return nullptr;
    if (node->Kind() == tkIdentifier) {
        bool multiplyAdd = IsCall(node, "mad") || IsCall(node, "msb");
        if (!multiplyAdd || node->Args.size() != 3 || FindFunction(node->Name)) return nullptr;
        for (size_t i = 0; i < 2; ++i)
            if (!IsPlainOperand(node->Args[i]) || FindFunction(node->Args[i]->Name)) return nullptr;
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

// A long chain of operators (a + b + c + ..., or the multiply-adds folded from a sum of
// products) is compiled from its far end in steps: every ChainStep-th link is compiled on its
// own, bottom first, and its operand kept in Precompiled until the link above asks for it. So
// compiling the chain never recurses deeper than one step, and since the links are those the
// recursion compiles first anyway, the instructions come out in the same order.
void TPascalShader::PrecompileChain(TExpression* node) {
    std::vector<TExpression*> chain;
    for (TExpression* link = node; link && !Precompiled.count(link); link = FirstCompiled(link))
        chain.push_back(link);
    if (chain.size() <= ChainStep) return;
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
