// The scanner of varudazi source text: turns characters into tokens, skips blanks and comments,
// interprets the conditional-compilation directives ($define, $undefine, $ifdef, $else, $endif)
// and hands every other directive to its owner. The parser works only on the current token and
// the two checks CheckToken and Expect, whose error lists the token kinds that were acceptable.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

// The compiler's one exception: every compile error, carrying only its message.
class ESyntaxError : public std::runtime_error {
  public:
    explicit ESyntaxError(const std::string& message) : std::runtime_error(message) {}
};

enum TTokenKind : uint8_t {
    tkIdentifier = 0,
    tkInteger,
    tkFloat,
    tkString,
    tkEndOfFile,
    tkError,
    tkProgram = 6,
    tkUnit,
    tkInterface,
    tkImplementation,
    tkUses,
    tkWith,
    tkDo,
    tkTo,
    tkDownto,
    tkDiscard,
    tkProcedure,
    tkFunction,
    tkForward,
    tkBegin,
    tkEnd,
    tkAsm,
    tkIf,
    tkThen,
    tkElse,
    tkVar,
    tkConst,
    tkOut,
    tkVarying,
    tkParam,
    tkType,
    tkFor,
    tkArray,
    tkOf,
    tkRecord,
    tkDiv,
    tkMod,
    tkShr,
    tkShl,
    tkAnd,
    tkOr,
    tkXor,
    tkNot,
    tkAssign = 43,
    tkPlus,
    tkMinus,
    tkStar,
    tkSlash,
    tkEqual,
    tkLessEqual,
    tkLess,
    tkGreaterEqual,
    tkGreater,
    tkNotEqual,
    tkAt,
    tkCaret,
    tkSemicolon,
    tkComma,
    tkOpenParen,
    tkCloseParen,
    tkDot,
    tkColon,
    tkOpenBracket,
    tkCloseBracket,
    tkDotDot,
    tkOpenBrace,
    tkCloseBrace,
    tkDirective,
    tkTypecast = 68,
    tkErrorName = 69,
    tkKindCount = 70
};

// Display name of a kind, as used in "expected" messages.
const char* TokenKindName(TTokenKind kind);

struct TTokenInfo {
    TTokenKind Kind = tkError;
    int32_t Position = 0;
    int32_t Line = 0;
    std::string Text;
};

// "[Error] Line " + the token's line + ":".
std::string ErrorPrefix(const TTokenInfo& token);
// The one exit for a compile error: raises ESyntaxError with ErrorPrefix(token) + text.
[[noreturn]] void Fail(const TTokenInfo& token, const std::string& text);

class TScanner {
  public:
    // Receives the trimmed directive text and the line it was read on.
    using TDirectiveHandler = std::function<void(const std::string&, int32_t)>;

    // Reads the first token at once, so a directive at the very start already reaches onDirective.
    TScanner(const std::string& source, const std::vector<std::string>* defines,
             TDirectiveHandler onDirective = nullptr);

    const std::string& NextToken();
    void CheckToken(std::initializer_list<TTokenKind> kinds) const;
    void Expect(TTokenKind kind);
    TTokenInfo GetTokenInfo() const;

    TTokenKind Kind() const { return TokenKind; }
    const std::string& Text() const { return TokenText; }
    int32_t Line() const { return LineNo; }
    bool IsDefined(const std::string& name) const;

  private:
    char NextChar();
    void SkipBlanks();
    void ReadToken();
    void ReadIdentifier();
    void ReadNumber();
    void ReadHexNumber();
    void ReadString();
    void ReadSymbol();
    void ProcessDirective(const std::string& text);
    void SkipBlock(bool inElseBranch, int32_t blockDepth);
    [[noreturn]] void Fail(const std::string& text) const;

    const std::string& Source;
    size_t ReadPos = 0;
    char Current = 0;
    char Lookahead = 0;
    int32_t IfDepth = 0;
    bool DirectivesActive = true;
    int32_t LineNo = 1;
    int32_t Position = 1;
    std::string TokenText;
    TTokenKind TokenKind = tkError;
    std::unordered_set<std::string> Defines; // lower case, so lookups ignore case
    std::vector<bool> ElseSeen;              // per open $ifdef block: its $else was read
    TDirectiveHandler OnDirective;
};
