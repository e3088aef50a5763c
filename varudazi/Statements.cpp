// Statements: parsing of compound, assignment, call, with, discard, if and for statements,
// and their compilation into straight-line code: an "if" computes both branches and blends
// them with its condition (predication), a "for" with constant bounds is unrolled.
#include "Numbers.h"
#include "PascalShader.h"

#include <utility>

namespace {

constexpr int32_t MaxParseDepth = 200;
// Unrolled loops and expanded routines beyond this are no real program.
constexpr int64_t MaxCompiledStatements = 250000;
// Statements compiled inside one another, through routine calls; far beyond any program.
constexpr int32_t MaxCompileNesting = 1000;

// Numbers, signs and parentheses are listed because a simple statement begins with a whole
// expression; "5;" parses as a call and is rejected by CompileStatement.
const std::initializer_list<TTokenKind> StatementStart = {
    tkIdentifier, tkInteger, tkFloat, tkWith, tkDiscard, tkBegin,
    tkIf,         tkFor,     tkNot,   tkPlus, tkMinus,   tkOpenParen};

} // namespace

// StmtNodes owns the nodes; the pointers in Body do not own theirs and stay valid while the list
// grows. CountParsed runs only while ParseDepth is above zero, which ParseStatement sees to before
// it creates a node.
TStatement* TPascalShader::NewStatement(const TTokenInfo& token) {
    if (ParseDepth > 0) CountParsed(true);
    StmtNodes.push_back(std::make_unique<TStatement>());
    TStatement* statement = StmtNodes.back().get();
    statement->Token = token;
    return statement;
}

// ---- Parsing ----------------------------------------------------------------------------------

// statement = simpleStatement | withStatement | discardStatement | compound | ifStatement
//           | forStatement .
TStatement* TPascalShader::ParseStatement() {
    TScanner& s = *Scanner;
    if (++ParseDepth > MaxParseDepth) Fail(s.GetTokenInfo(), "Statement nesting too deep");
    s.CheckToken(StatementStart);
    TTokenInfo token = s.GetTokenInfo();
    TStatement* statement = nullptr;
    switch (s.Kind()) {
    case tkWith:
        statement = ParseWith();
        break;
    case tkDiscard:
        statement = ParseDiscard();
        break;
    case tkBegin:
        statement = ParseCompound();
        break;
    case tkIf:
        statement = ParseIf();
        break;
    case tkFor:
        statement = ParseFor();
        break;
    case tkIdentifier:
    case tkInteger:
    case tkFloat:
    case tkNot:
    case tkPlus:
    case tkMinus:
    case tkOpenParen:
        statement = ParseSimpleStatement();
        break;
    default:
        Fail(token, "Statement expected");
    }
    statement->Token = token;
    --ParseDepth;
    return statement;
}

// compound = "begin" { statement { ";" } } "end" .
TStatement* TPascalShader::ParseCompound() {
    TScanner& s = *Scanner;
    TStatement* statement = NewStatement(s.GetTokenInfo());
    statement->StatementKind = stCompound;
    s.Expect(tkBegin);
    for (;;) {
        s.CheckToken({tkIdentifier, tkInteger, tkFloat, tkWith, tkDiscard, tkEnd, tkIf, tkFor,
                      tkNot, tkPlus, tkMinus, tkOpenParen});
        if (s.Kind() == tkEnd) break;
        statement->Body.push_back(ParseStatement());
        // No semicolon is needed here after a call, which has already consumed its own.
        while (s.Kind() == tkSemicolon)
            s.NextToken();
    }
    s.Expect(tkEnd);
    return statement;
}

