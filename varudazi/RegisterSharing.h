// Register sharing: variables and compiler temporaries whose values are never needed at the
// same time are given one name. ShareRegisters runs the steps in order: the candidates, the
// conflicts between them, the choice of names and the renaming of the instruction list.
#pragma once

#include "Program.h"

#include <bit>
#include <cstdint>
#include <vector>

// The conflicts between candidates (the symbols of kind variable, in table order), symmetric. A
// candidate's conflicts are a list while few, and a bit per candidate once the list would take
// more room than that: in a long sum thousands of temporaries are live at once, and a pair may be
// recorded at several instructions.
class TInterference {
  public:
    explicit TInterference(size_t n) : Rows(n) {}
    void Add(int a, int b) {
        AddTo(a, b);
        AddTo(b, a);
    }
    // Calls visit(b) for each b in conflict with a, some of them more than once.
    template <class F> void ForEach(int a, F visit) const {
        const TRow& row = Rows[size_t(a)];
        for (int b : row.List)
            visit(b);
        for (size_t word = 0; word < row.Bits.size(); ++word)
            for (uint64_t bits = row.Bits[word]; bits != 0; bits &= bits - 1)
                visit(int(word * 64) + std::countr_zero(bits));
    }

  private:
    struct TRow {
        std::vector<int> List;
        std::vector<uint64_t> Bits;
    };
    void AddTo(int a, int b);
    std::vector<TRow> Rows;
};

std::vector<TSymbolInfo*> RegisterCandidates(TProgram& program);
TInterference BuildInterference(TProgram& program, const std::vector<TSymbolInfo*>& candidates);
void CoalesceRegisters(const std::vector<TSymbolInfo*>& candidates,
                       const TInterference& interference);
void RenameRegisters(TProgram& program);
void ShareRegisters(TProgram& program);
