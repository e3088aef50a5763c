// Register sharing: variables and compiler temporaries whose values are never needed at the same
// time are given one name. Liveness is tracked per component and per instruction kind (a DP3
// reads x, y and z of its sources, a scalar instruction one component), and a register written
// while another is live always conflicts with it, so a shared name never overwrites a value
// that is still to be read. Coalescing visits the candidates in table order and gives each the
// last name (in table order) that somebody else already holds and that no conflicting candidate
// holds; a candidate with no such name keeps its own. That is exactly where trying every name in
// turn, and keeping a trial whenever the number of names does not grow, ends; it costs one
// look at each conflict instead of a recount per trial.
#include "RegisterSharing.h"

#include "InstructionList.h"
#include "Numbers.h"

#include <bit>
#include <cstdint>

namespace {

bool IsOneOf(const std::string& opcode, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (opcode == name) return true;
    return false;
}

// Swizzle positions of source k that an instruction reads to produce the demanded result
// components.
TLanes ReadPositions(std::string opcode, int k, TLanes demanded) {
    if (demanded == 0) return 0;
    opcode = UpperCase(opcode);
    if (opcode.size() > 4 && opcode.compare(opcode.size() - 4, 4, "_SAT") == 0)
        opcode.resize(opcode.size() - 4);
    if (IsOneOf(opcode, {"ABS", "ADD", "CMP", "FLR", "FRC", "LRP", "MAD", "MAX", "MIN", "MOV",
                         "MUL", "SGE", "SLT", "SUB"}))
        return demanded;
    if (IsOneOf(opcode, {"DP3", "XPD"})) return 0x7;
    if (opcode == "DPH") return k == 0 ? 0x7 : AllLanes;
    if (opcode == "DST") return k == 0 ? 0x6 : 0xA;
    if (opcode == "LIT") return 0xB;
    if (IsOneOf(opcode,
                {"RCP", "RSQ", "EX2", "LG2", "EXP", "LOG", "POW", "COS", "SIN", "SCS", "ARL"}))
        return 0x1;
    return AllLanes; // DP4, texture lookups, KIL and anything unknown
}

// Register components read through a source's swizzle at the given positions.
TLanes ReadLanes(const std::string& operand, TLanes positions) {
    if (positions == 0) return 0;
    std::string suffix = OperandSuffix(operand);
    if (suffix.empty()) return positions;
    if (suffix.size() == 1) {
        int lane = ComponentLane(suffix[0]);
        return lane < 0 ? AllLanes : TLanes(1u << lane);
    }
    if (suffix.size() != 4) return AllLanes;
    TLanes lanes = 0;
    for (int p = 0; p < 4; ++p)
        if (positions & (1u << p)) {
            int lane = ComponentLane(suffix[size_t(p)]);
            lanes |= lane < 0 ? AllLanes : TLanes(1u << lane);
        }
    return lanes;
}

int CandidateOf(const TProgram& program, const std::string& operand) {
    if (operand.empty() || IsConstantOperand(operand)) return -1;
    TSymbolInfo* symbol = program.FindSymbolByName(OperandBase(operand));
    return symbol ? symbol->RegIndex : -1;
}

void CountRegisters(const std::vector<TSymbolInfo*>& candidates) {
    for (TSymbolInfo* candidate : candidates)
        candidate->Counted = false;
    for (TSymbolInfo* candidate : candidates)
        if (candidate->Register) candidate->Register->Counted = true;
}

} // namespace

void TInterference::AddTo(int a, int b) {
    TRow& row = Rows[size_t(a)];
    if (!row.Bits.empty()) {
        row.Bits[size_t(b) / 64] |= uint64_t{1} << (b % 64);
        return;
    }
    row.List.push_back(b);
    if (row.List.size() * 32 < Rows.size()) return;
    row.Bits.assign((Rows.size() + 63) / 64, 0);
    for (int c : row.List)
        row.Bits[size_t(c) / 64] |= uint64_t{1} << (c % 64);
    std::vector<int>().swap(row.List);
}

std::vector<TSymbolInfo*> RegisterCandidates(TProgram& program) {
    std::vector<TSymbolInfo*> candidates;
    for (const auto& symbol : program.Symbols) {
        if (symbol->SymbolKind == skVariable) {
            symbol->RegIndex = int32_t(candidates.size());
            symbol->Register = symbol.get();
            candidates.push_back(symbol.get());
        } else {
            symbol->RegIndex = -1;
            symbol->Register = nullptr;
        }
    }
    return candidates;
}

