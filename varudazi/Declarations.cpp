// Declarations: the program heading and uses clause, the var, const, param and varying
// sections, procedures and functions with their parameters and locals, and the OUTPUT/ATTRIB,
// PARAM and TEMP lines of the output. The symbol table itself is in SymbolTable.cpp.
#include "Numbers.h"
#include "PascalShader.h"

namespace {

// Arrays beyond this count exceed every OpenGL implementation's parameter limits.
constexpr int32_t MaxArrayLength = 4096;

// Names a program may not declare, whatever their letter case: instruction names and keywords of
// the output language, and the names of built-in functions. Declared names are copied into the
// output lines, where a variable called MOV or TEMP would be read as something else.
const char* const Reserved[] = {"ABS",
                                "ABS_SAT",
                                "ADD",
                                "ADD_SAT",
                                "ALIAS",
                                "ATTRIB",
                                "CMP",
                                "CMP_SAT",
                                "COS",
                                "COS_SAT",
                                "DP3",
                                "DP3_SAT",
                                "DP4",
                                "DP4_SAT",
                                "DPH",
                                "DPH_SAT",
                                "DST",
                                "DST_SAT",
                                "END",
                                "EX2",
                                "EX2_SAT",
                                "FLR",
                                "FLR_SAT",
                                "FRC",
                                "FRC_SAT",
                                "KIL",
                                "LG2",
                                "LG2_SAT",
                                "LIT",
                                "LIT_SAT",
                                "LRP",
                                "LRP_SAT",
                                "MAD",
                                "MAD_SAT",
                                "MAX",
                                "MAX_SAT",
                                "MIN",
                                "MIN_SAT",
                                "MOV",
                                "MOV_SAT",
                                "MUL",
                                "MUL_SAT",
                                "OPTION",
                                "OUTPUT",
                                "PARAM",
                                "POW",
                                "POW_SAT",
                                "RCP",
                                "RCP_SAT",
                                "RSQ",
                                "RSQ_SAT",
                                "SIN",
                                "SIN_SAT",
                                "SCS",
                                "SCS_SAT",
                                "SGE",
                                "SGE_SAT",
                                "SLT",
                                "SLT_SAT",
                                "SUB",
                                "SUB_SAT",
                                "SWZ",
                                "SWZ_SAT",
                                "TEMP",
                                "TEX",
                                "TEX_SAT",
                                "TXB",
                                "TXB_SAT",
                                "TXP",
                                "TXP_SAT",
                                "XPD",
                                "XPD_SAT",
                                "fragment",
                                "program",
                                "result",
                                "state",
                                "texture",
                                "ADDRESS",
                                "ARL",
                                "EXP",
                                "LOG",
                                "vertex",
                                "cross",
                                "dot",
                                "dot3",
                                "dot4",
                                "doth",
                                "floor",
                                "frac",
                                "exp2",
                                "log2",
                                "power",
                                "normalize",
                                "length",
                                "sqrlength",
                                "invlength",
                                "dist",
                                "sqr",
                                "sqrt",
                                "matrixmult3",
                                "matrixmult4",
                                "vector",
                                "sat",
                                "clamp",
                                "lightatten",
                                "msb",
                                "reflect",
                                "cos",
                                "sin",
                                "texture1d",
                                "texture2d",
                                "texture3d",
                                "texturecubemap",
                                "texturerect",
                                "normalmap",
                                "texture1dproj",
                                "texture2dproj",
                                "texture3dproj",
                                "texturecubemapproj",
                                "texturerectproj",
                                "lerp"};

} // namespace

// Fills both the list, which keeps the spelling above, and the lower-case index that IsReserved
// searches. It has to run before any declaration is parsed, since until then no name counts as
// reserved.
void TPascalShader::FillReservedWords() {
    for (const char* word : Reserved) {
        ReservedWords.push_back(word);
        ReservedIndex.emplace(LowerCase(word), true);
    }
}

bool TPascalShader::IsReserved(const std::string& name) const {
    return ReservedIndex.count(LowerCase(name)) != 0;
}

// ---- Parsing --------------------------------------------------------------------------------

