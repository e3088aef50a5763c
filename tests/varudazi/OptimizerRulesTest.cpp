// The optimizer's rules and register sharing, instruction by instruction: each case runs one
// rule (or the whole optimizer) over a hand-written list and compares the remaining list.
#include "RuleProgram.h"

#include "varudazi/Optimizer.h"
#include "varudazi/RegisterSharing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

// Checks the optimizer on short instruction lists written as text. DeclareNames fills the symbol
// table, EmitAll loads the input, RunRule applies what TRule names, and Listing returns what is
// left for comparison. The single rules work with a TCodeIndex built from the list, while register
// sharing and the whole optimizer take the program alone. Further tests call renaming, the report
// mode and the liveness queries directly, and the last one holds CoalesceRegisters against
// TrialLoop, a slow loop that is easy to follow.
enum class TRule {
    DeadStores,
    CommonSubexpressions,
    Moves,
    Compares,
    Select,
    ZeroAdd,
    Registers,
    Everything
};

// A case can bring its own list instead. The register cases do, so that the table order, and with
// it the surviving name, is fixed.
const std::vector<std::string> DefaultVariables = {"t0", "t1", "t2", "a", "b", "c", "d", "p",
                                                   "q",  "s",  "m",  "u", "v", "x", "y"};

// Variables (in table order, which decides the shared names), inputs and results.
void DeclareNames(TRuleProgram& shader,
                  const std::vector<std::string>& variables = DefaultVariables) {
    for (const std::string& name : variables)
        shader.Declare(name);
    for (const char* name : {"vertex.position", "vertex.normal", "vertex.color"})
        shader.Declare(name, skAttribute);
    for (const char* name :
         {"result.position", "result.color", "result.texcoord[0]", "result.texcoord[1]"})
        shader.Declare(name, skOutput);
}

void RunRule(TRuleProgram& shader, TRule rule) {
    if (rule == TRule::Registers) {
        // Two variables may share a name only if neither is written while the other holds a
        // component still to be read. Dead writes count as well: in
        // DeadWriteNeverClobbersALiveValue nothing reads t0, yet it must stay apart from u.
        ShareRegisters(shader);
        return;
    }
    if (rule == TRule::Everything) {
        Optimize(shader);
        return;
    }
    // Describes the list as it is now, so it is built after EmitAll. A single rule is called once
    // and not repeated until nothing changes.
    TCodeIndex index(shader);
    switch (rule) {
    case TRule::DeadStores:
        // A write goes only if each component it sets is overwritten or unread. MOV u.xy,a
        // disappears once u.x and u.y are both written again; MOV v.xy,a stays whole because v.y
        // is read.
        RemoveDeadStores(shader, index, TDeadStoreMode::Delete);
        break;
    case TRule::CommonSubexpressions:
        // The later of two equal computations becomes a MOV from the first result. That needs
        // unchanged sources and a destination that can be read back as an operand: a result
        // register cannot be read, and a two-letter mask is no swizzle.
        MergeCommonSubexpressions(shader, index);
        break;
    case TRule::Moves:
        // Works in two directions. A reader can take the move's source: after MOV t0,a.wzyx the
        // operand -t0.yxzw becomes -a.zwyx, as lanes y, x, z, w of t0 hold z, w, y, x of a. Or the
        // instruction that made the value writes the move's target itself, if the value is not
        // needed elsewhere and the target is untouched in between.
        PropagateMoves(shader, index);
        break;
    case TRule::Compares:
        // Two opposite CMPs on one condition become one that holds both choices. With c = -0.5 the
        // pair and the joined CMP d,-c,q,p both give p, with c = 0.5 both give q. A read of d or a
        // write of c in between rules this out.
        MergeCompares(shader, index);
        break;
    case TRule::Select:
        // SLT sets s to 1 where x < y, so 0.5 - s is -0.5 there and 0.5 elsewhere; x - y has the
        // same answer to "below zero". For x = y the values are 0.5 and 0, neither below zero.
        // Negated they are -0.5 and 0, which differ, so a reader of -m keeps the original three
        // steps.
        FoldSelect(shader, index);
        break;
    case TRule::ZeroAdd:
        // The sign moves into the MOV: zero minus b gives -b, and zero minus -b gives b. Only the
        // whole zero vector is matched, so {0,0,0,0}.w stays.
        FoldZeroAdd(shader, index);
        break;
    default:
        break;
    }
}

