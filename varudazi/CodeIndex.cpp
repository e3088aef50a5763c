// The register-use index of the optimizer: per register, the sorted positions of the
// instructions that read and write it, kept up to date as the rules rewrite the list, and the
// liveness queries answered from it.
#include "CodeIndex.h"

#include "Numbers.h"

#include <algorithm>

namespace {

// Keeps the list ascending and free of duplicates. Update links the same position again after a
// rewrite, when its old entry may still be there, so inserting an existing value has to be a
// no-op.
void InsertSorted(std::vector<int>& list, int value) {
    auto it = std::lower_bound(list.begin(), list.end(), value);
    if (it == list.end() || *it != value) list.insert(it, value);
}

} // namespace

// Uses gets its size here and nowhere else. A position therefore stays valid for the life of the
// index, and an instruction is deleted by emptying it, not by removing it.
TCodeIndex::TCodeIndex(TProgram& program) : Program(program) {
    Uses.resize(program.Commands.size());
    for (size_t i = 0; i < program.Commands.size(); ++i) {
        Uses[i] = Parse(program.Commands[i]);
        if (Uses[i].Present) Link(int(i), Uses[i]);
    }
}

// Ids are dense and double as subscripts into Registers. The symbol is looked up once, when a name
// is first met, and may be null. Growing Registers can move its elements, so a reference into it
// must not be held across this call.
int TCodeIndex::InternRegister(const std::string& operand) {
    if (operand.empty() || IsConstantOperand(operand)) return -1;
    std::string base = OperandBase(operand);
    std::string key = LowerCase(base);
    if (auto it = RegisterIds.find(key); it != RegisterIds.end()) return it->second;
    RegisterIds.emplace(std::move(key), int(Registers.size()));
    Registers.emplace_back();
    Registers.back().Symbol = Program.FindSymbolByName(base);
    return int(Registers.size()) - 1;
}

int TCodeIndex::RegisterOf(const std::string& operand) const {
    if (operand.empty() || IsConstantOperand(operand)) return -1;
    auto it = RegisterIds.find(LowerCase(OperandBase(operand)));
    return it == RegisterIds.end() ? -1 : it->second;
}

// Reading an instruction also assigns ids to names not met before, so this must run before Link,
// which indexes Registers by those ids.
TCommandUses TCodeIndex::Parse(const TARBCommand& command) {
    TCommandUses uses;
    uses.Present = !command.Opcode.empty();
    if (!uses.Present) return uses;
    uses.Dest = InternRegister(command.Dest);
    if (uses.Dest >= 0) {
        uses.DestMask = SuffixLanes(OperandSuffix(command.Dest));
        if (uses.DestMask == 0) uses.DestMask = AllLanes;
    }
    const std::string* sources[3] = {&command.Src1, &command.Src2, &command.Src3};
    for (int k = 0; k < 3; ++k) {
        uses.Src[size_t(k)] = InternRegister(*sources[k]);
        if (uses.Src[size_t(k)] >= 0) {
            std::string suffix = OperandSuffix(*sources[k]);
            uses.SrcLanes[size_t(k)] =
                suffix.empty() || suffix.size() == 4 ? AllLanes : SuffixLanes(suffix);
        }
    }
    return uses;
}

// Only adds entries. What the instruction used before it was rewritten stays listed until Compact,
// and Holds filters it out.
void TCodeIndex::Link(int i, const TCommandUses& uses) {
    auto apply = [i](std::vector<int>& list) { InsertSorted(list, i); };
    if (uses.Dest >= 0) {
        TRegisterUses& reg = Registers[size_t(uses.Dest)];
        apply(reg.Lists[Writers]);
        for (int c = 0; c < 4; ++c)
            if (uses.DestMask & (1u << c)) apply(reg.Lists[ComponentWriters + c]);
    }
    // A register named by several sources is handled once, at its first source, with the lanes of
    // all of them merged. With a.x as Src1 and a.y as Src3, k=0 collects x and y, and k=2 finds
    // source 0 already naming it and skips.
    for (size_t k = 0; k < 3; ++k) {
        int id = uses.Src[k];
        if (id < 0) continue;
        bool seen = false;
        TLanes lanes = 0;
        for (size_t other = 0; other < 3; ++other) {
            if (uses.Src[other] != id) continue;
            if (other < k) seen = true;
            lanes |= uses.SrcLanes[other];
        }
        if (seen) continue;
        TRegisterUses& reg = Registers[size_t(id)];
        apply(reg.Lists[Readers]);
        for (int c = 0; c < 4; ++c)
            if (lanes & (1u << c)) apply(reg.Lists[ComponentReaders + c]);
    }
}