// program = [ "program" ident ";" "uses" ident { "," ident } ";" ]
//           { routine | varSection | constSection | varyingSection | paramSection }
//           compound .
void TPascalShader::ParseProgram() {
    TScanner& s = *Scanner;
    // Without a header the source starts directly with its declarations or the main block.
    if (ParseHeader) {
        s.Expect(tkProgram);
        s.Expect(tkIdentifier);
        s.Expect(tkSemicolon);
        s.Expect(tkUses);
        for (;;) {
            s.CheckToken({tkIdentifier});
            // The unit is handed over while its name is still the current token, because Expect
            // moves on.
            UseUnit(s.Text());
            s.Expect(tkIdentifier);
            s.CheckToken({tkSemicolon, tkComma});
            // Leaves the loop with the semicolon still current; the NextToken after the loop
            // consumes it.
            if (s.Kind() == tkSemicolon) break;
            s.Expect(tkComma);
        }
        s.NextToken();
    }
    // Sections may come in any order and repeat. Each section parser stops at the first token it
    // can't use, and this loop then decides whether that token starts another section, starts the
    // main block or is an error.
    while (s.Kind() != tkBegin) {
        s.CheckToken({tkProcedure, tkFunction, tkBegin, tkVar, tkConst, tkVarying, tkParam});
        switch (s.Kind()) {
        case tkProcedure:
        case tkFunction:
            ParseRoutine();
            break;
        case tkVar:
            ParseVarSection(nullptr);
            break;
        case tkConst:
            ParseConstSection(nullptr);
            break;
        case tkVarying:
            ParseVaryingSection();
            break;
        case tkParam:
            ParseParamSection();
            break;
        default:
            break;
        }
    }
    MainBlock = ParseCompound();
}

// varSection = "var" { varDecl } .
void TPascalShader::ParseVarSection(TFunctionInfo* routine) {
    // A null routine means global variables. The token check runs once, right after the keyword,
    // and lets the section be empty; after the declarations, the caller checks what follows.
    Scanner->Expect(tkVar);
    if (routine)
        Scanner->CheckToken(
            {tkIdentifier, tkProcedure, tkFunction, tkBegin, tkVar, tkConst, tkVarying, tkParam});
    else
        Scanner->CheckToken({tkIdentifier, tkBegin, tkVar, tkConst, tkVarying, tkParam});
    while (Scanner->Kind() == tkIdentifier)
        ParseVarDecl(routine);
}

// constSection = "const" { constDecl } .
void TPascalShader::ParseConstSection(TFunctionInfo* routine) {
    // Works like ParseVarSection: a null routine declares global constants, and one given a
    // routine prefixes their names with its name.
    Scanner->Expect(tkConst);
    if (routine)
        Scanner->CheckToken(
            {tkIdentifier, tkProcedure, tkFunction, tkBegin, tkVar, tkConst, tkVarying, tkParam});
    else
        Scanner->CheckToken({tkIdentifier, tkBegin, tkVar, tkConst, tkVarying, tkParam});
    while (Scanner->Kind() == tkIdentifier)
        ParseConstDecl(routine);
}

// paramSection = "param" { paramDecl } .
void TPascalShader::ParseParamSection() {
    Scanner->Expect(tkParam);
    Scanner->CheckToken(
        {tkIdentifier, tkProcedure, tkFunction, tkBegin, tkVar, tkConst, tkVarying, tkParam});
    while (Scanner->Kind() == tkIdentifier)
        ParseParamDecl();
}

// varyingSection = "varying" { varyingDecl } .
void TPascalShader::ParseVaryingSection() {
    // Tested before the keyword is consumed, so the error points at the varying keyword itself.
    if (!AllowVarying) Fail(Scanner->GetTokenInfo(), "Varying not allowed");
    Scanner->Expect(tkVarying);
    Scanner->CheckToken(
        {tkIdentifier, tkProcedure, tkFunction, tkBegin, tkVar, tkConst, tkVarying, tkParam});
    while (Scanner->Kind() == tkIdentifier)
        ParseVaryingDecl();
}

