// Usage checks: warnings about variables read before they are written and results never
// written, hints about names declared but never used and values computed but never read. They
// look at the program as generated, before any optimisation, so they are the same with and
// without $optimize.
#include "UsageChecks.h"

#include "InstructionList.h"
#include "Optimizer.h"

namespace {

void WarnUninitialized(TProgram& program, int32_t line, const TSymbolInfo& symbol) {
    program.AddMessage(line, "[Warning]",
                       "Variable \"" + symbol.Name + "\" might not have been initialized");
}

TSymbolInfo* SymbolOf(const TProgram& program, const std::string& operand) {
    if (operand.empty() || IsConstantOperand(operand)) return nullptr;
    return program.FindSymbolByName(OperandBase(operand));
}

} // namespace

void CheckUsage(TProgram& program) {
    // Reads of variables before any instruction wrote them, once per reading source.
    for (const TARBCommand& command : program.Commands) {
        if (command.Opcode.empty()) continue;
        for (const std::string* source : {&command.Src1, &command.Src2, &command.Src3}) {
            TSymbolInfo* symbol = SymbolOf(program, *source);
            if (symbol && symbol->SymbolKind == skVariable && !symbol->IsTemp &&
                !symbol->Initialized)
                WarnUninitialized(program, CommandLine(command), *symbol);
        }
        if (TSymbolInfo* symbol = SymbolOf(program, command.Dest)) symbol->Initialized = true;
    }

    // Results the program never writes, reported at its end.
    for (const char* result : {"result.position", "result.color"})
        if (TSymbolInfo* symbol = program.FindSymbolByName(result); symbol && !symbol->Initialized)
            WarnUninitialized(program, program.CurrentLine(), *symbol);

    // Declarations no instruction names; an array is reported once, by its first element.
    MarkUsedSymbols(program);
    for (const auto& symbol : program.Symbols)
        if (!symbol->IsTemp && !symbol->IsBuiltin && !symbol->Used && !symbol->FirstElement)
            program.AddMessage(symbol->Token.Line, "[Hint]",
                               "Variable \"" + symbol->Name + "\" declared but never used");

    // Values computed but never read.
    TCodeIndex index(program);
    RemoveDeadStores(program, index, TDeadStoreMode::Report);
}
