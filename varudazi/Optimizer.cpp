// The optimizer: the six local rewrite rules and the pass loop of Optimize (the register-use
// index is in CodeIndex.cpp, register sharing in RegisterSharing.cpp). Every rule rewrites an
// instruction only where the program keeps its meaning, and never makes an instruction read an
// output register.
#include "Optimizer.h"

#include "RegisterSharing.h"

#include <algorithm>
#include <climits>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr int None = INT_MAX;

// Safety net of the pass loop; a list that keeps changing without repeating itself is not
// expected to exist, and stopping early still leaves a correct program.
constexpr int MaxPasses = 1000;

// Components a source operand reads by its suffix: all four without one.
TLanes SourceSuffixLanes(const std::string& operand) {
    std::string suffix = OperandSuffix(operand);
    return suffix.empty() ? AllLanes : SuffixLanes(suffix);
}

// A bare number ("1", "0.001") is a valid ARB source but takes no swizzle.
bool IsBareNumber(const std::string& operand) {
    size_t start = !operand.empty() && operand[0] == '-' ? 1 : 0;
    return start < operand.size() && operand[start] != '{' && IsConstantOperand(operand);
}

// A destination text used as a source: valid and reading the written components unchanged only
// for no mask, one component (replicated, and only that one is written) or all four.
bool MaskIsSourceIdentity(const std::string& dest) {
    size_t length = OperandSuffix(dest).size();
    return length == 0 || length == 1 || length == 4;
}

bool IsZeroVector(const std::string& operand) {
    return operand == "{0,0,0,0}" || operand == "-{0,0,0,0}";
}

std::string* SourceField(TARBCommand& command, int k) {
    return k == 0 ? &command.Src1 : k == 1 ? &command.Src2 : &command.Src3;
}

bool ReadsRegisterId(const TCommandUses& uses, int reg) {
    return reg >= 0 && std::find(uses.Src.begin(), uses.Src.end(), reg) != uses.Src.end();
}

uint64_t StateHash(const TProgram& program) {
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](const std::string& text) {
        for (unsigned char c : text)
            hash = (hash ^ c) * 1099511628211ull;
        hash = (hash ^ 0xFF) * 1099511628211ull;
    };
    for (size_t i = 0; i < program.Commands.size(); ++i) {
        const TARBCommand& command = program.Commands[i];
        if (command.Opcode.empty()) continue;
        hash = (hash ^ i) * 1099511628211ull;
        for (const std::string* text :
             {&command.Opcode, &command.Dest, &command.Src1, &command.Src2, &command.Src3})
            mix(*text);
    }
    return hash;
}

} // namespace

// ---- Rules -------------------------------------------------------------------------------------

bool RemoveDeadStores(TProgram& program, TCodeIndex& index, TDeadStoreMode mode) {
    bool changed = false;
    for (int i = 0; i < index.Count(); ++i) {
        const TCommandUses& uses = index.Command(i);
        if (!uses.Present || uses.Dest < 0) continue;
        bool dead = true;
        for (int c = 0; c < 4 && dead; ++c)
            if (uses.DestMask & (1u << c)) dead = index.IsComponentDeadAfter(uses.Dest, c, i + 1);
        if (!dead) continue;
        if (mode == TDeadStoreMode::Report) {
            // A value only the compiler made (a condition's inverse that no else branch
            // reads, say) is no concern of the program's author: no hint names a temporary.
            const TARBCommand& command = program.Commands[size_t(i)];
            const TSymbolInfo* symbol = program.FindSymbolByName(OperandBase(command.Dest));
            if (!symbol || !symbol->IsTemp)
                program.AddMessage(CommandLine(command), "[Hint]",
                                   "Value assigned to \"" + command.Dest + "\" never used");
        } else {
            index.Delete(i);
            changed = true;
        }
    }
    return changed;
}

