// Expression trees of varudazi: TExpression nodes made by the operator-precedence parser,
// resolved against the symbol table, folded and compiled into instructions by TPascalShader
// (Expressions.cpp, Folding.cpp, CodeGeneration.cpp). Node kinds are token kinds: 0 name or
// call, 1 integer, 2 float, the operator kinds, and 60 for "." applied to an expression.
#pragma once

#include "Scanner.h"

#include <string>
#include <vector>

struct TSymbolInfo;

struct TExpression {
    TTokenInfo Token;
    std::string Name;       // names: as written, after resolution the operand text; calls: routine
    std::string SourceName; // names: the written name, kept for messages
    TExpression* Left = nullptr;
    TExpression* Right = nullptr;
    std::vector<TExpression*> Args;
    TSymbolInfo* Symbol = nullptr;
    bool Saturate = false;
    bool Unary = false;
    bool IsTarget = false;
    bool Resolved = false;
    bool IsIndex = false;
    bool HasArgs = false; // written with "(" ... ")"
    std::vector<TExpression*> Parts;
    // Height of the tree of Left, Right and Args under and including this node; kept up to date
    // when a node is made, reduced, copied or folded, so it is never computed by a walk.
    int32_t Depth = 1;

    TTokenKind Kind() const { return Token.Kind; }
    bool IsNumber() const { return Token.Kind == tkInteger || Token.Kind == tkFloat; }
};

// Working stack of the expression parser.
class TStack {
  public:
    void Push(TExpression* node) { Items.push_back(node); }
    TExpression* Pop() {
        if (Items.empty()) return nullptr;
        TExpression* node = Items.back();
        Items.pop_back();
        return node;
    }
    TExpression* Top() const { return Items.empty() ? nullptr : Items.back(); }
    size_t Count() const { return Items.size(); }

  private:
    std::vector<TExpression*> Items;
};
