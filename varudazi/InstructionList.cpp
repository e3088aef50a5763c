// Operand-text functions, instruction text and register queries of the instruction list.
#include "InstructionList.h"

#include "Numbers.h"
#include "Statements.h"

#include <algorithm>

namespace {

// Folds both alphabets and both cases into one letter; the 0 for any other character lets callers
// use the result as a yes/no test as well as a value.
char ComponentLetter(char c) {
    switch (c) {
    case 'x':
    case 'X':
    case 'r':
    case 'R':
        return 'x';
    case 'y':
    case 'Y':
    case 'g':
    case 'G':
        return 'y';
    case 'z':
    case 'Z':
    case 'b':
    case 'B':
        return 'z';
    case 'w':
    case 'W':
    case 'a':
    case 'A':
        return 'w';
    default:
        return 0;
    }
}

// The suffix with r, g, b, a as x, y, z, w, lower case.
std::string NormalLetters(const std::string& suffix) {
    std::string result;
    // Each character yields exactly one, so length and positions survive: "bgra" becomes "zyxw". A
    // character that names no component would be stored as a NUL, not dropped.
    for (char c : suffix)
        result += ComponentLetter(c);
    return result;
}

std::string NormalSuffixOrAll(const std::string& operand) {
    std::string suffix = NormalLetters(OperandSuffix(operand));
    return suffix.empty() ? "xyzw" : suffix;
}

// Sign and suffix are ignored, so "-temp0.x" and "temp0.yz" match. An empty operand matches
// nothing, which keeps unused source fields from counting as a use.
bool SameRegister(const std::string& operand, const std::string& other) {
    if (operand.empty() || other.empty() || IsConstantOperand(operand) || IsConstantOperand(other))
        return false;
    return SameText(OperandBase(operand), OperandBase(other));
}

std::string LowerLetters(const std::string& letters) {
    return NormalLetters(letters);
}

} // namespace

int CommandLine(const TARBCommand& command) {
    return command.Statement ? command.Statement->Token.Line : 0;
}

std::string CommandText(const TARBCommand& command) {
    std::string line = command.Opcode;
    if (!command.Dest.empty()) line += " " + command.Dest;
    // Without a destination, as in "KIL t0;", the first source follows the opcode after a blank
    // instead of a comma.
    if (!command.Src1.empty()) line += (command.Dest.empty() ? " " : ",") + command.Src1;
    if (!command.Src2.empty()) line += "," + command.Src2;
    if (!command.Src3.empty()) line += "," + command.Src3;
    return line + ";";
}

// Fills only the opcode and the operand texts; Statement and Blend keep their defaults, so a
// caller that needs them has to set them.
TARBCommand ParseCommand(const std::string& text) {
    TARBCommand command;
    std::string line = text;
    if (!line.empty() && line.back() == ';') line.pop_back();
    size_t blank = line.find(' ');
    // With no blank in the line, the position is npos and the whole line becomes the opcode.
    command.Opcode = line.substr(0, blank);
    std::vector<std::string> operands;
    if (blank != std::string::npos) {
        std::string current;
        int depth = 0;
        for (char c : line.substr(blank + 1)) {
            // Only a comma outside braces separates operands, so "t1,{1,2,3,4},v" splits into
            // three and the constant stays in one piece.
            if (c == ',' && depth == 0) {
                operands.push_back(current);
                current.clear();
                continue;
            }
            depth += c == '{' ? 1 : c == '}' ? -1 : 0;
            current += c;
        }
        operands.push_back(current);
    }
    // The empty entry stands for the missing destination, so the operand of "KIL t0" lands in Src1
    // and the register queries see it as a read.
    if (command.Opcode == "KIL") operands.insert(operands.begin(), std::string());
    // Pads missing operands with empty strings, so the four indexed reads below are valid;
    // operands past the fourth are dropped.
    operands.resize(4);
    command.Dest = operands[0];
    command.Src1 = operands[1];
    command.Src2 = operands[2];
    command.Src3 = operands[3];
    return command;
}

int ComponentLane(char letter) {
    switch (ComponentLetter(letter)) {
    case 'x':
        return 0;
    case 'y':
        return 1;
    case 'z':
        return 2;
    case 'w':
        return 3;
    default:
        return -1;
    }
}

// Repeated letters set the same bit and other characters are skipped: "xz" gives 1 | 4 = 5, "xxxx"
// gives 1.
TLanes SuffixLanes(const std::string& suffix) {
    TLanes lanes = 0;
    for (char c : suffix)
        if (int lane = ComponentLane(c); lane >= 0) lanes |= TLanes(1u << lane);
    return lanes;
}

bool IsSourceSwizzle(const std::string& text) {
    if (text.size() != 1 && text.size() != 4) return false;
    for (char c : text)
        if (!ComponentLetter(c)) return false;
    return true;
}

// Lanes must rise strictly: "xz" (0, 2) passes, while "zx" and "xx" fail. Starting from -1 also
// rejects a non-component letter, whose lane is -1. Empty text passes.
bool IsWriteMask(const std::string& text) {
    if (text.size() > 4) return false;
    int last = -1;
    for (char c : text) {
        int index = ComponentLane(c);
        if (index <= last) return false;
        last = index;
    }
    return true;
}

// Only the text after the last dot is tested, so "vertex.position" and "0.5" have no suffix while
// "{1,2,3,4}.x" has "x". Letters that form neither a swizzle nor a mask, such as "yx", count as
// part of the name.
std::string OperandSuffix(const std::string& operand) {
    size_t dot = operand.rfind('.');
    if (dot == std::string::npos) return {};
    std::string suffix = operand.substr(dot + 1);
    if (suffix.find('}') != std::string::npos) return {};
    if (IsSourceSwizzle(suffix) || IsWriteMask(suffix)) return suffix;
    return {};
}