bool MergeCommonSubexpressions(TProgram& program, TCodeIndex& index) {
    TCommandList& commands = program.Commands;
    auto mask = [](const TARBCommand& command) {
        std::string suffix = OperandSuffix(command.Dest);
        return suffix.empty() ? std::string("xyzw") : suffix;
    };
    auto key = [&mask](const TARBCommand& command) {
        std::hash<std::string> hash;
        uint64_t value = 0;
        for (const std::string& text :
             {command.Opcode, command.Src1, command.Src2, command.Src3, mask(command)})
            value = value * 1099511628211ull + hash(text);
        return value;
    };
    // Instructions with a destination, other than moves, grouped by opcode, sources and mask
    // (by a hash of them; members are compared in full), in list order. Merged instructions
    // become moves and leave their group.
    std::unordered_map<uint64_t, std::vector<int>> groups;
    for (int i = 0; i < index.Count(); ++i)
        if (index.Command(i).Present && !commands[size_t(i)].Dest.empty() &&
            commands[size_t(i)].Opcode != "MOV")
            groups[key(commands[size_t(i)])].push_back(i);

    bool changed = false;
    for (int i = 0; i < index.Count(); ++i) {
        const TCommandUses& uses = index.Command(i);
        if (!uses.Present || uses.Dest < 0 || ReadsRegisterId(uses, uses.Dest)) continue;
        // A second move of the same value gains nothing from reading the first one's copy, and
        // merging moves would chain every copy to the previous one (and PropagateMoves would
        // undo it again).
        if (commands[size_t(i)].Opcode == "MOV") continue;
        // The merged instruction reads i's destination: never an output, and only through a
        // suffix that hands over the written components unchanged.
        if (index.IsOutput(uses.Dest) || !MaskIsSourceIdentity(commands[size_t(i)].Dest)) continue;
        int stop = None;
        for (int reg : {uses.Dest, uses.Src[0], uses.Src[1], uses.Src[2]})
            if (int w = index.NextWriter(reg, i + 1); w >= 0) stop = std::min(stop, w);
        const std::string dest = commands[size_t(i)].Dest;
        std::vector<int>& group = groups[key(commands[size_t(i)])];
        std::vector<int> merged;
        const TARBCommand& first = commands[size_t(i)];
        for (auto it = std::upper_bound(group.begin(), group.end(), i);
             it != group.end() && *it <= stop; ++it) {
            // Entries of instructions rewritten since the groups were made are stale.
            const TARBCommand& later = commands[size_t(*it)];
            if (later.Opcode == first.Opcode && later.Src1 == first.Src1 &&
                later.Src2 == first.Src2 && later.Src3 == first.Src3 && mask(later) == mask(first))
                merged.push_back(*it);
        }
        for (int j : merged) {
            TARBCommand& later = commands[size_t(j)];
            later.Opcode = "MOV";
            later.Src1 = dest;
            later.Src2.clear();
            later.Src3.clear();
            index.Update(j);
            changed = true;
        }
    }
    return changed;
}