// Compares the name as written in the source. ParseNames makes a second check on the prefixed
// name, because a local can be new as written and still collide once prefixed.
void TPascalShader::CheckNewName(const TTokenInfo& token) {
    if (FindSymbol(token.Text) || FindFunction(token.Text) || IsReserved(token.Text))
        Fail(token, "Identifier redeclared: " + Quoted(token.Text));
}

// Reads "ident { "," ident } ":" and makes one symbol per name (prefixed inside a routine).
static std::vector<TSymbolInfo*> ParseNames(TPascalShader& shader, TFunctionInfo* routine,
                                            TSymbolKind kind) {
    // The symbols are created before their type is known, as the type follows the colon. The
    // caller must set it on each one. On return the colon is consumed and the current token is the
    // start of the type.
    TScanner& s = *shader.Scanner;
    std::vector<TSymbolInfo*> symbols;
    for (;;) {
        s.CheckToken({tkIdentifier});
        TTokenInfo token = s.GetTokenInfo();
        shader.CheckNewName(token);
        // A local N of routine Light becomes Light_N, which keeps the locals of different routines
        // apart in the one symbol table and in the output.
        std::string name = routine ? routine->Name + "_" + token.Text : token.Text;
        // Catches a repeated local, and also a global that already happens to be called Light_N.
        if (routine && shader.FindSymbolByName(name))
            Fail(token, "Identifier redeclared: " + Quoted(token.Text));
        symbols.push_back(shader.NewSymbol(token, name, kind));
        s.NextToken();
        s.CheckToken({tkComma, tkColon});
        if (s.Kind() == tkColon) break;
        s.NextToken();
    }
    s.NextToken();
    return symbols;
}

// varDecl = ident { "," ident } ":" typeName ";" .
void TPascalShader::ParseVarDecl(TFunctionInfo* routine) {
    // All names of one declaration share the type that follows, so it is read once and then
    // applied to each symbol.
    std::vector<TSymbolInfo*> symbols = ParseNames(*this, routine, skVariable);
    std::string typeName = ReadIdent();
    for (TSymbolInfo* symbol : symbols)
        SetSymbolType(symbol, typeName);
    Scanner->Expect(tkSemicolon);
}

std::string TPascalShader::ReadIdent() {
    // The text is copied first because Expect moves the scanner to the next token.
    std::string text = Scanner->Text();
    Scanner->Expect(tkIdentifier);
    return text;
}

// The only place that turns a type name into a value type, ignoring letter case. A new type has to
// be added here to be usable in any declaration.
void TPascalShader::SetSymbolType(TSymbolInfo* symbol, const std::string& typeName) {
    if (SameText(typeName, "single"))
        symbol->ValueType = vtSingle;
    else if (SameText(typeName, "vec4"))
        symbol->ValueType = vtVec4;
    else if (SameText(typeName, "integer"))
        symbol->ValueType = vtInteger;
    else
        Fail(Scanner->GetTokenInfo(), "Undefined type: " + Quoted(typeName));
}

// Accepts a number, or a call to vector with exactly four plain numbers. Callers fold the
// expression first, so an initializer passes if folding reduces it to one of these forms.
// vector(1, 0, 0, x) is refused when x is still a name.
static bool IsConstantValue(const TExpression* value) {
    if (value->IsNumber()) return true;
    if (value->Kind() != tkIdentifier || !SameText(value->Name, "vector") ||
        value->Args.size() != 4)
        return false;
    for (const TExpression* arg : value->Args)
        if (!arg->IsNumber()) return false;
    return true;
}

// "array" "[" 0 ".." hi "]" "of": returns hi after checking the lower bound.
int32_t TPascalShader::ReadArrayBound() {
    // Returns the inclusive upper bound, not the length: array[0..3] of gives 3 for four elements.
    // The scanner is left on the element type name. The size limit is not applied here, so callers
    // must run CheckArraySize before they loop up to the bound.
    TScanner& s = *Scanner;
    s.Expect(tkArray);
    s.Expect(tkOpenBracket);
    s.CheckToken({tkInteger});
    int32_t low = 0;
    if (!ParseInteger(s.Text(), low) || low != 0)
        Fail(s.GetTokenInfo(), "0 expected but " + Quoted(s.Text()) + " found");
    s.NextToken();
    s.Expect(tkDotDot);
    s.CheckToken({tkInteger});
    int32_t high = 0;
    if (!ParseInteger(s.Text(), high))
        Fail(s.GetTokenInfo(), "Integer constant out of range: " + Quoted(s.Text()));
    s.NextToken();
    s.Expect(tkCloseBracket);
    s.Expect(tkOf);
    return high;
}