TInterference BuildInterference(TProgram& program, const std::vector<TSymbolInfo*>& candidates) {
    const size_t n = candidates.size();
    TInterference interference(n);
    std::vector<TLanes> lanes(n, 0);    // live components after the current instruction
    std::vector<int> live;              // candidates with a live component
    std::vector<size_t> position(n, 0); // index in live
    auto conflict = [&interference](int a, int b) { interference.Add(a, b); };
    auto drop = [&](int c) {
        size_t at = position[size_t(c)];
        live[at] = live.back();
        position[size_t(live[at])] = at;
        live.pop_back();
    };

    std::vector<int> fresh;
    for (size_t i = program.Commands.size(); i-- > 0;) {
        const TARBCommand& command = program.Commands[i];
        if (command.Opcode.empty()) continue;
        const int dest = CandidateOf(program, command.Dest);
        TLanes mask = AllLanes;
        if (!command.Dest.empty())
            if (TLanes written = SuffixLanes(OperandSuffix(command.Dest)); written != 0)
                mask = written;
        TLanes demanded;
        if (dest >= 0)
            demanded = lanes[size_t(dest)] & mask;
        else
            demanded = mask; // outputs, and KIL, which has no destination

        // A register written while others are live must not share a name with them. If it is
        // live itself after the write, those pairs are already recorded.
        const bool destWasLive = dest >= 0 && lanes[size_t(dest)] != 0;
        if (dest >= 0) {
            if (!destWasLive)
                for (int other : live)
                    conflict(dest, other);
            lanes[size_t(dest)] &= TLanes(~mask);
            if (destWasLive && lanes[size_t(dest)] == 0) drop(dest);
        }

        fresh.clear();
        const std::string* sources[3] = {&command.Src1, &command.Src2, &command.Src3};
        for (int k = 0; k < 3; ++k) {
            int source = CandidateOf(program, *sources[k]);
            if (source < 0) continue;
            TLanes read = ReadLanes(*sources[k], ReadPositions(command.Opcode, k, demanded));
            TLanes& current = lanes[size_t(source)];
            if (read == 0 || (current | read) == current) continue;
            if (current == 0) {
                position[size_t(source)] = live.size();
                live.push_back(source);
                // Live before this instruction but not after it: a new value for the pairs.
                if (!(source == dest && destWasLive)) fresh.push_back(source);
            }
            current |= read;
        }
        // Values that become live here conflict with everything live here.
        for (int c : fresh)
            for (int other : live)
                if (other != c) conflict(c, other);
    }
    for (size_t c = 0; c < n; ++c)
        candidates[c]->Live = lanes[c] != 0;
    return interference;
}

void CoalesceRegisters(const std::vector<TSymbolInfo*>& candidates,
                       const TInterference& interference) {
    const int n = int(candidates.size());
    std::vector<int> name(static_cast<size_t>(n));
    std::vector<int> holders(static_cast<size_t>(n), 1);
    // The names somebody holds, a bit each, searched from the last: the blocked names passed on
    // the way are at most p's conflicts.
    std::vector<uint64_t> held((size_t(n) + 63) / 64, ~uint64_t{0});
    if (n % 64) held.back() = (uint64_t{1} << (n % 64)) - 1;
    for (int c = 0; c < n; ++c)
        name[size_t(c)] = c;
    std::vector<int> blockedBy(static_cast<size_t>(n), -1);
    for (int p = 0; p < n; ++p) {
        // Names held by a candidate that conflicts with p (p itself still holds its own).
        interference.ForEach(p, [&](int r) { blockedBy[size_t(name[size_t(r)])] = p; });
        int choice = -1;
        for (size_t word = held.size(); word-- > 0 && choice < 0;)
            for (uint64_t bits = held[word]; bits != 0;) {
                const int top = 63 - std::countl_zero(bits);
                bits &= ~(uint64_t{1} << top);
                const int x = int(word * 64) + top;
                if ((x == p && holders[size_t(p)] == 1) || blockedBy[size_t(x)] == p) continue;
                choice = x;
                break;
            }
        if (choice < 0) choice = p;
        if (choice != p) {
            if (--holders[size_t(p)] == 0) held[size_t(p) / 64] &= ~(uint64_t{1} << (p % 64));
            ++holders[size_t(choice)];
            name[size_t(p)] = choice;
        }
    }
    for (int c = 0; c < n; ++c)
        candidates[size_t(c)]->Register = candidates[size_t(name[size_t(c)])];
    CountRegisters(candidates);
}

void RenameRegisters(TProgram& program) {
    for (TARBCommand& command : program.Commands) {
        if (command.Opcode.empty()) continue;
        for (std::string* operand : {&command.Dest, &command.Src1, &command.Src2, &command.Src3}) {
            if (operand->empty() || IsConstantOperand(*operand)) continue;
            TSymbolInfo* symbol = program.FindSymbolByName(OperandBase(*operand));
            if (!symbol || symbol->RegIndex < 0 || !symbol->Register || symbol->Register == symbol)
                continue;
            std::string suffix = OperandSuffix(*operand);
            *operand = std::string((*operand)[0] == '-' ? "-" : "") + symbol->Register->Name +
                       (suffix.empty() ? "" : "." + suffix);
        }
    }
}

void ShareRegisters(TProgram& program) {
    std::vector<TSymbolInfo*> candidates = RegisterCandidates(program);
    TInterference interference = BuildInterference(program, candidates);
    CoalesceRegisters(candidates, interference);
    RenameRegisters(program);
}