// Expected is the complete listing, so a case whose Expected equals its Input demands that the
// rule leave the list alone. Variables may be left out and then takes the default names.
struct TRuleCase {
    const char* Name;
    TRule Rule;
    std::vector<std::string> Input;
    std::vector<std::string> Expected;
    std::vector<std::string> Variables = DefaultVariables;
};

// GoogleTest finds this function by the argument's type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const TRuleCase& rule, std::ostream* out) {
    *out << rule.Name;
}

class OptimizerRules : public ::testing::TestWithParam<TRuleCase> {};

TEST_P(OptimizerRules, RewritesTheList) {
    const TRuleCase& rule = GetParam();
    TRuleProgram shader;
    DeclareNames(shader, rule.Variables);
    shader.EmitAll(rule.Input);
    RunRule(shader, rule.Rule);
    EXPECT_EQ(shader.Listing(), rule.Expected);
}

// DefaultVariables has to stay above this array: both are initialized in file order at start-up,
// and the cases copy it. Since rules are tried alone, an expected list may still hold code that
// another rule would remove, such as the unread second result in SecondDP3BecomesMove.
const TRuleCase RuleCases[] = {
    // Dead stores.
    {"SecondAssignmentHidesFirst",
     TRule::DeadStores,
     {"MOV v.w,a.w", "MOV v.w,b.w", "MOV result.color,v.w"},
     {"MOV v.w,b.w", "MOV result.color,v.w"}},
    {"OutputsAndKillsAreNeverDead",
     TRule::DeadStores,
     {"MOV result.color,a", "KIL a"},
     {"MOV result.color,a", "KIL a"}},
    {"ReadInTheSameInstructionKeepsTheWrite",
     TRule::DeadStores,
     {"MOV v,a", "ADD v,v,b", "MOV result.color,v"},
     {"MOV v,a", "ADD v,v,b", "MOV result.color,v"}},
    {"UnreadComponentIsDeadOnlyIfAllAre",
     TRule::DeadStores,
     {"MOV v.xy,a", "MOV result.color,v.y", "MOV u.xy,a", "MOV u.x,b", "MOV u.y,b",
      "MOV result.position,u"},
     {"MOV v.xy,a", "MOV result.color,v.y", "MOV u.x,b", "MOV u.y,b", "MOV result.position,u"}},

    // Common subexpressions.
    {"SecondDP3BecomesMove",
     TRule::CommonSubexpressions,
     {"DP3 t0,a,b", "DP3 t1,a,b"},
     {"DP3 t0,a,b", "MOV t1,t0"}},
    {"WriteOfSourceInBetweenKeepsBoth",
     TRule::CommonSubexpressions,
     {"DP3 t0,a,b", "MOV a,c", "DP3 t1,a,b"},
     {"DP3 t0,a,b", "MOV a,c", "DP3 t1,a,b"}},
    {"SingleComponentMask",
     TRule::CommonSubexpressions,
     {"ADD t0.w,a.w,b.w", "ADD t1.w,a.w,b.w"},
     {"ADD t0.w,a.w,b.w", "MOV t1.w,t0.w"}},
    {"DifferentMasksStay",
     TRule::CommonSubexpressions,
     {"ADD t0.w,a,b", "ADD t1,a,b"},
     {"ADD t0.w,a,b", "ADD t1,a,b"}},
    {"TwoComponentMaskIsNoSwizzle",
     TRule::CommonSubexpressions,
     {"ADD t0.xy,a,b", "ADD t1.xy,a,b"},
     {"ADD t0.xy,a,b", "ADD t1.xy,a,b"}},
    {"OutputIsNeverRead",
     TRule::CommonSubexpressions,
     {"DP4 result.texcoord[0].x,a,b", "DP4 result.texcoord[1].x,a,b"},
     {"DP4 result.texcoord[0].x,a,b", "DP4 result.texcoord[1].x,a,b"}},
    {"InstructionReadingItsOwnDestination",
     TRule::CommonSubexpressions,
     {"ADD t0,t0,b", "ADD t1,t0,b"},
     {"ADD t0,t0,b", "ADD t1,t0,b"}},
    {"MovesAreNotMerged",
     TRule::CommonSubexpressions,
     {"MOV t0,a", "MOV t1,a"},
     {"MOV t0,a", "MOV t1,a"}},
    {"KillsAreNotMerged", TRule::CommonSubexpressions, {"KIL a", "KIL a"}, {"KIL a", "KIL a"}},

    // Moves: forward substitution.
    {"MoveForwardedIntoReader",
     TRule::Moves,
     {"MOV t0.x,a.y", "MUL t1,t0.x,b"},
     {"MOV t0.x,a.y", "MUL t1,a.y,b"}},
    {"NegatedSwizzledReader",
     TRule::Moves,
     {"MOV t0,a.wzyx", "ADD t1,-t0.yxzw,b"},
     {"MOV t0,a.wzyx", "ADD t1,-a.zwyx,b"}},
    {"ComponentsOutsideTheMoveStay",
     TRule::Moves,
     {"MOV t0.x,a", "ADD t1,t0,b"},
     {"MOV t0.x,a", "ADD t1,t0,b"}},
    {"WriteOfTheSourceStopsForwarding",
     TRule::Moves,
     {"MOV t0,a", "MOV a,c", "ADD t1,t0,b"},
     {"MOV t0,a", "MOV a,c", "ADD t1,t0,b"}},
    {"SelfMoveDeleted",
     TRule::Moves,
     {"MOV t0,t0", "MOV result.color,t0"},
     {"MOV result.color,t0"}},
    {"MoveWithinOneRegister",
     TRule::Moves,
     {"MOV t0,t0.yzwx", "ADD t1,t0.x,b"},
     {"MOV t0,t0.yzwx", "ADD t1,t0.x,b"}},
    {"BareNumberIsNotForwarded",
     TRule::Moves,
     {"MOV t0,1", "ADD t1,t0.x,b"},
     {"MOV t0,1", "ADD t1,t0.x,b"}},
    // Moves: retargeting.
    {"ProducerWritesTheMoveTarget",
     TRule::Moves,
     {"ADD t0,a,b", "MOV result.color,t0"},
     {"ADD result.color,a,b"}},
    {"SameSingleComponent",
     TRule::Moves,
     {"ADD t0.w,a.w,b.w", "MOV result.color.w,t0.w"},
     {"ADD result.color.w,a.w,b.w"}},
    {"OtherComponentIsNotRetargeted",
     TRule::Moves,
     {"ADD t0.w,a,b", "MOV v.x,t0.w", "MOV result.color,v"},
     {"ADD t0.w,a,b", "MOV v.x,t0.w", "MOV result.color,v"}},
    {"TargetReadInBetween",
     TRule::Moves,
     {"ADD t0,a,b", "MUL t2,v,c", "MOV v,t0", "MOV t0,d", "ADD result.color,v,t2"},
     {"ADD t0,a,b", "MUL t2,v,c", "MOV v,t0", "MOV t0,d", "ADD result.color,v,t2"}},
    {"TargetWrittenInBetween",
     TRule::Moves,
     {"ADD u,a,b", "ADD v,c,d", "MOV result.color,v", "MOV result.color,u"},
     {"ADD u,a,b", "ADD result.color,c,d", "MOV result.color,u"}},
    {"ValueStillNeeded",
     TRule::Moves,
     {"ADD t0,a,b", "MOV v,t0", "ADD result.color,v,t0"},
     {"ADD t0,a,b", "MOV v,t0", "ADD result.color,t0.xyzw,t0"}},
    {"MoveIntoItselfKeepsOtherComponents",
     TRule::Moves,
     {"ADD t0,a,b", "MOV t0.x,t0", "MOV result.color,t0"},
     {"ADD t0,a,b", "MOV t0.x,t0", "MOV result.color,t0"}},

    // Compares.
    {"PairJoined", TRule::Compares, {"CMP d,c,p,d", "CMP d,-c,q,d"}, {"CMP d,-c,q,p"}},
    {"ReadInBetweenKeepsPair",
     TRule::Compares,
     {"CMP d,c,p,d", "ADD u,d,a", "CMP d,-c,q,d"},
     {"CMP d,c,p,d", "ADD u,d,a", "CMP d,-c,q,d"}},
    {"ConditionRewrittenInBetween",
     TRule::Compares,
     {"CMP d,c,p,d", "MOV c,a", "CMP d,-c,q,d"},
     {"CMP d,c,p,d", "MOV c,a", "CMP d,-c,q,d"}},
    {"EqualChoicesBecomeMove", TRule::Compares, {"CMP d,c,p,p"}, {"MOV d,p"}},

    // Select.
    {"MaskFolded",
     TRule::Select,
     {"SLT s,x,y", "SUB m,{0.5,0.5,0.5,0.5},s", "CMP d,m,p,d", "MOV result.color,d"},
     {"SUB m,x,y", "CMP d,m,p,d", "MOV result.color,d"}},
    {"NegatedTestIsNotFolded",
     TRule::Select,
     {"SLT s,x,y", "SUB m,{0.5,0.5,0.5,0.5},s", "CMP d,m,p,d", "CMP d,-m,q,d",
      "MOV result.color,d"},
     {"SLT s,x,y", "SUB m,{0.5,0.5,0.5,0.5},s", "CMP d,m,p,d", "CMP d,-m,q,d",
      "MOV result.color,d"}},
    {"ComparedValueRewrittenInBetween",
     TRule::Select,
     {"SLT s,x,y", "MOV x,a", "SUB m,{0.5,0.5,0.5,0.5},s", "CMP d,m,p,d", "MOV result.color,d"},
     {"SLT s,x,y", "MOV x,a", "SUB m,{0.5,0.5,0.5,0.5},s", "CMP d,m,p,d", "MOV result.color,d"}},
    {"OtherReaderOfTheMask",
     TRule::Select,
     {"SLT s,x,y", "SUB m,{0.5,0.5,0.5,0.5},s", "ADD d,m,p", "MOV result.color,d"},
     {"SLT s,x,y", "SUB m,{0.5,0.5,0.5,0.5},s", "ADD d,m,p", "MOV result.color,d"}},
    {"ComparisonStillNeeded",
     TRule::Select,
     {"SLT s,x,y", "SUB m,{0.5,0.5,0.5,0.5},s", "CMP d,m,p,d", "ADD result.color,d,s"},
     {"SLT s,x,y", "SUB m,{0.5,0.5,0.5,0.5},s", "CMP d,m,p,d", "ADD result.color,d,s"}},

    // Additions of zero.
    {"AddZero", TRule::ZeroAdd, {"ADD t0,a,{0,0,0,0}"}, {"MOV t0,a"}},
    {"ZeroMinus", TRule::ZeroAdd, {"SUB t0,{0,0,0,0},b"}, {"MOV t0,-b"}},
    {"ZeroMinusNegated", TRule::ZeroAdd, {"SUB t0,{0,0,0,0},-b"}, {"MOV t0,b"}},
    {"NegatedZeroPlus", TRule::ZeroAdd, {"ADD t0,-{0,0,0,0},a.x"}, {"MOV t0,a.x"}},
    {"MinusZero", TRule::ZeroAdd, {"SUB t0,a,-{0,0,0,0}"}, {"MOV t0,a"}},
    {"ScalarZeroIsNotTheZeroVector",
     TRule::ZeroAdd,
     {"ADD t0,a,{0,0,0,0}.w"},
     {"ADD t0,a,{0,0,0,0}.w"}},

    // Register sharing; with u, t0, t1 in table order a shared name is t1.
    {"DisjointTemporariesShareOneName",
     TRule::Registers,
     {"MOV t0,vertex.position", "MOV result.color,t0", "MOV t1,vertex.normal",
      "MOV result.position,t1"},
     {"MOV t1,vertex.position", "MOV result.color,t1", "MOV t1,vertex.normal",
      "MOV result.position,t1"},
     {"u", "t0", "t1"}},
    {"OverlappingTemporariesKeepTheirNames",
     TRule::Registers,
     {"MOV t0,vertex.position", "MOV t1,vertex.normal", "ADD result.color,t0,t1"},
     {"MOV t0,vertex.position", "MOV t1,vertex.normal", "ADD result.color,t0,t1"},
     {"u", "t0", "t1"}},
    {"DeadWriteNeverClobbersALiveValue",
     TRule::Registers,
     {"MOV u,vertex.position", "MOV t0,vertex.normal", "ADD result.color,u,vertex.color"},
     {"MOV t1,vertex.position", "MOV t0,vertex.normal", "ADD result.color,t1,vertex.color"},
     {"u", "t0", "t1"}},
    {"PartialWritesKeepEarlierComponentsLive",
     TRule::Registers,
     {"MOV t0.y,vertex.position", "MOV u,vertex.normal", "MUL result.texcoord[0],u,vertex.color",
      "MOV t0.x,vertex.color", "MOV result.color,t0.xyyy"},
     {"MOV t0.y,vertex.position", "MOV t1,vertex.normal", "MUL result.texcoord[0],t1,vertex.color",
      "MOV t0.x,vertex.color", "MOV result.color,t0.xyyy"},
     {"u", "t0", "t1"}},
    {"UnreadComponentsOfADotProductDoNotConflict",
     TRule::Registers,
     {"MOV t1,vertex.normal", "MOV result.position,t1", "MOV t0.xyz,vertex.position",
      "DP3 result.color,t0,t0"},
     {"MOV t1,vertex.normal", "MOV result.position,t1", "MOV t1.xyz,vertex.position",
      "DP3 result.color,t1,t1"},
     {"u", "t0", "t1"}},

    // The whole optimizer.
    {"MergedMoveAndForwardingDoNotLoop",
     TRule::Everything,
     {"MOV t1.w,a.w", "MOV t2.w,a.w", "MOV a.w,c.w", "ADD result.color,t1.w,t2.w",
      "MOV result.texcoord[0],a"},
     {"MOV t1.w,a.w", "MOV t2.w,a.w", "MOV a.w,c.w", "ADD result.color,t1.w,t2.w",
      "MOV result.texcoord[0],a"},
     {"t1", "t2", "a", "c"}},
};

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, OptimizerRules, ::testing::ValuesIn(RuleCases),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST(OptimizerRules, RenamingKeepsSignsMasksAndSwizzles) {
    TRuleProgram shader;
    TSymbolInfo* t0 = shader.Declare("t0");
    TSymbolInfo* t1 = shader.Declare("t1");
    shader.Declare("a");
    // Sets by hand the state that sharing would leave: Register points to the symbol whose name is
    // printed, so both t0 and t1 come out as t0. The variable a is left as declared and keeps its
    // name.
    t0->RegIndex = 0;
    t0->Register = t0;
    t1->RegIndex = 1;
    t1->Register = t0;
    shader.EmitAll({"MOV t1.zw,a", "ADD a,-t1.yxzw,t1.x", "MOV t1,{1,2,3,4}"});
    RenameRegisters(shader);
    EXPECT_EQ(shader.Listing(),
              (std::vector<std::string>{"MOV t0.zw,a", "ADD a,-t0.yxzw,t0.x", "MOV t0,{1,2,3,4}"}));
}

