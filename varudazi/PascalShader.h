// TPascalShader: one compilation of a varudazi program into ARB program text. A compiler
// object exists only for a program that compiled: the targets' Create functions construct it
// and compile at once, raising ESyntaxError with the first error. What the usage checks, the
// optimizer and register sharing work on (symbols, instructions, messages, directives) is its
// TProgram base; the rest is the front end's state.
// The methods are implemented phase by phase: Declarations.cpp, SymbolTable.cpp,
// Expressions.cpp, Folding.cpp, CodeGeneration.cpp, Statements.cpp, BuiltIns.cpp, Bindings.cpp;
// this file's driver is PascalShader.cpp.
#pragma once

#include "Expressions.h"
#include "InstructionList.h"
#include "Program.h"
#include "Scanner.h"
#include "Statements.h"
#include "Symbols.h"
#include "TargetWriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// One entry of CompileShader's parameter list: a parameter or constant name and its index.
struct TParamEntry {
    std::string Name;
    int32_t Index = 0;
};
using TParamList = std::vector<TParamEntry>;

class TPascalShader : public TProgram {
  public:
    ~TPascalShader() override;
    TPascalShader(const TPascalShader&) = delete;
    TPascalShader& operator=(const TPascalShader&) = delete;

    // ---- State -------------------------------------------------------------------------
    std::vector<std::unique_ptr<TExpression>> ExprNodes; // every expression node made
    std::vector<std::unique_ptr<TStatement>> StmtNodes;  // every statement node made
    std::vector<std::unique_ptr<TFunctionInfo>> Functions;
    TStack ExprStack;
    std::unique_ptr<TScanner> Scanner;
    TStatement* MainBlock = nullptr;
    std::vector<TSymbolInfo*> FreeTemps;
    int32_t NextParamIndex = 0;
    std::vector<std::string> MatrixNames;
    std::vector<std::string> WithPrefixes;
    int32_t ScopeBase = 0;
    std::string Output;
    std::vector<std::string> ReservedWords;
    std::string CondReg, InvCondReg, SelectReg;
    std::string ScopePrefix;
    std::string SourceText;
    bool ParseHeader = true;
    TStatement* CurrentStatement = nullptr;
    bool AllowDiscard = false;
    bool AllowVarying = true;
    bool AllowSat = false;
    bool UseCmpSelect = false;
    TSymbolKind VaryingKind = skOutput;
    std::string Header;
    int32_t ParseDepth = 0;         // nesting of expressions and statements being parsed
    int64_t CompiledStatements = 0; // statements compiled, unrolled copies included
    size_t ParsedStatements = 0;    // statements and expression nodes made while parsing
    size_t ParsedNodes = 0;
    int32_t FoldNesting = 0;                            // Fold calls in progress
    std::unordered_set<const TExpression*> FoldedNodes; // results of the Fold in progress
    int32_t StatementNesting = 0;                       // CompileStatement calls in progress
    int32_t CompileNesting = 0;                         // CompileExpression calls in progress
    std::unordered_map<const TExpression*, std::string> Precompiled; // see PrecompileChain
    TTargetWriter* Writer = nullptr; // writes the output text; none: the arb target

    // ---- Driver (PascalShader.cpp) --------------------------------------------------------
    void AddCommand(const std::string& opcode, const std::string& dest, const std::string& src1,
                    const std::string& src2 = {}, const std::string& src3 = {});
    // Line of the last token read (the end of the program once parsing is done).
    int32_t CurrentLine() const override;
    // Counts a statement or an expression node made while parsing; "Program too long" as soon
    // as there are more than any program within the instruction limit could need.
    void CountParsed(bool statement);