namespace {

bool CanForward(const TCodeIndex& index, const std::string& source) {
    if (IsBareNumber(source)) return false;
    size_t suffix = OperandSuffix(source).size();
    if (suffix == 2 || suffix == 3) return false;
    return !index.IsOutput(index.RegisterOf(source));
}

// Stage 1: later reads of a moved value take the move's source instead.
void ForwardMoves(TProgram& program, TCodeIndex& index, bool& changed) {
    TCommandList& commands = program.Commands;
    for (int i = 0; i < index.Count(); ++i) {
        const TCommandUses& uses = index.Command(i);
        if (!uses.Present || commands[size_t(i)].Opcode != "MOV") continue;
        if (commands[size_t(i)].Dest == commands[size_t(i)].Src1) {
            index.Delete(i);
            continue;
        }
        const int r = uses.Dest;
        const TLanes moved = uses.DestMask;
        const int s = uses.Src[0];
        const std::string source = commands[size_t(i)].Src1;
        // A move within one register (MOV t,t.yzwx) has changed its own source.
        if (!index.IsVariable(r) || s == r || !CanForward(index, source)) continue;
        int stop = None;
        for (int c = 0; c < 4; ++c)
            if (moved & (1u << c))
                if (int w = index.NextComponentWriter(r, c, i + 1); w >= 0)
                    stop = std::min(stop, w);
        if (int w = index.NextWriter(s, i + 1); w >= 0) stop = std::min(stop, w);
        for (int j : index.ReadersFrom(r, i + 1)) {
            if (j > stop) break;
            TCommandUses readerUses = index.Command(j);
            bool rewritten = false;
            for (int k = 0; k < 3; ++k) {
                if (readerUses.Src[size_t(k)] != r) continue;
                std::string& operand = *SourceField(commands[size_t(j)], k);
                if ((SourceSuffixLanes(operand) & ~moved) != 0) continue;
                operand = ComposeSwizzle(operand, source);
                rewritten = true;
            }
            if (rewritten) {
                index.Update(j);
                changed = true;
            }
        }
    }
}

// Stage 2: a value that is only moved elsewhere is computed there directly.
void RetargetMoves(TProgram& program, TCodeIndex& index, bool& changed) {
    TCommandList& commands = program.Commands;
    for (int j = 0; j < index.Count(); ++j) {
        const TCommandUses& producer = index.Command(j);
        if (!producer.Present || producer.Dest < 0) continue;
        const int t = producer.Dest;
        int k = index.NextMention(t, j + 1);
        if (k < 0) continue;
        const TARBCommand& move = commands[size_t(k)];
        if (move.Opcode != "MOV" || move.Src1 != commands[size_t(j)].Dest) continue;
        const TCommandUses& moveUses = index.Command(k);
        const int d = moveUses.Dest;
        if (d < 0) continue;
        // The move must copy the produced components unchanged: no mask, or a single component
        // moved into the same component.
        std::string produced = OperandSuffix(commands[size_t(j)].Dest);
        if (produced.size() == 1 ? moveUses.DestMask != SuffixLanes(produced)
                                 : !(produced.empty() || produced.size() == 4))
            continue;
        bool dead = index.IsDeadAfter(t, k + 1);
        if (!dead && d == t) {
            // The move rewrites t itself: what the producer wrote outside the move's mask must
            // not be needed any more.
            dead = true;
            TLanes lost = producer.DestMask & TLanes(~moveUses.DestMask);
            for (int c = 0; c < 4 && dead; ++c)
                if (lost & (1u << c)) dead = index.IsComponentDeadAfter(t, c, k + 1);
        }
        if (!dead) continue;
        // The new destination must not be read or written between producer and move.
        if (d != t)
            if (int m = index.NextMention(d, j + 1); m >= 0 && m < k) continue;
        if (index.IsOutput(d) && ReadsRegisterId(producer, d)) continue;
        commands[size_t(j)].Dest = move.Dest;
        index.Update(j);
        index.Delete(k);
        changed = true;
    }
}

} // namespace

bool PropagateMoves(TProgram& program, TCodeIndex& index) {
    bool changed = false;
    ForwardMoves(program, index, changed);
    RetargetMoves(program, index, changed);
    return changed;
}

bool MergeCompares(TProgram& program, TCodeIndex& index) {
    TCommandList& commands = program.Commands;
    bool changed = false;
    for (int i = 0; i < index.Count(); ++i) {
        const TCommandUses& uses = index.Command(i);
        if (!uses.Present || commands[size_t(i)].Opcode != "CMP") continue;
        // The scan ends at the first reader of the destination or writer of a source; only that
        // instruction can be the partner, since the partner reads the destination.
        int stop = index.NextReader(uses.Dest, i + 1);
        for (int reg : uses.Src)
            stop = Earliest(stop, index.NextWriter(reg, i + 1));
        const TARBCommand& first = commands[size_t(i)];
        if (stop >= 0) {
            TARBCommand& second = commands[size_t(stop)];
            if (second.Opcode == "CMP" && second.Dest == first.Dest &&
                second.Src1 == Negate(first.Src1) && second.Src3 == first.Src3 &&
                second.Dest == first.Src3) {
                second.Src3 = first.Src2;
                index.Update(stop);
                index.Delete(i);
                changed = true;
                continue;
            }
        }
        if (first.Src2 == first.Src3) {
            TARBCommand& command = commands[size_t(i)];
            command.Opcode = "MOV";
            command.Src1 = command.Src2;
            command.Src2.clear();
            command.Src3.clear();
            index.Update(i);
        }
    }
    return changed;
}