// simpleStatement = expression ( ":=" expression | ";" ) .
TStatement* TPascalShader::ParseSimpleStatement() {
    TScanner& s = *Scanner;
    TStatement* statement = NewStatement(s.GetTokenInfo());
    // Only the token after the first expression tells an assignment from a call, so whether the
    // left side can be assigned or called is tested at compilation.
    statement->Target = ParseExpression();
    statement->Target->IsTarget = true;
    s.CheckToken({tkAssign, tkSemicolon});
    if (s.Kind() == tkAssign) {
        s.NextToken();
        statement->Value = ParseExpression();
        statement->StatementKind = stAssignment;
    } else {
        // A call consumes its semicolon, while an assignment leaves it to the enclosing compound.
        // A call as a then branch thus has its semicolon before "else".
        s.NextToken();
        statement->StatementKind = stCall;
    }
    return statement;
}

// withStatement = "with" ident [ "[" integer "]" ] { "." ident [ "[" integer "]" ] } "do"
//                 statement .
TStatement* TPascalShader::ParseWith() {
    TScanner& s = *Scanner;
    TStatement* statement = NewStatement(s.GetTokenInfo());
    statement->StatementKind = stWith;
    s.Expect(tkWith);
    s.CheckToken({tkIdentifier});
    for (;;) {
        // The text is taken before Expect moves on. The path is collected as one string, such as
        // "a[0].b", and looked up only at compilation, when the enclosing with-prefixes are in
        // force.
        statement->WithName += s.Text();
        s.Expect(tkIdentifier);
        if (s.Kind() == tkOpenBracket) {
            s.Expect(tkOpenBracket);
            statement->WithName += "[" + s.Text() + "]";
            s.Expect(tkInteger);
            s.Expect(tkCloseBracket);
        }
        if (s.Kind() != tkDot) break;
        statement->WithName += ".";
        s.NextToken();
    }
    s.Expect(tkDo);
    statement->Body.push_back(ParseStatement());
    return statement;
}

// discardStatement = "discard" .
TStatement* TPascalShader::ParseDiscard() {
    if (!AllowDiscard) Fail(Scanner->GetTokenInfo(), " Discard not allowed");
    TStatement* statement = NewStatement(Scanner->GetTokenInfo());
    statement->StatementKind = stDiscard;
    Scanner->Expect(tkDiscard);
    return statement;
}

// ifStatement = "if" expression "then" statement [ "else" statement ] .
TStatement* TPascalShader::ParseIf() {
    TScanner& s = *Scanner;
    TStatement* statement = NewStatement(s.GetTokenInfo());
    statement->StatementKind = stIf;
    s.Expect(tkIf);
    statement->Target = ParseExpression();
    s.Expect(tkThen);
    statement->Body.push_back(ParseStatement());
    // The innermost open if reaches this test first and takes the else. CompileIf recognises an
    // else branch by the second entry in Body.
    if (s.Kind() == tkElse) {
        s.NextToken();
        statement->Body.push_back(ParseStatement());
    }
    return statement;
}

// forStatement = "for" name ":=" expression ( "to" | "downto" ) expression "do" statement .
TStatement* TPascalShader::ParseFor() {
    TScanner& s = *Scanner;
    TStatement* statement = NewStatement(s.GetTokenInfo());
    statement->StatementKind = stFor;
    s.Expect(tkFor);
    statement->Target = ParseExpression();
    statement->Target->IsTarget = true;
    Resolve(statement->Target);
    s.Expect(tkAssign);
    statement->Value = ParseExpression();
    s.CheckToken({tkTo, tkDownto});
    statement->Downto = s.Kind() == tkDownto;
    s.NextToken();
    statement->Limit = ParseExpression();
    s.Expect(tkDo);
    statement->Body.push_back(ParseStatement());
    return statement;
}

// The copy is deep because compilation rewrites the tree (Fold replaces Target and Value), while a
// loop body is compiled once for each pass. A field added to TStatement must be copied here too.
TStatement* TPascalShader::CopyStatement(TStatement* statement) {
    TStatement* copy = NewStatement(statement->Token);
    copy->StatementKind = statement->StatementKind;
    copy->Downto = statement->Downto;
    copy->Target = CopyExpression(statement->Target);
    copy->Value = CopyExpression(statement->Value);
    copy->Limit = CopyExpression(statement->Limit);
    for (TStatement* body : statement->Body)
        copy->Body.push_back(CopyStatement(body));
    copy->WithName = statement->WithName;
    return copy;
}

