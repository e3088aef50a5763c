// Statement trees of varudazi. The main block and routine bodies are parsed first and compiled
// afterwards (Statements.cpp): an "if" by predication, a "for" by unrolling, routine calls by
// inline expansion, so the program stays straight-line code.
#pragma once

#include "Scanner.h"

#include <string>
#include <vector>

struct TExpression;

enum TStatementKind : uint8_t {
    stCompound = 0,
    stCall = 1,
    stAssignment = 2,
    stWith = 3,
    stDiscard = 4,
    stIf = 5,
    stFor = 6
};

struct TStatement {
    TTokenInfo Token;
    TStatementKind StatementKind = stCompound;
    bool Downto = false;
    TExpression* Target = nullptr; // assigned name, called routine, condition or loop counter
    TExpression* Value = nullptr;  // assigned value or start value
    TExpression* Limit = nullptr;  // end value
    std::vector<TStatement*> Body;
    std::string WithName;
};
