// The program's messages and its current line; its symbol index is kept by the symbol table
// (SymbolTable.cpp), the set of used symbols by MarkUsedSymbols (Declarations.cpp).
#include "Program.h"

TProgram::TProgram() = default;
TProgram::~TProgram() = default;

void TProgram::AddMessage(int32_t line, const std::string& kind, const std::string& text) {
    TMessage message{kind + " Line " + std::to_string(line) + ": " + text, line};
    auto it = Messages.begin();
    while (it != Messages.end() && it->Line <= line)
        ++it;
    Messages.insert(it, std::move(message));
}

int32_t TProgram::CurrentLine() const {
    return 0;
}