// ---- Compilation ------------------------------------------------------------------------------

void TPascalShader::CompileStatement(TStatement* statement) {
    // Unrolled copies count again: 100 passes over a compound of two assignments add 301, one for
    // the loop and three for each pass.
    if (++CompiledStatements > MaxCompiledStatements) Fail(statement->Token, "Program too long");
    // Routines expanded inside routines nest without bound in the text (each calls the one
    // declared before it); compiling them must not exhaust the stack.
    struct TNesting {
        // Refers to StatementNesting itself, since ++ yields the variable, so the count is undone
        // on every way out, exceptions included.
        int32_t& Count;
        ~TNesting() { --Count; }
    } nesting{++StatementNesting};
    if (StatementNesting > MaxCompileNesting) Fail(statement->Token, "Statement nesting too deep");
    // AllocTemp takes the token of a new temporary from this statement.
    CurrentStatement = statement;
    switch (statement->StatementKind) {
    case stCompound:
        for (TStatement* body : statement->Body)
            CompileStatement(body);
        break;
    case stCall: {
        if (statement->Target->Kind() != tkIdentifier)
            Fail(statement->Token, "Identifier expected");
        statement->Target = Fold(statement->Target);
        if (statement->Target->Kind() != tkIdentifier) Fail(statement->Token, "Statement expected");
        CompileCall(statement->Target, {}, true);
        break;
    }
    case stAssignment:
        CompileAssignment(statement);
        break;
    case stWith: {
        // The name is resolved before its own prefix is pushed: inside "with a", "with b" tries
        // "a.b" first and then "b". Lookups search the newest prefix first.
        std::string prefix = ResolveWithPrefix(statement->WithName);
        if (prefix.empty())
            Fail(statement->Token, " Undeclared Identifier: " + Quoted(statement->WithName));
        WithPrefixes.push_back(prefix);
        CompileStatement(statement->Body[0]);
        WithPrefixes.pop_back();
        break;
    }
    case stDiscard:
        // KIL drops the fragment when a component is negative. With SelectReg set, a then branch
        // under condition 1 has 0.5 - 1 = -0.5 and drops it; condition 0 gives 0.5 and keeps it.
        AddCommand("KIL", {}, SelectReg.empty() ? "{-1,-1,-1,-1}" : SelectReg);
        break;
    case stIf:
        CompileIf(statement);
        break;
    case stFor:
        CompileFor(statement);
        break;
    }
}

