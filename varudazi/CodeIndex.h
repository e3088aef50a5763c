// The optimizer's register-use index. The program is straight-line code, so every analysis is a
// walk forward or backward over the instruction list. TCodeIndex keeps, per register, the sorted
// positions of the instructions that read and write it (as a whole and per component), so that
// the liveness queries are binary searches instead of scans over the rest of the list; the rules
// tell it of every rewrite.
#pragma once

#include "Program.h"

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

// The earlier of two instruction positions, where -1 stands for none.
inline int Earliest(int a, int b) {
    if (a < 0) return b;
    if (b < 0) return a;
    return a < b ? a : b;
}

// The register view of one instruction: which register it writes (and which components), and
// which register each source names (and which components it reads, with the convention of the
// instruction-list queries: a source without swizzle or with four letters reads all of them).
struct TCommandUses {
    bool Present = false; // opcode not empty
    int Dest = -1;        // register id, -1 for none
    TLanes DestMask = 0;  // written components (no mask: all)
    std::array<int, 3> Src{-1, -1, -1};
    std::array<TLanes, 3> SrcLanes{0, 0, 0};
};

class TCodeIndex {
  public:
    explicit TCodeIndex(TProgram& program);

    // Re-reads instruction i after it was rewritten or deleted.
    void Update(int i);
    // Deletes instruction i (empty opcode) and updates the index.
    void Delete(int i);

    int Count() const { return int(Uses.size()); }
    const TCommandUses& Command(int i) const { return Uses[size_t(i)]; }
    // Register id of an operand's base name, -1 for constants, empty operands and unknown names.
    int RegisterOf(const std::string& operand) const;
    // The symbol a register id names (nullptr when no symbol has that name).
    TSymbolInfo* Symbol(int reg) const { return reg < 0 ? nullptr : Registers[size_t(reg)].Symbol; }
    bool IsOutput(int reg) const;
    bool IsVariable(int reg) const;

    // The liveness queries. Positions are instruction indexes; "after k" includes k.
    bool IsComponentDeadAfter(int reg, int component, int k) const;
    bool IsDeadAfter(int reg, int k) const;
    int NextReader(int reg, int k) const;
    int NextWriter(int reg, int k) const;
    int NextComponentWriter(int reg, int component, int k) const;
    // The first instruction from k on that reads or writes the register, -1 for none.
    int NextMention(int reg, int k) const;
    // Readers of the register from k on (a copy: rewriting them changes the index).
    std::vector<int> ReadersFrom(int reg, int k) const;
    // Drops the entries of instructions that no longer read or write what they were listed for.
    void Compact();

  private:
    // Per register: readers, writers, readers and writers of each component.
    enum TList {
        Readers = 0,
        Writers = 1,
        ComponentReaders = 2,
        ComponentWriters = 6,
        ListCount = 10
    };
    struct TRegisterUses {
        TSymbolInfo* Symbol = nullptr;
        std::array<std::vector<int>, ListCount> Lists;
    };
    int InternRegister(const std::string& operand);
    TCommandUses Parse(const TARBCommand& command);
    void Link(int i, const TCommandUses& uses);
    bool Holds(int i, int reg, int list) const;
    int First(int reg, int list, int k) const;

    TProgram& Program;
    std::vector<TCommandUses> Uses;
    std::vector<TRegisterUses> Registers;
    std::unordered_map<std::string, int> RegisterIds; // lower-case base name -> id
};