TEST(OptimizerRules, ReportModeNamesTheDestinationWithItsMask) {
    TRuleProgram shader;
    DeclareNames(shader);
    shader.EmitAll({"MOV v.w,a.w", "MOV v.w,b.w", "MOV result.color,v.w"});
    TCodeIndex index(shader);
    // Report mode returns false and leaves the three instructions in place; its only effect here
    // is the message.
    EXPECT_FALSE(RemoveDeadStores(shader, index, TDeadStoreMode::Report));
    // Only the first write to v.w is reported, since the second one is read by the last
    // instruction.
    ASSERT_EQ(shader.Messages.size(), 1u);
    EXPECT_EQ(shader.Messages[0].Text, "[Hint] Line 0: Value assigned to \"v.w\" never used");
    EXPECT_EQ(shader.Listing().size(), 3u);
}

TEST(OptimizerRules, LivenessQueries) {
    TRuleProgram shader;
    DeclareNames(shader);
    // Positions run from 0 to 3, and a query looks from the given position on, that position
    // included. So v is not dead from 1, where v.y is read, but is dead from 2, where MOV v,c
    // replaces it whole.
    shader.EmitAll({"MOV v.x,a", "ADD u,v.y,b", "MOV v,c", "MOV result.color,v"});
    TCodeIndex index(shader);
    const int v = index.RegisterOf("v");
    EXPECT_TRUE(index.IsComponentDeadAfter(v, 0, 1));  // x rewritten before any read
    EXPECT_FALSE(index.IsComponentDeadAfter(v, 1, 1)); // y read first
    EXPECT_FALSE(index.IsDeadAfter(v, 1));
    EXPECT_TRUE(index.IsDeadAfter(v, 2));
    EXPECT_TRUE(index.IsDeadAfter(index.RegisterOf("u"), 2));             // never read again
    EXPECT_FALSE(index.IsDeadAfter(index.RegisterOf("result.color"), 4)); // the program's result
    EXPECT_FALSE(index.IsDeadAfter(index.RegisterOf("{1,1,1,1}"), 0));    // no register at all
    EXPECT_EQ(index.NextReader(v, 2), 3);
    // Position 4 lies just past the last instruction; it is allowed and finds no reader.
    EXPECT_EQ(index.NextReader(v, 4), -1);
}

} // namespace

