// TProgram: a program as the back end sees it. The symbols (with an index by name, without
// regard to case), the generated instruction list, the hints and warnings, the $optimize and
// $regcount settings and the register-sharing data. The usage checks, the optimizer and register
// sharing work on this alone; the compiler (TPascalShader) derives from it and fills it, and a
// test can build one by hand.
#pragma once

#include "InstructionList.h"
#include "Symbols.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// One hint or warning: "[Hint] Line 3: text", with its line number.
struct TMessage {
    std::string Text;
    int32_t Line = 0;
};
using TMessageList = std::vector<TMessage>;

class TProgram {
  public:
    TProgram();
    virtual ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    std::vector<std::unique_ptr<TSymbolInfo>> Symbols; // in declaration order
    TCommandList Commands;
    TMessageList Messages;
    bool OptimizeOn = true;  // $optimize
    bool RegCountOn = false; // $regcount

    // Adds "[Hint] Line n: text" (kind "[Hint]" or "[Warning]") in line order.
    void AddMessage(int32_t line, const std::string& kind, const std::string& text);
    // The line messages about the program as a whole name (its end once it is compiled); 0 for a
    // program built without source.
    virtual int32_t CurrentLine() const;

    // The first symbol of exactly this name (without regard to case).
    TSymbolInfo* FindSymbolByName(const std::string& name) const;
    // Indexes the table anew, after symbols were added, removed or renamed in it directly.
    void RebuildSymbolIndex();

  protected:
    // Enters one symbol just added to the table (the symbol table's methods are in
    // SymbolTable.cpp).
    void IndexSymbol(TSymbolInfo* symbol);
    // Drops an array's own name from the index once its elements carry their element names.
    void UnindexArrayName(TSymbolInfo* first);

  private:
    std::unordered_map<std::string, TSymbolInfo*> SymbolIndex; // lower-case name -> first symbol
};

// Sets Used on every symbol named by a remaining instruction (and on the first element of
// arrays whose elements are named); clears it on all others.
void MarkUsedSymbols(TProgram& program);
