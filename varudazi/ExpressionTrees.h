// Small queries and updates of expression trees shared by the parser, the folding and the code
// generation of expressions.
#pragma once

#include "Expressions.h"
#include "Numbers.h"

#include <algorithm>
#include <cstdint>

inline int TreeDepth(const TExpression* node) {
    return node ? node->Depth : 0;
}

// Sets a node's Depth from its children's.
inline void UpdateDepth(TExpression* node) {
    int32_t depth = std::max(TreeDepth(node->Left), TreeDepth(node->Right));
    for (const TExpression* arg : node->Args)
        depth = std::max(depth, TreeDepth(arg));
    node->Depth = depth + 1;
}

inline bool IsCall(const TExpression* node, const char* name) {
    return node && node->Kind() == tkIdentifier && node->HasArgs && SameText(node->Name, name);
}

inline bool IsConstantVector(const TExpression* node) {
    if (!node || node->Kind() != tkIdentifier || !node->HasArgs ||
        !SameText(node->Name, "vector") || node->Args.size() != 4)
        return false;
    return std::all_of(node->Args.begin(), node->Args.end(),
                       [](const TExpression* arg) { return arg->IsNumber(); });
}