// Outside a condition the value is compiled straight into the target. Under one, the instructions
// run whatever the condition is, so the result must amount to value * CondReg + target * (1 -
// CondReg), with CondReg 0 or 1.
void TPascalShader::CompileAssignment(TStatement* statement) {
    TExpression* target = statement->Target;
    Resolve(target);
    TSymbolInfo* symbol = target->Symbol;
    // A running loop counter is ReadOnly, so a loop body that assigns it ends here.
    if (!symbol || (symbol->SymbolKind != skVariable && symbol->SymbolKind != skOutput) ||
        symbol->ReadOnly)
        Fail(statement->Token, "Left side cannot be assigned to");
    statement->Value = Fold(statement->Value);
    TExpression* value = statement->Value;
    if (CondReg.empty()) {
        std::string t = CompileExpression(target);
        ReleaseTemp(CompileExpression(value, t));
    } else {
        // A predicated assignment reads its target, and outputs cannot be read.
        if (symbol->SymbolKind == skOutput)
            Fail(statement->Token, "Variable ist writeonly: " + Quoted(target->SourceName));
        const std::string t = target->Name;
        // The blend reads the target under its own write mask; a source swizzle has one or four
        // letters, so a mask of two or three reads the whole register instead.
        const std::string suffix = OperandSuffix(t);
        // Writing v.xy reads plain v, whose x and y line up with the mask; v.x is read as it
        // stands.
        const std::string read = suffix.empty() || IsSourceSwizzle(suffix) ? t : StripSuffix(t);
        auto isTarget = [&](const TExpression* node) {
            return node->Kind() == tkIdentifier && !node->HasArgs && SameText(node->SourceName, t);
        };
        TExpression* other = nullptr;
        bool subtract = false;
        // x := x + e takes a single MAD, e * CondReg + x: with x = 5 and e = 2, condition 1 gives
        // 7 and condition 0 leaves 5. For x - e the condition is negated, giving 3 or 5. e - x
        // does not fit this form, so a minus is tested on its left side only.
        if (value->Kind() == tkPlus && !value->Unary && value->Left && value->Right) {
            if (isTarget(value->Left))
                other = value->Right;
            else if (isTarget(value->Right))
                other = value->Left;
        } else if (value->Kind() == tkMinus && !value->Unary && value->Left && value->Right &&
                   isTarget(value->Left)) {
            other = value->Right;
            subtract = true;
        }
        if (other) {
            std::string e = CompileExpression(other);
            AddCommand("MAD" + SatSuffix(value), t, e, subtract ? Negate(CondReg) : CondReg, read);
            // InitializeUndefinedReads examines only instructions marked Blend for reads of the
            // target's old value. The mark goes to the last command, so it must directly follow
            // its AddCommand.
            Commands.back().Blend = true;
        } else if (UseCmpSelect) {
            std::string v = CompileExpression(value);
            // CMP picks v where SelectReg is negative and the old value elsewhere, component by
            // component.
            AddCommand("CMP", t, SelectReg, v, read);
            Commands.back().Blend = true;
            ReleaseTemp(v);
        } else {
            std::string v = CompileExpression(value);
            if (!IsConstantOperand(v) && SameText(OperandBase(v), OperandBase(t))) {
                // The target is scaled before the blend reads the value: a value that is the
                // target itself (x := x.yzwx) is kept in a temporary first.
                std::string copy = AllocTemp();
                AddCommand("MOV", copy, v);
                v = copy;
            }
            // With x = 5 and v = 2, condition 1 gives 0 here and 2 after the MAD; condition 0
            // gives 5 and 5. The MAD adds what this MUL left in the target, so the order is fixed.
            AddCommand("MUL", t, read, InvCondReg);
            Commands.back().Blend = true;
            AddCommand("MAD", t, v, CondReg, read);
            Commands.back().Blend = true;
            ReleaseTemp(v);
        }
    }
    if (symbol->ValueType == vtInteger && !IsIntegerExpr(value))
        Fail(statement->Token, "Incompatible types");
}

