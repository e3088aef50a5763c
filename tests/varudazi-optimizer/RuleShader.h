// A compiler object filled by hand: symbols and instructions given as text, so that the
// optimizer's rules and the register allocation can be tested instruction by instruction.
#pragma once

#include "varudazi/InstructionList.h"
#include "varudazi/PascalShader.h"

#include <string>
#include <vector>

class TRuleShader : public TPascalShader {
  public:
    TRuleShader() = default;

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

    // "MAD t1,t0.x,{1,2,3,4},vertex.position" or "KIL t0": opcode, then destination and sources
    // separated by commas outside braces (KIL has no destination).
    void Emit(const std::string& text) {
        TARBCommand command;
        size_t blank = text.find(' ');
        command.Opcode = text.substr(0, blank);
        std::vector<std::string> operands;
        if (blank != std::string::npos) {
            std::string current;
            int depth = 0;
            for (char c : text.substr(blank + 1)) {
                if (c == ',' && depth == 0) {
                    operands.push_back(current);
                    current.clear();
                    continue;
                }
                depth += c == '{' ? 1 : c == '}' ? -1 : 0;
                current += c;
            }
            operands.push_back(current);
        }
        if (command.Opcode == "KIL") operands.insert(operands.begin(), std::string());
        operands.resize(4);
        command.Dest = operands[0];
        command.Src1 = operands[1];
        command.Src2 = operands[2];
        command.Src3 = operands[3];
        Commands.push_back(command);
    }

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
