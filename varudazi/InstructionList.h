// The instruction list: every generated ARB instruction is held as text (an opcode and up to
// four operands) until the program is written. This header also holds the operand-text
// functions (suffixes, swizzles, component lanes, negation), the reading of an instruction from
// its text and the per-instruction register queries that code generation, the optimizer,
// register sharing and the usage checks share.
//
// Operand text: a register or binding name ("temp0", "v", "vertex.position",
// "state.matrix.mvp.row[0]"), optionally "." and a swizzle or write mask, optionally preceded
// by "-"; or an inline constant "{1,2,3,4}" (optionally with suffix and sign); or a bare number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TStatement;

struct TARBCommand {
    std::string Opcode; // empty: removed by the optimizer, skipped everywhere
    std::string Dest;
    std::string Src1, Src2, Src3;
    const TStatement* Statement = nullptr; // statement being compiled when it was made
    bool Blend = false; // an assignment under a condition, reading the target's old value
};

using TCommandList = std::vector<TARBCommand>;

// Source line of the statement recorded in the command (0 without one).
int CommandLine(const TARBCommand& command);

// The instruction's text without line ending: "MAD temp1,temp0.x,c,vertex.position;".
std::string CommandText(const TARBCommand& command);
// The instruction written as "MAD t1,t0.x,{1,2,3,4},vertex.position" or "KIL t0" (with or
// without the closing ";"): the opcode, then the destination and sources separated by commas
// outside braces. KIL has no destination.
TARBCommand ParseCommand(const std::string& text);

// Component bits: x = 1, y = 2, z = 4, w = 8.
using TLanes = uint8_t;
constexpr TLanes AllLanes = 0xF;
// Lane of a component letter: 0 for x (or r) to 3 for w (or a), -1 for anything else.
int ComponentLane(char letter);
// Lanes named by a suffix (r, g, b, a count as x, y, z, w); an empty suffix names none.
TLanes SuffixLanes(const std::string& suffix);

bool IsSourceSwizzle(const std::string& text);
bool IsWriteMask(const std::string& text);
std::string OperandSuffix(const std::string& operand);
std::string NormalizeSuffix(const std::string& operand);
std::string FirstComponent(const std::string& operand);
std::string MaskComponents(const std::string& operand, const std::string& letters);
std::string OperandBase(const std::string& operand);
std::string Negate(const std::string& operand);
std::string ComposeSwizzle(const std::string& reference, const std::string& replacement);
// The operand without its suffix (the sign is kept).
std::string StripSuffix(const std::string& operand);
// True for "{...}" and "-{...}" operands and bare numbers: never a register.
bool IsConstantOperand(const std::string& operand);

bool ReadsRegister(const TARBCommand& command, const std::string& operand);
bool ReadsComponents(const TARBCommand& command, const std::string& operand,
                     const std::string& letters);
bool WritesRegister(const TARBCommand& command, const std::string& operand);
bool WritesAllComponents(const TARBCommand& command, const std::string& operand);
bool WritesComponents(const TARBCommand& command, const std::string& operand,
                      const std::string& letters);
