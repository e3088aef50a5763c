// The symbol table: the index of names (without regard to case), name lookup through
// with-prefixes, routine scopes and matrix rows, and the compiler temporaries handed out and
// back while code is generated.
#include "Numbers.h"
#include "PascalShader.h"

#include <stdexcept>

namespace {

// Names (declared ones, array elements and compiler temporaries) beyond this count are no real
// program; many large arrays would otherwise fill the memory.
constexpr size_t MaxSymbols = 262144;

} // namespace

// ---- Symbol table ---------------------------------------------------------------------------

void TProgram::IndexSymbol(TSymbolInfo* symbol) {
    SymbolIndex.emplace(LowerCase(symbol->Name), symbol);
}

// An array's elements are entered under the array's name and then renamed "a[0]", "a[1]", ...
// and indexed under their new names: the array's own name leaves the index, which is not
// rebuilt as a whole for every array declared.
void TProgram::UnindexArrayName(TSymbolInfo* first) {
    auto it = SymbolIndex.find(LowerCase(first->ArrayName));
    if (it != SymbolIndex.end() && it->second == first) SymbolIndex.erase(it);
}

void TProgram::RebuildSymbolIndex() {
    SymbolIndex.clear();
    for (const auto& symbol : Symbols)
        IndexSymbol(symbol.get());
}

void TPascalShader::RemoveSymbol(const std::string& name) {
    for (auto it = Symbols.begin(); it != Symbols.end(); ++it)
        if (SameText((*it)->Name, name)) {
            Symbols.erase(it);
            RebuildSymbolIndex();
            return;
        }
}

TSymbolInfo* TProgram::FindSymbolByName(const std::string& name) const {
    auto it = SymbolIndex.find(LowerCase(name));
    return it == SymbolIndex.end() ? nullptr : it->second;
}

TSymbolInfo* TPascalShader::FindSymbol(const std::string& name) const {
    for (int32_t i = int32_t(WithPrefixes.size()) - 1; i >= ScopeBase && i >= 0; --i)
        if (TSymbolInfo* symbol = FindSymbolByName(WithPrefixes[i] + "." + name)) return symbol;
    return FindSymbolByName(ScopePrefix + name);
}

TFunctionInfo* TPascalShader::FindFunction(const std::string& name) const {
    auto it = FunctionIndex.find(LowerCase(name));
    return it == FunctionIndex.end() ? nullptr : it->second;
}

void TPascalShader::IndexFunction(TFunctionInfo* routine) {
    FunctionIndex.emplace(LowerCase(routine->Name), routine);
}

std::string TPascalShader::ResolveMatrixName(const std::string& name) const {
    for (int32_t i = int32_t(WithPrefixes.size()) - 1; i >= ScopeBase && i >= 0; --i) {
        auto it = MatrixIndex.find(LowerCase(WithPrefixes[i] + "." + name));
        if (it != MatrixIndex.end()) return it->second;
    }
    auto it = MatrixIndex.find(LowerCase(name));
    return it == MatrixIndex.end() ? std::string() : it->second;
}

bool TPascalShader::IsRecordPrefix(const std::string& name) const {
    std::string prefix = LowerCase(name) + ".";
    auto starts = [&](const std::string& text) {
        return text.size() >= prefix.size() && LowerCase(text.substr(0, prefix.size())) == prefix;
    };
    for (const std::string& matrix : MatrixNames)
        if (starts(matrix)) return true;
    for (const auto& symbol : Symbols)
        if (starts(symbol->Name)) return true;
    return false;
}

std::string TPascalShader::ResolveWithPrefix(const std::string& name) const {
    for (int32_t i = int32_t(WithPrefixes.size()) - 1; i >= ScopeBase && i >= 0; --i) {
        std::string candidate = WithPrefixes[i] + "." + name;
        if (IsRecordPrefix(candidate)) return candidate;
    }
    return IsRecordPrefix(name) ? name : std::string();
}

std::string TPascalShader::AllocTemp() {
    if (!FreeTemps.empty()) {
        TSymbolInfo* symbol = FreeTemps.back();
        FreeTemps.pop_back();
        symbol->IsFreeTemp = false;
        return symbol->Name;
    }
    int32_t n = TempSearchStart;
    while (FindSymbolByName("temp" + std::to_string(n)))
        ++n;
    TempSearchStart = n;
    TTokenInfo token = CurrentStatement ? CurrentStatement->Token : TTokenInfo{};
    TSymbolInfo* symbol = NewSymbol(token, "temp" + std::to_string(n), skVariable);
    symbol->IsTemp = true;
    return symbol->Name;
}

void TPascalShader::ReleaseTemp(const std::string& operand) {
    if (!RegCountOn || operand.empty() || IsConstantOperand(operand)) return;
    TSymbolInfo* symbol = FindSymbol(OperandBase(operand));
    if (!symbol || !symbol->IsTemp) return;
    if (symbol->IsFreeTemp)
        throw std::logic_error("Internal error: " + symbol->Name + " released twice");
    symbol->IsFreeTemp = true;
    FreeTemps.push_back(symbol);
}

TSymbolInfo* TPascalShader::NewSymbol(const TTokenInfo& token, const std::string& name,
                                      TSymbolKind kind) {
    if (Symbols.size() >= MaxSymbols) Fail(token, "Program too long");
    auto symbol = std::make_unique<TSymbolInfo>();
    symbol->Token = token;
    symbol->Name = name;
    symbol->SymbolKind = kind;
    TSymbolInfo* result = symbol.get();
    Symbols.push_back(std::move(symbol));
    IndexSymbol(result);
    return result;
}
