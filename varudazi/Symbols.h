// Symbol table entries. Every name that can appear as an operand of an ARB instruction is a
// TSymbolInfo whose Name is the exact register text of the output (a variable n is the ARB
// temporary n, an array element is a[2], a binding is vertex.position). Routines are expanded
// inline, so their parameters, locals and results are global registers named f_x, f_Result.
#pragma once

#include "Scanner.h"

#include <cstdint>
#include <string>
#include <vector>

struct TExpression;
struct TStatement;

enum TSymbolKind : uint8_t {
    skVariable = 0,  // TEMP
    skParameter = 1, // PARAM
    skAttribute = 2, // ATTRIB
    skOutput = 3     // OUTPUT
};

enum TValueType : uint8_t { vtSingle = 0, vtVec4 = 1, vtInteger = 2 };

struct TSymbolInfo {
    TTokenInfo Token;      // declaring token
    std::string Name;      // register text
    std::string ArrayName; // array elements: the array's name
    std::string Alias;     // text written instead of Name (program_env[n])
    TSymbolKind SymbolKind = skVariable;
    int32_t ArrayLength = 0; // 0: no array; first element: count; other elements: -1
    int32_t Index = 0;       // param: program.local index; varying: texcoord set
    bool IsTemp = false;
    bool IsFreeTemp = false; // a temporary on the free list, to be handed out again
    bool IsBuiltin = false;
    bool IsVarying = false;
    TValueType ValueType = vtSingle;
    bool Used = false;
    bool ReadOnly = false;
    bool ByRef = false;
    bool IsOut = false;
    TExpression* Value = nullptr;        // constant value (or running loop counter)
    TSymbolInfo* FirstElement = nullptr; // array elements after the first
    std::vector<TExpression*> Elements;  // element 0 of a constant array: all element values
    TSymbolInfo* Register = nullptr;     // register sharing
    bool Live = false;
    bool Counted = false;
    int32_t RegIndex = -1;
    bool Initialized = false;
};

struct TFunctionInfo {
    std::string Name;
    std::vector<std::string> ParamNames;
    std::vector<TSymbolInfo*> Params;
    TStatement* Body = nullptr;
    bool Expanding = false;
    bool IsProcedure = false;
};
