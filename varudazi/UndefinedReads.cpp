// Registers read by a blend before any instruction wrote them, found in one pass over the final
// instruction list and initialised once at its start.
#include "UndefinedReads.h"

#include "Numbers.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Cuts the saturation suffix, so "MAD_SAT" is classified as "MAD".
std::string BaseOpcode(const std::string& opcode) {
    size_t sat = opcode.find("_SAT");
    return sat == std::string::npos ? opcode : opcode.substr(0, sat);
}

// The source components that the lanes pick from the operand's swizzle.
TLanes PickedLanes(const std::string& operand, TLanes lanes) {
    // Bit 0 of a lane mask stands for x and bit 3 for w. For v.yzwx and lanes 0x1 the result is
    // 0x2, the y component; a single letter such as v.w serves all lanes and gives 0x8.
    std::string suffix = OperandSuffix(operand);
    if (IsConstantOperand(operand)) return 0;
    if (suffix.empty()) suffix = "xyzw";
    if (suffix.size() == 1) suffix = std::string(4, suffix[0]);
    TLanes picked = 0;
    for (int lane = 0; lane < 4; ++lane)
        if (lanes & (1u << lane)) {
            int from = ComponentLane(suffix.size() == 4 ? suffix[size_t(lane)] : 'x');
            if (from >= 0) picked |= TLanes(1u << from);
        }
    return picked;
}

// A destination without a suffix writes all four components; r.xy gives 0x3.
TLanes DestLanes(const TARBCommand& command) {
    TLanes mask = SuffixLanes(OperandSuffix(command.Dest));
    return mask ? mask : AllLanes;
}

} // namespace

TLanes ReadLanes(const TARBCommand& command, int index) {
    const std::string& operand = index == 1   ? command.Src1
                                 : index == 2 ? command.Src2
                                              : command.Src3;
    if (operand.empty()) return 0;
    std::string opcode = BaseOpcode(command.Opcode);
    TLanes lanes = AllLanes;
    // DPH takes the w of its first source as 1, so only its second source is read in full.
    if (opcode == "DP3" || opcode == "XPD" || (opcode == "DPH" && index == 1))
        lanes = 0x7;
    else if (opcode == "RCP" || opcode == "RSQ" || opcode == "EX2" || opcode == "LG2" ||
             opcode == "POW" || opcode == "SIN" || opcode == "COS" || opcode == "EXP" ||
             opcode == "LOG")
        lanes = 0x1;
    else if (opcode == "DP4" || opcode == "DPH" || opcode == "KIL" || opcode == "TEX" ||
             opcode == "TXB" || opcode == "TXP" || opcode == "LIT" || opcode == "DST" ||
             opcode == "SCS")
        lanes = AllLanes;
    else
        lanes = DestLanes(command); // component by component
    // For "ADD r.xy, a.zwxy, b" the destination gives lanes 0x3, which pick z and w of a, so 0xC
    // is returned for index 1.
    return PickedLanes(operand, lanes);
}

// The code is straight-line, so an earlier place in the list means earlier execution and one
// forward pass is enough.
void InitializeUndefinedReads(TProgram& program) {
    std::unordered_map<TSymbolInfo*, TLanes> written;
    std::vector<TSymbolInfo*> undefined;
    for (const TARBCommand& command : program.Commands) {
        if (command.Opcode.empty()) continue;
        TSymbolInfo* dest = command.Dest.empty() || IsConstantOperand(command.Dest)
                                ? nullptr
                                : program.FindSymbolByName(OperandBase(command.Dest));
        if (dest && dest->SymbolKind == skVariable && !dest->IsBuiltin && command.Blend) {
            const std::string* sources[] = {&command.Src1, &command.Src2, &command.Src3};
            for (int i = 0; i < 3; ++i) {
                if (!WritesRegister(command, *sources[i])) continue; // the target's old value
                TLanes read = ReadLanes(command, i + 1);
                // A register not met before starts with no lanes written. If only r.y was written
                // and a blend reads r.x, 0x1 & ~0x2 leaves 0x1 and r is noted, once however often
                // this happens.
                if ((read & ~written[dest]) &&
                    std::find(undefined.begin(), undefined.end(), dest) == undefined.end())
                    undefined.push_back(dest);
            }
        }
        // Recorded after the test, because an instruction reads its sources before its own write
        // takes effect.
        if (dest) written[dest] |= DestLanes(command);
    }
    TCommandList start;
    for (TSymbolInfo* symbol : undefined)
        start.push_back({"MOV", symbol->Name, "{0,0,0,0}", {}, {}, nullptr});
    // Inserted in one go after the pass, so the loop never runs over a changing list. Zeroing the
    // whole register here cannot destroy a value, as every write comes later.
    if (!start.empty())
        program.Commands.insert(program.Commands.begin(), start.begin(), start.end());
}