namespace {

// Coalescing as the trial loop states it: every candidate tries every name in turn, keeps the
// trial unless a holder of that name conflicts or the number of names grows.
std::vector<int> TrialLoop(int n, const std::vector<std::vector<bool>>& conflicts) {
    // Holds the number of the name each candidate uses now; at the start each one has its own.
    std::vector<int> name(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c)
        name[size_t(c)] = c;
    // Counts the names in use from scratch after a trial, which is slow but leaves no running
    // total to keep right.
    auto count = [&]() {
        std::vector<bool> seen(size_t(n), false);
        int distinct = 0;
        for (int c = 0; c < n; ++c)
            if (!seen[size_t(name[size_t(c)])]) {
                seen[size_t(name[size_t(c)])] = true;
                ++distinct;
            }
        return distinct;
    };
    // The first trial, candidate 0 with its own name, is never blocked, so best becomes n at once
    // and can only fall afterwards.
    int best = INT32_MAX;
    for (int p = 0; p < n; ++p)
        for (int q = 0; q < n; ++q) {
            bool blocked = false;
            // What counts is who holds name q at this moment, not candidate q itself, which may
            // have moved away. Candidate p may be among the holders; it has no conflict with
            // itself.
            for (int r = 0; r < n; ++r)
                if (name[size_t(r)] == q && conflicts[size_t(r)][size_t(p)]) blocked = true;
            if (blocked) continue;
            int previous = name[size_t(p)];
            name[size_t(p)] = q;
            int registers = count();
            // An equal count is kept, so a candidate may move on without saving a name. For two
            // candidates without a conflict, candidate 0 takes name 1 and the count falls to 1;
            // candidate 1 then tries name 0, which would make it 2 again, and goes back. Both end
            // with name 1, the later one.
            if (registers > best)
                name[size_t(p)] = previous;
            else
                best = registers;
        }
    return name;
}

} // namespace

