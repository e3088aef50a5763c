// Usage checks: warnings about variables read before they are written and results never
// written, hints about names declared but never used and values computed but never read. They
// look at the program as generated, before any optimisation, so they are the same with and
// without $optimize.
#include "Optimizer.h"

#include "InstructionList.h"
#include "PascalShader.h"

namespace {

void WarnUninitialized(TPascalShader& shader, int32_t line, const TSymbolInfo& symbol) {
    shader.AddMessage(line, "[Warning]",
                      "Variable \"" + symbol.Name + "\" might not have been initialized");
}

TSymbolInfo* SymbolOf(const TPascalShader& shader, const std::string& operand) {
    if (operand.empty() || IsConstantOperand(operand)) return nullptr;
    return shader.FindSymbolByName(OperandBase(operand));
}

} // namespace

void CheckUsage(TPascalShader& shader) {
    // Reads of variables before any instruction wrote them, once per reading source.
    for (const TARBCommand& command : shader.Commands) {
        if (command.Opcode.empty()) continue;
        for (const std::string* source : {&command.Src1, &command.Src2, &command.Src3}) {
            TSymbolInfo* symbol = SymbolOf(shader, *source);
            if (symbol && symbol->SymbolKind == skVariable && !symbol->IsTemp &&
                !symbol->Initialized)
                WarnUninitialized(shader, CommandLine(command), *symbol);
        }
        if (TSymbolInfo* symbol = SymbolOf(shader, command.Dest)) symbol->Initialized = true;
    }

    // Results the program never writes, reported at its end.
    for (const char* result : {"result.position", "result.color"})
        if (TSymbolInfo* symbol = shader.FindSymbolByName(result); symbol && !symbol->Initialized)
            WarnUninitialized(shader, shader.CurrentLine(), *symbol);

    // Declarations no instruction names; an array is reported once, by its first element.
    MarkUsedSymbols(shader);
    for (const auto& symbol : shader.Symbols)
        if (!symbol->IsTemp && !symbol->IsBuiltin && !symbol->Used && !symbol->FirstElement)
            shader.AddMessage(symbol->Token.Line, "[Hint]",
                              "Variable \"" + symbol->Name + "\" declared but never used");

    // Values computed but never read.
    TCodeIndex index(shader);
    RemoveDeadStores(shader, index, TDeadStoreMode::Report);
}
