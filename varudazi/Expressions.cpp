// Expressions, parsing and resolution: the operator-precedence parser that turns tokens into
// TExpression trees, and the resolution of names against the symbol table (with-prefixes,
// routine scopes, matrix rows). Folding is in Folding.cpp, code generation in CodeGeneration.cpp.
#include "ExpressionTrees.h"
#include "Numbers.h"
#include "PascalShader.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace {

// Nesting beyond this is no real program; it would only exhaust the stack.
constexpr int32_t MaxParseDepth = 200;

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

// The infix operators: the entries of the precedence table between the comparisons (1) and the
// multiplying operators (3).
bool IsOperatorKind(TTokenKind kind) {
    for (const TOperatorInfo& info : OperatorTable)
        if (info.Kind == kind) return info.Precedence >= 1 && info.Precedence <= 3;
    return false;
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

// A number literal's text is copied into the output as written, four times per use; one longer
// than this is no real number (the largest float has 39 digits) and would only swell the output.
constexpr size_t MaxLiteralLength = 255;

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
    if (text.size() > MaxLiteralLength) Fail(token, "Number out of range: " + Quoted(shown));
    double value = 0;
    bool fits = ParseNumber(text, value) && std::fabs(value) <= FLT_MAX &&
                (value == 0 || static_cast<float>(value) != 0);
    if (!fits) Fail(token, "Number out of range: " + Quoted(shown));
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
