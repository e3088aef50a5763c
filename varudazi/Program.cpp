// The program's messages and its current line; its symbol index is kept by the symbol table
// (SymbolTable.cpp), the set of used symbols by MarkUsedSymbols (Declarations.cpp).
#include "Program.h"

#include <algorithm>

TProgram::TProgram() = default;
TProgram::~TProgram() = default;

void TProgram::AddMessage(int32_t line, const std::string& kind, const std::string& text) {
    TMessage message{kind + " Line " + std::to_string(line) + ": " + text, line};
    // Messages mostly come in line order and are appended; the list is ordered by line, so the
    // place of any other is found by binary search.
    if (Messages.empty() || Messages.back().Line <= line) {
        Messages.push_back(std::move(message));
        return;
    }
    auto it = std::upper_bound(Messages.begin(), Messages.end(), line,
                               [](int32_t n, const TMessage& entry) { return n < entry.Line; });
    Messages.insert(it, std::move(message));
}

int32_t TProgram::CurrentLine() const {
    return 0;
}