    // ---- Symbol table (SymbolTable.cpp) -----------------------------------------------------
    // Lookup through the with-prefixes and the routine scope, as code generation sees names.
    TSymbolInfo* FindSymbol(const std::string& name) const;
    TFunctionInfo* FindFunction(const std::string& name) const;
    // Enters a routine whose name has just been set into the index FindFunction searches.
    void IndexFunction(TFunctionInfo* routine);
    std::string ResolveMatrixName(const std::string& name) const;
    bool IsRecordPrefix(const std::string& name) const;
    std::string ResolveWithPrefix(const std::string& name) const;
    std::string AllocTemp();
    // Hands a temporary back for reuse; other operands are ignored. Releasing one that is
    // already free is a fault of the compiler and raises std::logic_error.
    void ReleaseTemp(const std::string& operand);
    // Removes a symbol from the table (the vertex target's result.position).
    void RemoveSymbol(const std::string& name);

  protected:
    TPascalShader();
    // Compiles the source: called by the targets' Create right after construction.
    void Compile(const std::string& source, const std::vector<std::string>* defines,
                 bool parseHeader, TTargetWriter* writer = nullptr);

    // ---- Virtual operations ------------------------------------------------------------
    virtual void RegisterBindings();
    // Target built-ins: returns the result operand, or empty when the name is not one.
    virtual std::string TargetIntrinsic(TExpression* call, const std::string& dest);
    virtual bool ApplyDirective(const std::string& text);
    virtual void WriteOptions();
    virtual void UseUnit(const std::string& name);
    friend class TTargetWriter; // writers write the target's option lines

  public:
    // ---- Driver ----------------------------------------------------------------------------
    void HandleDirective(const std::string& text, int32_t line);
    void Generate();
    void EmitLine(const std::string& line);
    void WriteCommands();

    // ---- Declarations (Declarations.cpp) ---------------------------------------------------
    void FillReservedWords();
    bool IsReserved(const std::string& name) const;
    void ParseProgram();
    void ParseVarSection(TFunctionInfo* routine);
    void ParseConstSection(TFunctionInfo* routine);
    void ParseParamSection();
    void ParseVaryingSection();
    void ParseRoutine();
    void ParseLocalDecls(TFunctionInfo* routine);
    void ParseFormalParams(TFunctionInfo* routine);
    void ParseVarDecl(TFunctionInfo* routine);
    void ParseConstDecl(TFunctionInfo* routine);
    void ParseParamDecl();
    void ParseVaryingDecl();
    std::string ReadIdent();
    void SetSymbolType(TSymbolInfo* symbol, const std::string& typeName);
    TSymbolInfo* NewSymbol(const TTokenInfo& token, const std::string& name, TSymbolKind kind);
    void CheckNewName(const TTokenInfo& token);
    int32_t ReadArrayBound();
    void WriteVaryings();
    void WriteParams();
    void WriteTemps();