bool FoldSelect(TProgram& program, TCodeIndex& index) {
    TCommandList& commands = program.Commands;
    bool changed = false;
    for (int i = 0; i < index.Count(); ++i) {
        const TCommandUses& uses = index.Command(i);
        if (!uses.Present || commands[size_t(i)].Opcode != "SLT" || uses.Dest < 0) continue;
        const int s = uses.Dest;
        const int a = index.NextReader(s, i + 1);
        if (a < 0) continue;
        const TARBCommand& compare = commands[size_t(i)];
        TARBCommand& mask = commands[size_t(a)];
        if (mask.Opcode != "SUB" || mask.Src1 != "{0.5,0.5,0.5,0.5}" || mask.Src2 != compare.Dest ||
            !index.IsDeadAfter(s, a + 1))
            continue;
        // The subtraction reads the compared values where the SUB stands: they and the mask
        // register must not change in between.
        bool unchanged = true;
        for (int reg : {s, uses.Src[0], uses.Src[1]})
            if (int w = index.NextWriter(reg, i + 1); w >= 0 && w < a) unchanged = false;
        const int m = index.Command(a).Dest;
        if (!unchanged || m < 0) continue;
        // Every reader tests the sign of m itself. A test of -m is not accepted: where x = y
        // the mask 0.5 - (x < y) is positive and x - y is zero, so -m selects differently.
        bool applies = true;
        for (int r = index.NextReader(m, a + 1); r >= 0; r = index.NextReader(m, r + 1)) {
            const TARBCommand& reader = commands[size_t(r)];
            if (reader.Opcode != "CMP" || reader.Src1 != mask.Dest || reader.Src2 == mask.Dest ||
                reader.Src3 == mask.Dest) {
                applies = false;
                break;
            }
            if (index.Command(r).Dest == m) break;
        }
        if (!applies) continue;
        mask.Src1 = compare.Src1;
        mask.Src2 = compare.Src2;
        index.Update(a);
        index.Delete(i);
        changed = true;
    }
    return changed;
}

bool FoldZeroAdd(TProgram& program, TCodeIndex& index) {
    bool changed = false;
    for (int i = 0; i < index.Count(); ++i) {
        TARBCommand& command = program.Commands[size_t(i)];
        if (command.Opcode != "ADD" && command.Opcode != "SUB") continue;
        bool rewritten = false;
        if (IsZeroVector(command.Src1)) {
            command.Src1 = command.Opcode == "SUB" ? Negate(command.Src2) : command.Src2;
            command.Opcode = "MOV";
            command.Src2.clear();
            rewritten = true;
        }
        if (IsZeroVector(command.Src2)) {
            command.Opcode = "MOV";
            command.Src2.clear();
            rewritten = true;
        }
        if (rewritten) {
            index.Update(i);
            changed = true;
        }
    }
    return changed;
}

// ---- Driver ------------------------------------------------------------------------------------

void Optimize(TProgram& program) {
    if (program.OptimizeOn) {
        if (program.RegCountOn) ShareRegisters(program);
        TCodeIndex index(program);
        std::unordered_set<uint64_t> states;
        for (int pass = 0; pass < MaxPasses; ++pass) {
            index.Compact();
            bool changed = RemoveDeadStores(program, index, TDeadStoreMode::Delete);
            changed |= MergeCommonSubexpressions(program, index);
            changed |= PropagateMoves(program, index);
            changed |= MergeCompares(program, index);
            changed |= FoldSelect(program, index);
            changed |= FoldZeroAdd(program, index);
            // Should two rules ever undo each other's work, a list seen before ends the
            // passes instead of looping.
            if (!changed || !states.insert(StateHash(program)).second) break;
        }
        ShareRegisters(program);
    }
    MarkUsedSymbols(program);
}