static void CheckArraySize(TScanner& s, int32_t high) {
    // The bound is inclusive, so 4095 is the highest accepted and gives exactly 4096 elements.
    // Passing this test also guarantees that high + 1 can't overflow and that there is at least
    // one element.
    if (high < 0 || high >= MaxArrayLength) Fail(s.GetTokenInfo(), "Invalid array size");
}

// constDecl = ident { "," ident } ":" ( typeName "=" expression
//             | "array" "[" 0 ".." integer "]" "of" typeName "=" "(" expression
//               { "," expression } ")" ) ";" .
void TPascalShader::ParseConstDecl(TFunctionInfo* routine) {
    // The names become parameters that carry a Value. That is how WriteParams tells constants,
    // written with their numbers, from params, which refer to program.local.
    TScanner& s = *Scanner;
    std::vector<TSymbolInfo*> symbols = ParseNames(*this, routine, skParameter);
    s.CheckToken({tkIdentifier, tkArray});
    if (s.Kind() == tkIdentifier) {
        std::string typeName = ReadIdent();
        s.Expect(tkEqual);
        TExpression* value = Fold(ParseExpression());
        if (!IsConstantValue(value)) Fail(s.GetTokenInfo(), "Constant expression expected");
        // Every name in the declaration points to the same expression node, so changing the value
        // of one in place would change the others too.
        for (TSymbolInfo* symbol : symbols) {
            symbol->Value = value;
            SetSymbolType(symbol, typeName);
        }
        // All symbols have the same type and value, so checking the first covers them all.
        if (symbols.front()->ValueType == vtInteger && !IsIntegerExpr(value))
            Fail(value->Token, "Incompatible types");
        s.Expect(tkSemicolon);
        return;
    }
    int32_t high = ReadArrayBound();
    std::string typeName = ReadIdent();
    // A throwaway symbol that is never put in the table. It checks the type name and holds the
    // resulting type, which is needed for the integer test on each value before any element symbol
    // exists.
    TSymbolInfo probe;
    SetSymbolType(&probe, typeName);
    s.Expect(tkEqual);
    s.Expect(tkOpenParen);
    // Must come before the loop, which would otherwise try to read as many values as an oversized
    // bound asks for.
    CheckArraySize(s, high);
    std::vector<TExpression*> values;
    // The number of values has to match the bound exactly. With high = 2 this reads three values
    // and two commas; a fourth value makes the closing parenthesis check fail, and a missing one
    // fails on the comma.
    for (int32_t i = 0; i <= high; ++i) {
        TExpression* value = Fold(ParseExpression());
        if (!IsConstantValue(value)) Fail(s.GetTokenInfo(), "Constant expression expected");
        if (probe.ValueType == vtInteger && !IsIntegerExpr(value))
            Fail(value->Token, "Incompatible types");
        values.push_back(value);
        if (i < high) s.Expect(tkComma);
    }
    s.Expect(tkCloseParen);
    for (TSymbolInfo* array : symbols) {
        // The declared name's symbol becomes element 0.
        std::string name = array->Name;
        TSymbolInfo* first = array;
        // Each element is a symbol of its own, so Weights: array[0..2] yields Weights[0],
        // Weights[1] and Weights[2]. The later ones are created under the bare name and renamed,
        // which is why each is indexed again at the end of the loop body.
        for (int32_t i = 0; i <= high; ++i) {
            TSymbolInfo* element = i == 0 ? first : NewSymbol(first->Token, name, skParameter);
            element->Name = name + "[" + std::to_string(i) + "]";
            element->ArrayName = name;
            element->ValueType = probe.ValueType;
            if (i == 0) element->Elements = values; // the PARAM line is written from element 0
            element->Value = values[i];
            // The length marks the role of a symbol: 0 is a plain value, a positive number is
            // element 0 of an array of that size, and -1 is any later element. WriteParams relies
            // on this to write one line per array.
            element->ArrayLength = i == 0 ? high + 1 : -1;
            // Later elements point back to element 0, so that MarkUsedSymbols can mark the array
            // as used when only one of them is mentioned. Element 0 has null here, which ends that
            // walk.
            element->FirstElement = i == 0 ? nullptr : first;
            IndexSymbol(element);
        }
        UnindexArrayName(first);
    }
    s.Expect(tkSemicolon);
}