TEST(OptimizerRules, CoalescingEndsWhereTheTrialLoopEnds) {
    // A fixed seed repeats the same rounds with the same standard library; the distributions may
    // differ between libraries.
    std::mt19937 random(5);
    for (int round = 0; round < 320; ++round) {
        // Small tables, then larger sparse ones (more names than a word of bits), where some
        // candidates' conflicts stay a list and others become a bit each.
        const bool large = round >= 300;
        // Rounds 0 to 299 have 1 to 9 candidates, the last 20 have 65 to 130.
        const int n = std::uniform_int_distribution<int>(large ? 65 : 1, large ? 130 : 9)(random);
        const int percent = std::uniform_int_distribution<int>(0, large ? 6 : 80)(random);
        std::vector<std::vector<bool>> conflicts(size_t(n), std::vector<bool>(size_t(n), false));
        TInterference interference(static_cast<size_t>(n));
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b)
                if (std::uniform_int_distribution<int>(0, 99)(random) < percent) {
                    // The matrix is filled both ways because TrialLoop looks up a pair in one
                    // direction only; interference is given each pair once, with the lower number
                    // first.
                    conflicts[size_t(a)][size_t(b)] = conflicts[size_t(b)][size_t(a)] = true;
                    interference.Add(a, b);
                }
        // Sized once and not changed later: candidates and the Register fields point to its
        // elements, and growing the vector would leave them dangling.
        std::vector<TSymbolInfo> symbols(static_cast<size_t>(n));
        std::vector<TSymbolInfo*> candidates;
        for (TSymbolInfo& symbol : symbols) {
            // RegIndex is the candidate's place in the list, so the name chosen for it can be read
            // back as a number and compared with TrialLoop's.
            symbol.RegIndex = int32_t(candidates.size());
            symbol.Register = &symbol;
            candidates.push_back(&symbol);
        }
        CoalesceRegisters(candidates, interference);
        std::vector<int> expected = TrialLoop(n, conflicts);
        // Each candidate must get the very name TrialLoop gives it; an equal number of names would
        // not do, since the listings of the register cases depend on which name survives.
        for (int c = 0; c < n; ++c)
            ASSERT_EQ(candidates[size_t(c)]->Register->RegIndex, expected[size_t(c)])
                << "round " << round << ", candidate " << c;
    }
}