std::string StripSuffix(const std::string& operand) {
    std::string suffix = OperandSuffix(operand);
    if (suffix.empty()) return operand;
    // The extra 1 removes the dot: "-temp0.xy" has 9 characters, and 9 - 2 - 1 leaves "-temp0".
    return operand.substr(0, operand.size() - suffix.size() - 1);
}

std::string NormalizeSuffix(const std::string& operand) {
    std::string suffix = OperandSuffix(operand);
    if (suffix.empty()) return operand;
    return StripSuffix(operand) + "." + NormalLetters(suffix);
}

std::string FirstComponent(const std::string& operand) {
    std::string suffix = OperandSuffix(operand);
    if (suffix.empty()) return operand + ".x";
    return StripSuffix(operand) + "." + suffix.substr(0, 1);
}

// Keeps the requested letters, in their requested order, that the operand's own suffix offers:
// "t.xz" with "yz" gives "t.z". An empty result means that none is available.
std::string MaskComponents(const std::string& operand, const std::string& letters) {
    std::string available = NormalSuffixOrAll(operand);
    std::string chosen;
    for (char c : LowerLetters(letters))
        if (available.find(c) != std::string::npos) chosen += c;
    if (chosen.empty()) return {};
    return StripSuffix(operand) + "." + chosen;
}

std::string OperandBase(const std::string& operand) {
    std::string text = operand;
    if (!text.empty() && text[0] == '-') text.erase(0, 1);
    return StripSuffix(text);
}

// Toggles the sign rather than stacking it, so "-t" gives "t" and never "--t".
std::string Negate(const std::string& operand) {
    std::string text = Trim(operand);
    if (!text.empty() && text[0] == '-') return text.substr(1);
    return "-" + text;
}

// The component letters after the last "." of a reference, also when they form neither a
// swizzle nor a mask (a reference such as t.yx still selects y and x).
static std::string ReferenceLetters(const std::string& reference) {
    size_t dot = reference.rfind('.');
    if (dot != std::string::npos) {
        std::string letters = reference.substr(dot + 1);
        if (!letters.empty() && letters.size() <= 4 &&
            std::all_of(letters.begin(), letters.end(),
                        [](char c) { return ComponentLetter(c) != 0; }))
            return NormalLetters(letters);
    }
    return "xyzw";
}

// Reads the replacement through the reference's selection: "-t.yx" over "v.zwxy" takes lanes 1 and
// 0 of "zwxy" and gives "-v.wz". The result always spells out its suffix.
std::string ComposeSwizzle(const std::string& reference, const std::string& replacement) {
    std::string s = ReferenceLetters(reference);
    std::string r = NormalSuffixOrAll(replacement);
    // A single component is replicated to all lanes, so reading "t.z" through "c.w" finds "w" at
    // index 2.
    if (r.size() == 1) r = std::string(4, r[0]);
    // The signs combine as a product: two minuses cancel and one alone remains.
    bool negative = (!reference.empty() && Trim(reference)[0] == '-') !=
                    (!replacement.empty() && Trim(replacement)[0] == '-');
    std::string result = negative ? "-" : "";
    result += OperandBase(Trim(replacement)) + ".";
    for (char c : s) {
        int index = ComponentLane(c);
        // A replacement suffix of two or three letters has no entry for the higher lanes; those
        // keep the reference's own letter.
        result += index >= 0 && index < int(r.size()) ? r[index] : c;
    }
    return result;
}

bool IsConstantOperand(const std::string& operand) {
    if (operand.empty()) return false;
    size_t start = operand[0] == '-' ? 1 : 0;
    if (start >= operand.size()) return false;
    char c = operand[start];
    return c == '{' || (c >= '0' && c <= '9');
}

bool ReadsRegister(const TARBCommand& command, const std::string& operand) {
    // An empty opcode marks a removed instruction, whose operand fields must not count even if
    // they still hold text.
    if (command.Opcode.empty()) return false;
    return SameRegister(command.Src1, operand) || SameRegister(command.Src2, operand) ||
           SameRegister(command.Src3, operand);
}

bool ReadsComponents(const TARBCommand& command, const std::string& operand,
                     const std::string& letters) {
    if (command.Opcode.empty()) return false;
    std::string wanted = LowerLetters(letters);
    for (const std::string* source : {&command.Src1, &command.Src2, &command.Src3}) {
        if (!SameRegister(*source, operand)) continue;
        std::string suffix = NormalLetters(OperandSuffix(*source));
        // No suffix or a four-letter swizzle counts as reading the wanted letters, whichever ones
        // the swizzle names.
        if (suffix.empty() || suffix.size() == 4 || suffix.find(wanted) != std::string::npos)
            return true;
    }
    return false;
}

bool WritesRegister(const TARBCommand& command, const std::string& operand) {
    if (command.Opcode.empty()) return false;
    return SameRegister(command.Dest, operand);
}

bool WritesAllComponents(const TARBCommand& command, const std::string& operand) {
    if (!WritesRegister(command, operand)) return false;
    std::string mask = NormalLetters(OperandSuffix(command.Dest));
    // Only a complete overwrite qualifies: a partial mask such as "xyz" leaves an old component in
    // the register.
    return mask.empty() || mask == "xyzw";
}

bool WritesComponents(const TARBCommand& command, const std::string& operand,
                      const std::string& letters) {
    if (!WritesRegister(command, operand)) return false;
    std::string mask = NormalLetters(OperandSuffix(command.Dest));
    return mask.empty() || mask.find(LowerLetters(letters)) != std::string::npos;
}