    // ---- Expressions (parsing: Expressions.cpp; constants and folding: Folding.cpp; code
    // generation and routine expansion: CodeGeneration.cpp) ----------------------------------
    TExpression* NewExpression(const TTokenInfo& token);
    TExpression* NewNumber(const TTokenInfo& where, double value);
    TExpression* NewIntegerNode(const TTokenInfo& where, const std::string& text);
    TExpression* NewFloat(const TTokenInfo& where, const std::string& text);
    TExpression* NewCall(const TTokenInfo& where, const std::string& name,
                         std::vector<TExpression*> args);
    TExpression* ParseExpression();
    TExpression* ParseName();
    void Reduce(TExpression* op, size_t base);
    void Resolve(TExpression* node);
    std::string RebuildName(TExpression* node);
    int32_t EvalIntConst(TExpression* node);
    bool IsIntegerExpr(TExpression* node);
    TExpression* Fold(TExpression* node);
    TExpression* FoldNode(TExpression* node);
    // The steps of FoldNode in their order, one per operator; each returns the node it leaves
    // (FoldDivision none when no rule applies). where is the token of the node being folded.
    TExpression* FoldConstantName(TExpression* node, const TTokenInfo& where);
    TExpression* FoldArithmetic(TExpression* node, const TTokenInfo& where);
    TExpression* FoldIntegerOperator(TExpression* node, const TTokenInfo& where);
    TExpression* FoldMultiplyAdd(TExpression* node, const TTokenInfo& where);
    TExpression* FoldProduct(TExpression* node, const TTokenInfo& where);
    TExpression* FoldNegation(TExpression* node, const TTokenInfo& where);
    TExpression* FoldDivision(TExpression* node, const TTokenInfo& where);
    TExpression* FoldCall(TExpression* node, const TTokenInfo& where);
    TExpression* CopyExpression(TExpression* node);
    std::string CompileExpression(TExpression* node, const std::string& dest = {});
    std::string CompilePrefix(TExpression* node, const std::string& dest);
    std::string CompileInfix(TExpression* node, const std::string& dest);
    TExpression* ChainOperand(TExpression* node);
    bool HasLeadingArguments(TExpression* link);
    void PrecompileChain(TExpression* node);
    std::string ConstantText(TExpression* node) const;
    // A number node's text as written into the output (hexadecimal literals in decimal).
    static std::string NumberText(const TExpression* node);
    // The same, clamped to 0..1 when the number (or, with saturate, its vector) is clamped.
    static std::string ClampedNumberText(const TExpression* node, bool saturate);
    bool SameTree(const TExpression* a, const TExpression* b) const;
    TSymbolInfo* QuietSymbol(TExpression* node);
    static std::string SatSuffix(const TExpression* node);
    std::string ExpandRoutine(TFunctionInfo* routine, TExpression* call, const std::string& dest,
                              bool statement);
    // Whether compiling the tree or statement expands the routine, directly or through the
    // routines it calls.
    bool CallsRoutine(TExpression* node, TFunctionInfo* routine,
                      std::vector<TFunctionInfo*>* seen = nullptr);
    bool CallsRoutine(TStatement* statement, TFunctionInfo* routine,
                      std::vector<TFunctionInfo*>* seen = nullptr);
    // The operand, or a copy of it when it is a routine's result and one of the later operands
    // expands that routine.
    std::string KeepOperand(const std::string& operand, const std::vector<TExpression*>& later);

    // ---- Statements (Statements.cpp) -------------------------------------------------------
    TStatement* NewStatement(const TTokenInfo& token);
    TStatement* ParseStatement();
    TStatement* ParseCompound();
    TStatement* ParseSimpleStatement();
    TStatement* ParseWith();
    TStatement* ParseDiscard();
    TStatement* ParseIf();
    TStatement* ParseFor();
    void CompileStatement(TStatement* statement);
    TStatement* CopyStatement(TStatement* statement);
    void CompileAssignment(TStatement* statement);
    void CompileIf(TStatement* statement);
    void CompileFor(TStatement* statement);

    // ---- Built-ins (BuiltIns.cpp) ----------------------------------------------------------
    // A call in an expression or in statement position; returns its operand (" " for a
    // routine call without value).
    std::string CompileCall(TExpression* call, const std::string& dest, bool statement);
    std::string CompileBuiltIn(TExpression* call, const std::string& dest);

    // ---- Bindings (Bindings.cpp) -----------------------------------------------------------
    void RegisterMatrixBindings();
    void RegisterBaseBindings();
    TSymbolInfo* AddBinding(const std::string& name, TSymbolKind kind,
                            const std::string& alias = {});
    void ApplyBindingAliases();

  private:
    std::unordered_map<std::string, bool> ReservedIndex;
    std::unordered_map<std::string, std::string> MatrixIndex; // lower-case name -> name
    // Lower-case name -> routine.
    std::unordered_map<std::string, TFunctionInfo*> FunctionIndex;
    int32_t TempSearchStart = 0;

  public:
    bool IsMatrixName(const std::string& name) const;
};

// The largest source text the compiler accepts, far above any real shader; a larger one is
// refused before it is scanned.
constexpr size_t MaxSourceSize = size_t(16) << 20;

// Compiles source text: chooses the program kind from the uses clause, compiles, and hands back
// the output text of the target, the parameter list, the messages and (for the GLSL targets)
// the uniforms and attributes. Output is left untouched when no program kind is named ("Invalid
// unit") or the text is too large, and is empty after any other error. Raises ESyntaxError.
void CompileShader(const std::string& source, TParamList* params, TMessageList* messages,
                   const std::vector<std::string>* defines, std::string& output,
                   TShaderTarget target = TShaderTarget::Arb, TInterfaceList* interface = nullptr);