// paramDecl = ident { "," ident } ":" ( typeName | "array" "[" 0 ".." integer "]" "of" typeName )
//             ";" .
void TPascalShader::ParseParamDecl() {
    // Params have no Value and take their number from NextParamIndex, which runs on across all
    // param sections. Changing the order of declarations therefore changes the program.local
    // slots.
    TScanner& s = *Scanner;
    std::vector<TSymbolInfo*> symbols = ParseNames(*this, nullptr, skParameter);
    s.CheckToken({tkIdentifier, tkArray});
    if (s.Kind() == tkIdentifier) {
        std::string typeName = ReadIdent();
        for (TSymbolInfo* symbol : symbols) {
            SetSymbolType(symbol, typeName);
            // Each name takes one slot: after param a, b: vec4 as the first declaration, b's
            // number is one higher than a's.
            symbol->Index = NextParamIndex++;
        }
        s.Expect(tkSemicolon);
        return;
    }
    int32_t high = ReadArrayBound();
    std::string typeName = ReadIdent();
    TSymbolInfo probe;
    SetSymbolType(&probe, typeName);
    s.Expect(tkSemicolon);
    // Has to precede the loop below, which creates one symbol and uses up one slot per element.
    CheckArraySize(s, high);
    for (TSymbolInfo* array : symbols) {
        std::string name = array->Name;
        TSymbolInfo* first = array;
        for (int32_t i = 0; i <= high; ++i) {
            TSymbolInfo* element = i == 0 ? first : NewSymbol(first->Token, name, skParameter);
            element->Name = name + "[" + std::to_string(i) + "]";
            element->ArrayName = name;
            element->ValueType = probe.ValueType;
            // The elements of an array must get consecutive numbers, since WriteParams writes them
            // as one range. Finishing one name before starting the next ensures it: for a, b:
            // array[0..2] starting at 0, a gets 0 to 2 and b gets 3 to 5.
            element->Index = NextParamIndex++;
            element->ArrayLength = i == 0 ? high + 1 : -1;
            element->FirstElement = i == 0 ? nullptr : first;
            IndexSymbol(element);
        }
        UnindexArrayName(first);
    }
}

// varyingDecl = ident { "," ident } ":" typeName ";" .
void TPascalShader::ParseVaryingDecl() {
    // VaryingKind decides whether these are outputs or inputs of the program being compiled. The
    // IsVarying flag is what WriteVaryings selects by, and the slot numbers are assigned there,
    // not here.
    std::vector<TSymbolInfo*> symbols = ParseNames(*this, nullptr, VaryingKind);
    std::string typeName = ReadIdent();
    for (TSymbolInfo* symbol : symbols) {
        symbol->IsVarying = true;
        SetSymbolType(symbol, typeName);
    }
    Scanner->Expect(tkSemicolon);
}