// CondReg, InvCondReg and SelectReg carry the condition to the assignments and discards inside the
// branches. They are saved here, replaced for each branch and restored at the end; an empty
// CondReg means that no if encloses the statement.
void TPascalShader::CompileIf(TStatement* statement) {
    statement->Target = Fold(statement->Target);
    std::string condition = CompileExpression(statement->Target);
    TSymbolInfo* conditionSymbol =
        IsConstantOperand(condition) ? nullptr : FindSymbol(OperandBase(condition));
    if (conditionSymbol && !conditionSymbol->IsTemp && conditionSymbol->SymbolKind == skVariable) {
        // A variable used directly as the condition may be assigned in the branch; the
        // branch must go on seeing the value the condition had.
        std::string copy = AllocTemp() + (OperandSuffix(condition).size() == 1 ? ".w" : "");
        // A one-letter suffix marks a scalar condition, whose copy stays in one component: c.x
        // goes to temp0.w, for instance.
        AddCommand("MOV", copy, condition);
        condition = copy;
    }
    const std::string outerCond = CondReg, outerInv = InvCondReg, outerSelect = SelectReg;
    const bool nested = !outerCond.empty();
    InvCondReg = AllocTemp();
    if (nested) {
        CondReg = AllocTemp();
        // MIN of two 0 or 1 values is their "and": an inner 1 under an outer 0 gives 0, so
        // InvCondReg becomes 1 and targets keep their values.
        AddCommand("MIN", CondReg, outerCond, condition);
    } else {
        CondReg = condition;
    }
    AddCommand("SUB", InvCondReg, "1", CondReg);
    if (UseCmpSelect) {
        SelectReg = AllocTemp();
        // Subtracting from a half puts the conditions on either side of zero, since CMP and KIL
        // test the sign.
        AddCommand("SUB", SelectReg, "{0.5,0.5,0.5,0.5}", CondReg);
    }
    CompileStatement(statement->Body[0]);
    if (UseCmpSelect) SelectReg = Negate(SelectReg);
    if (statement->Body.size() > 1) {
        if (nested) {
            // The else branch runs where the enclosing condition holds and this one does not.
            CurrentStatement = statement;
            // CondReg still holds the "and" of both conditions. Outer 1 gives 1 - 1 = 0 or 1 - 0 =
            // 1, and outer 0 gives 0 - 0 = 0. Inverting it instead would give 1 in the last case
            // and run the else branch inside a false outer condition.
            AddCommand("SUB", CondReg, outerCond, CondReg);
            AddCommand("SUB", InvCondReg, "1", CondReg);
            if (UseCmpSelect) {
                // The minus added for the else branch is dropped, as a destination needs the bare
                // register name.
                SelectReg = OperandBase(SelectReg);
                AddCommand("SUB", SelectReg, "{0.5,0.5,0.5,0.5}", CondReg);
            }
        } else {
            // Without an outer condition the inverse already computed is the else condition, so no
            // instruction is needed.
            std::swap(CondReg, InvCondReg);
        }
        CompileStatement(statement->Body[1]);
    }
    if (UseCmpSelect) {
        SelectReg = Negate(SelectReg);
        ReleaseTemp(SelectReg);
    }
    // Released before the outer names return, or the enclosing if's registers would go on the free
    // list while still in use. Both are released, so an earlier swap makes no difference.
    ReleaseTemp(CondReg);
    ReleaseTemp(InvCondReg);
    CondReg = outerCond;
    InvCondReg = outerInv;
    SelectReg = outerSelect;
}

// Unrolls the loop by giving the counter a constant Value and compiling a fresh copy of the body
// for each number.
void TPascalShader::CompileFor(TStatement* statement) {
    TExpression* counter = statement->Target;
    Resolve(counter);
    TSymbolInfo* symbol = counter->Symbol;
    if (!symbol || symbol->ValueType != vtInteger)
        Fail(statement->Token, "Integer variable expected");
    if ((symbol->SymbolKind != skVariable && symbol->SymbolKind != skOutput) || symbol->ReadOnly)
        Fail(statement->Token, "Left side cannot be assigned to");
    // Both bounds are evaluated once, before the counter receives its Value, and must be integer
    // constants.
    int64_t first = EvalIntConst(statement->Value);
    int64_t last = EvalIntConst(statement->Limit);
    TExpression* value = NewIntegerNode(statement->Token, "");
    symbol->Value = value;
    // Keeps the body, and an inner loop over the same counter, from assigning it.
    symbol->ReadOnly = true;
    const int64_t step = statement->Downto ? -1 : 1;
    // "3 downto 1" makes the passes 3, 2, 1, while "3 to 1" makes none. Each pass compiles at
    // least one statement, so MaxCompiledStatements also ends very long ranges.
    for (int64_t i = first; statement->Downto ? i >= last : i <= last; i += step) {
        // All passes share this node, so each copy must be compiled before its text changes again.
        value->Token.Text = std::to_string(i);
        CompileStatement(CopyStatement(statement->Body[0]));
    }
    symbol->ReadOnly = false;
}