// Entries are not removed when an instruction changes (that would move long lists around on
// every rewrite); a stale entry is recognised here and skipped, and Compact drops them all.
bool TCodeIndex::Holds(int i, int reg, int list) const {
    const TCommandUses& uses = Uses[size_t(i)];
    if (!uses.Present) return false;
    // The writer lists have the highest numbers, so testing them first leaves only reader lists
    // for the loop. List 8 is ComponentWriters + 2, which tests bit 2 of the mask.
    if (list == Writers) return uses.Dest == reg;
    if (list >= ComponentWriters)
        return uses.Dest == reg && (uses.DestMask & (1u << (list - ComponentWriters)));
    for (size_t k = 0; k < 3; ++k)
        if (uses.Src[k] == reg &&
            (list == Readers || (uses.SrcLanes[k] & (1u << (list - ComponentReaders)))))
            return true;
    return false;
}

// Finds the first position at or after k that is still current, or -1. The binary search finds the
// start, then stale entries are stepped over one by one, so queries slow down as rewrites pile up.
int TCodeIndex::First(int reg, int list, int k) const {
    if (reg < 0) return -1;
    const std::vector<int>& entries = Registers[size_t(reg)].Lists[size_t(list)];
    for (auto it = std::lower_bound(entries.begin(), entries.end(), k); it != entries.end(); ++it)
        if (Holds(*it, reg, list)) return *it;
    return -1;
}

// Since queries already skip stale entries, this changes their cost and not their answers.
// remove_if keeps the remaining positions in order, which the binary searches depend on.
void TCodeIndex::Compact() {
    for (size_t reg = 0; reg < Registers.size(); ++reg)
        for (int list = 0; list < ListCount; ++list) {
            std::vector<int>& entries = Registers[reg].Lists[size_t(list)];
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [&](int i) { return !Holds(i, int(reg), list); }),
                          entries.end());
        }
}

void TCodeIndex::Update(int i) {
    // Parse may grow Registers but never Uses, so this reference survives the call.
    TCommandUses& uses = Uses[size_t(i)];
    uses = Parse(Program.Commands[size_t(i)]);
    if (uses.Present) Link(i, uses);
}

void TCodeIndex::Delete(int i) {
    Program.Commands[size_t(i)].Opcode.clear();
    Update(i);
}

bool TCodeIndex::IsOutput(int reg) const {
    TSymbolInfo* symbol = Symbol(reg);
    return symbol && symbol->SymbolKind == skOutput;
}

bool TCodeIndex::IsVariable(int reg) const {
    TSymbolInfo* symbol = Symbol(reg);
    return symbol && symbol->SymbolKind == skVariable;
}

// An unknown symbol counts as live, the cautious answer.
bool TCodeIndex::IsComponentDeadAfter(int reg, int component, int k) const {
    TSymbolInfo* symbol = Symbol(reg);
    if (!symbol) return false;
    int read = First(reg, ComponentReaders + component, k);
    int write = First(reg, ComponentWriters + component, k);
    // An instruction reads its sources before it writes its result, so a read and a write at the
    // same position, say both at 7, mean the old value is still needed.
    if (read >= 0 && (write < 0 || read <= write)) return false;
    if (write >= 0) return true;
    // Never mentioned again: an output is still live because its final value leaves the program.
    return symbol->SymbolKind != skOutput;
}

bool TCodeIndex::IsDeadAfter(int reg, int k) const {
    TSymbolInfo* symbol = Symbol(reg);
    if (!symbol) return false;
    int read = First(reg, Readers, k);
    TLanes written = 0;
    const std::vector<int>& writers = Registers[size_t(reg)].Lists[Writers];
    // Collects partial writes that come strictly before the first read. With .xy written at 5, .zw
    // at 8 and a read at 9, the old value is gone by 8, so the register is dead. Without the write
    // at 8 the read may still see old components.
    for (auto it = std::lower_bound(writers.begin(), writers.end(), k);
         it != writers.end() && (read < 0 || *it < read); ++it) {
        if (!Holds(*it, reg, Writers)) continue;
        written |= Uses[size_t(*it)].DestMask;
        if (written == AllLanes) return true;
    }
    if (read >= 0) return false;
    return symbol->SymbolKind != skOutput;
}

int TCodeIndex::NextReader(int reg, int k) const {
    return First(reg, Readers, k);
}

int TCodeIndex::NextWriter(int reg, int k) const {
    return First(reg, Writers, k);
}

int TCodeIndex::NextComponentWriter(int reg, int component, int k) const {
    return First(reg, ComponentWriters + component, k);
}

int TCodeIndex::NextMention(int reg, int k) const {
    return Earliest(NextReader(reg, k), NextWriter(reg, k));
}

std::vector<int> TCodeIndex::ReadersFrom(int reg, int k) const {
    if (reg < 0) return {};
    const std::vector<int>& entries = Registers[size_t(reg)].Lists[Readers];
    std::vector<int> readers;
    for (auto it = std::lower_bound(entries.begin(), entries.end(), k); it != entries.end(); ++it)
        if (Holds(*it, reg, Readers)) readers.push_back(*it);
    return readers;
}