// routine = ( "procedure" | "function" ) ident [ formalParams ] [ ":" typeName ] ";"
//           localDecls compound ";" .
void TPascalShader::ParseRoutine() {
    TScanner& s = *Scanner;
    Functions.push_back(std::make_unique<TFunctionInfo>());
    // The plain pointer stays valid when Functions grows, because the vector holds unique_ptrs and
    // the object itself doesn't move.
    TFunctionInfo* routine = Functions.back().get();
    s.CheckToken({tkProcedure, tkFunction});
    routine->IsProcedure = s.Kind() == tkProcedure;
    s.NextToken();
    s.CheckToken({tkIdentifier});
    TTokenInfo nameToken = s.GetTokenInfo();
    if (FindFunction(nameToken.Text) || FindSymbol(nameToken.Text) || IsReserved(nameToken.Text))
        Fail(nameToken, " Identfier redeclared: " + Quoted(nameToken.Text));
    routine->Name = nameToken.Text;
    // The routine is registered before its parameters, locals and body are parsed, so name checks
    // made while parsing them already take it into account.
    IndexFunction(routine);
    TSymbolInfo* result = nullptr;
    // A function returns its value through an ordinary variable, Shade_Result for a function
    // Shade. Creating it ahead of the parameters means that a parameter or local called Result is
    // reported as redeclared. Its type is filled in later, as it follows the parameter list.
    if (!routine->IsProcedure) result = NewSymbol(nameToken, routine->Name + "_Result", skVariable);
    s.Expect(tkIdentifier);
    s.CheckToken({tkSemicolon, tkOpenParen});
    if (s.Kind() == tkOpenParen) ParseFormalParams(routine);
    if (result) {
        s.Expect(tkColon);
        SetSymbolType(result, ReadIdent());
    }
    s.Expect(tkSemicolon);
    // The locals are declared before the body is parsed, so that the body can refer to them.
    ParseLocalDecls(routine);
    routine->Body = ParseCompound();
    s.Expect(tkSemicolon);
}

// localDecls = { varSection | constSection } .
void TPascalShader::ParseLocalDecls(TFunctionInfo* routine) {
    // Sections may repeat and mix. Nested routines, params and varyings are refused at this point.
    // It returns with begin still current, because ParseCompound expects to see it.
    for (;;) {
        Scanner->CheckToken({tkBegin, tkVar, tkConst});
        if (Scanner->Kind() == tkVar)
            ParseVarSection(routine);
        else if (Scanner->Kind() == tkConst)
            ParseConstSection(routine);
        else
            return;
    }
}

// formalParams = "(" [ group { ";" { ";" } group } ] ")" ;
// group = [ "var" | "const" | "out" ] ident { "," ident } ":" typeName .
void TPascalShader::ParseFormalParams(TFunctionInfo* routine) {
    // Accepts an empty list, and also extra semicolons between groups or before the closing
    // parenthesis. ParamNames and Params grow together, so the same position in both describes the
    // same parameter: the name as written and the prefixed symbol.
    TScanner& s = *Scanner;
    s.Expect(tkOpenParen);
    while (s.Kind() != tkCloseParen) {
        s.CheckToken({tkIdentifier, tkVar, tkConst, tkOut, tkCloseParen});
        // The modifier applies to the whole group up to the next semicolon. In (var a, b: vec4; c:
        // single) both a and b are by reference, and c has none of the three flags.
        bool byRef = s.Kind() == tkVar, readOnly = s.Kind() == tkConst, isOut = s.Kind() == tkOut;
        if (byRef || readOnly || isOut) s.NextToken();
        std::vector<TSymbolInfo*> group;
        for (;;) {
            s.CheckToken({tkIdentifier});
            TTokenInfo token = s.GetTokenInfo();
            std::string name = routine->Name + "_" + token.Text;
            // Only the prefixed name is checked here, since that is the one stored in the symbol
            // table.
            if (FindSymbolByName(name)) Fail(token, "Identifier redeclared: " + token.Text);
            TSymbolInfo* symbol = NewSymbol(token, name, skVariable);
            symbol->ByRef = byRef;
            symbol->ReadOnly = readOnly;
            symbol->IsOut = isOut;
            routine->ParamNames.push_back(token.Text);
            routine->Params.push_back(symbol);
            group.push_back(symbol);
            s.NextToken();
            s.CheckToken({tkComma, tkColon});
            if (s.Kind() == tkColon) break;
            s.NextToken();
        }
        s.NextToken();
        std::string typeName = ReadIdent();
        for (TSymbolInfo* symbol : group)
            SetSymbolType(symbol, typeName);
        s.CheckToken({tkSemicolon, tkCloseParen});
        while (s.Kind() == tkSemicolon)
            s.NextToken();
    }
    s.Expect(tkCloseParen);
}

