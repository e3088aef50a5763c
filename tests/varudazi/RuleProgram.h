// A program filled by hand: symbols and instructions given as text, so that the optimizer's
// rules and register sharing can be tested instruction by instruction without the compiler.
// TRuleProgram is a TProgram with helpers to fill and list it; it holds no data of its own.
#pragma once

#include "varudazi/InstructionList.h"
#include "varudazi/Program.h"

#include <memory>
#include <string>
#include <vector>

class TRuleProgram : public TProgram {
  public:
    TSymbolInfo* Declare(const std::string& name, TSymbolKind kind = skVariable, int line = 1) {
        auto symbol = std::make_unique<TSymbolInfo>();
        symbol->Name = name;
        symbol->SymbolKind = kind;
        symbol->Token.Line = line;
        symbol->Token.Text = name;
        Symbols.push_back(std::move(symbol));
        RebuildSymbolIndex();
        return Symbols.back().get();
    }

    // "MAD t1,t0.x,{1,2,3,4},vertex.position" or "KIL t0".
    void Emit(const std::string& text) { Commands.push_back(ParseCommand(text)); }

    void EmitAll(const std::vector<std::string>& lines) {
        for (const std::string& line : lines)
            Emit(line);
    }

    // The remaining instructions as written into the program, without the ";".
    std::vector<std::string> Listing() const {
        std::vector<std::string> lines;
        for (const TARBCommand& command : Commands)
            if (!command.Opcode.empty()) {
                std::string line = CommandText(command);
                line.pop_back();
                lines.push_back(line);
            }
        return lines;
    }
};