// ---- Declaration lines ------------------------------------------------------------------------

void TPascalShader::WriteVaryings() {
    // Reads the Used flags, so MarkUsedSymbols has to run first on the final instruction list.
    int32_t number = 0;
    for (const auto& symbol : Symbols) {
        if (!symbol->IsVarying) continue;
        // Unused varyings are numbered too, though no line is written for them. If the first of
        // two is unused, the second still gets texcoord[1]. The slots thus depend only on the
        // declarations, and a vertex and a fragment program that declare the same varyings in the
        // same order agree on them.
        symbol->Index = number++;
        if (!symbol->Used) continue;
        if (VaryingKind == skOutput)
            EmitLine("OUTPUT " + symbol->Name + "=result.texcoord[" +
                     std::to_string(symbol->Index) + "];");
        else
            EmitLine("ATTRIB " + symbol->Name + "=fragment.texcoord[" +
                     std::to_string(symbol->Index) + "];");
    }
}

// Leaves out built-ins and symbols the instructions don't mention. The slot numbers were fixed
// while parsing, so leaving one out doesn't shift the others. Later array elements have length -1
// and match neither branch, as the line for element 0 declares the whole array.
void TPascalShader::WriteParams() {
    for (const auto& symbol : Symbols) {
        if (symbol->SymbolKind != skParameter || symbol->IsBuiltin || !symbol->Used) continue;
        if (symbol->ArrayLength == 0) {
            if (symbol->Value)
                EmitLine("PARAM " + symbol->Name + "=" + ConstantText(symbol->Value) + ";");
            else
                EmitLine("PARAM " + symbol->Name + "=program.local[" +
                         std::to_string(symbol->Index) + "];");
        } else if (symbol->ArrayLength > 0) {
            std::string count = std::to_string(symbol->ArrayLength);
            // Element 0 holds the values of all elements, and they are written even if only one
            // element is used, so that the declared length and the number of values agree.
            if (symbol->Value) {
                std::string line = "PARAM " + symbol->ArrayName + "[" + count + "]={";
                for (size_t i = 0; i < symbol->Elements.size(); ++i)
                    line += (i ? "," : "") + ConstantText(symbol->Elements[i]);
                EmitLine(line + "};");
            } else {
                // The range is inclusive at both ends: element 0 at slot 3 with a length of 4
                // gives program.local[3..6].
                EmitLine("PARAM " + symbol->ArrayName + "[" + count + "]={program.local[" +
                         std::to_string(symbol->Index) + ".." +
                         std::to_string(symbol->Index + symbol->ArrayLength - 1) + "]};");
            }
        }
    }
}

// Parameters and results of routines are variables too, so they get their TEMP lines here along
// with the declared ones. Variables whose instructions were all optimized away get none.
void TPascalShader::WriteTemps() {
    for (const auto& symbol : Symbols)
        if (symbol->SymbolKind == skVariable && symbol->Used && !symbol->IsBuiltin)
            EmitLine("TEMP " + symbol->Name + ";");
}

// Works from the instructions and not from the source text. All flags are cleared first, so it can
// be run again after instructions have been deleted and won't keep declarations for them.
void MarkUsedSymbols(TProgram& shader) {
    for (const auto& symbol : shader.Symbols)
        symbol->Used = false;
    for (const TARBCommand& command : shader.Commands) {
        // An empty opcode marks a deleted instruction; its operands may still hold text and must
        // not count as uses.
        if (command.Opcode.empty()) continue;
        for (const std::string* operand :
             {&command.Dest, &command.Src1, &command.Src2, &command.Src3}) {
            if (operand->empty() || IsConstantOperand(*operand)) continue;
            // Marks the symbol and then its element 0, if it has one. Using only the third element
            // of an array sets Used on that element and on element 0, which is the one WriteParams
            // looks at. Names without a symbol are passed over.
            for (TSymbolInfo* symbol = shader.FindSymbolByName(OperandBase(*operand)); symbol;
                 symbol = symbol->FirstElement)
                symbol->Used = true;
        }
    }
}
