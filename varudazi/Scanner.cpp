// The scanner and preprocessor: tokens, comments, conditional compilation, "expected" errors.
#include "Scanner.h"

#include "Numbers.h"

#include <algorithm>

namespace {

// Indexed by TTokenKind, so the order must follow the enum entry for entry. The stretch from
// "program" to "not" is also the reserved-word list that ReadIdentifier searches: a word moved or
// inserted here alone would be scanned as the wrong kind.
const char* const KindNames[tkKindCount] = {
    "identifier", "integer",   "float",    "string",    "end of file",
    "error",      "program",   "unit",     "interface", "implementation",
    "uses",       "with",      "do",       "to",        "downto",
    "discard",    "procedure", "function", "forward",   "begin",
    "end",        "asm",       "if",       "then",      "else",
    "var",        "const",     "out",      "varying",   "param",
    "type",       "for",       "array",    "of",        "record",
    "div",        "mod",       "shr",      "shl",       "and",
    "or",         "xor",       "not",      ":=",        "+",
    "-",          "*",         "/",        "=",         "<=",
    "<",          ">=",        ">",        "<>",        "@",
    "^",          ";",         ",",        "(",         ")",
    ".",          ":",         "[",        "]",         "..",
    "{",          "}",         "{$",       "typecast",  "error"};

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool StartsWithText(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

} // namespace

// A value from tkKindCount upwards yields an empty string instead of an index past the table.
const char* TokenKindName(TTokenKind kind) {
    return kind < tkKindCount ? KindNames[kind] : "";
}

std::string ErrorPrefix(const TTokenInfo& token) {
    return "[Error] Line " + std::to_string(token.Line) + ":";
}

void Fail(const TTokenInfo& token, const std::string& text) {
    throw ESyntaxError(ErrorPrefix(token) + text);
}

// Source is held by reference, so the caller's string must outlive the scanner.
TScanner::TScanner(const std::string& source, const std::vector<std::string>* defines,
                   TDirectiveHandler onDirective)
    : Source(source), OnDirective(std::move(onDirective)) {
    // Editors may start a UTF-8 file with a byte-order mark; it is no part of the program.
    if (Source.compare(0, 3, "\xEF\xBB\xBF") == 0) ReadPos = 3;
    // The names must be in place before the NextToken below, which may already meet an $ifdef.
    if (defines)
        for (const std::string& name : *defines)
            Defines.insert(LowerCase(name));
    // The first call only fills Lookahead, the second moves that character into Current; ReadToken
    // needs both.
    NextChar();
    NextChar();
    NextToken();
}

bool TScanner::IsDefined(const std::string& name) const {
    return Defines.count(LowerCase(name)) != 0;
}

// 0 marks the end of the source, in Lookahead first and one call later in Current. Position counts
// characters taken into Lookahead, so it runs ahead of Current.
char TScanner::NextChar() {
    Current = Lookahead;
    if (ReadPos >= Source.size()) {
        Lookahead = 0;
    } else {
        Lookahead = Source[ReadPos++];
        ++Position;
    }
    // Counted when the CR becomes Current, so a CR LF pair counts as one line.
    if (Current == 13) ++LineNo;
    return Current;
}

void TScanner::SkipBlanks() {
    while (Current == ' ' || Current == 13 || Current == 10)
        NextChar();
}

// Position and line are where the scanner stands now, past the token's last character, not where
// the token began.
TTokenInfo TScanner::GetTokenInfo() const {
    return {TokenKind, Position, LineNo, TokenText};
}

void TScanner::Fail(const std::string& text) const {
    ::Fail(GetTokenInfo(), text);
}

const std::string& TScanner::NextToken() {
    for (;;) {
        ReadToken();
        // "//" shares its kind with the division sign; only the text tells them apart. The line
        // end is left for SkipBlanks.
        if (TokenKind == tkSlash && TokenText == "//") {
            while (Current != 13 && Current != 10 && Current != 0)
                NextChar();
            continue;
        }
        // A brace comment ends at the first "}", so comments do not nest; an unclosed one runs to
        // the end of the source.
        if (TokenKind == tkOpenBrace) {
            while (Current != '}' && Current != 0)
                NextChar();
            if (Current == '}') NextChar();
            continue;
        }
        if (TokenKind == tkDirective) {
            // ReadSymbol has consumed "{$", so the text is rebuilt from "$": "{$ifdef A}" gives
            // "$ifdef A".
            TokenText = "$";
            while (Current != '}' && Current != 0) {
                TokenText += Current;
                NextChar();
            }
            if (DirectivesActive) {
                ProcessDirective(Trim(TokenText));
                // Eaten only after processing. When ProcessDirective skipped a block, this is the
                // brace of the $else or $endif that ended the skip, no longer that of the
                // directive read above.
                if (Current == '}') NextChar();
                continue;
            }
        }
        return TokenText;
    }
}

void TScanner::ReadToken() {
    SkipBlanks();
    TokenText.clear();
    TokenKind = tkError;
    if (Current == 0) {
        // Also what ends SkipBlock's loop on an unclosed block: IfDepth is above zero throughout a
        // skip.
        if (IfDepth != 0) Fail("$if without endif");
        TokenKind = tkEndOfFile;
    } else if (Current == '$') {
        ReadHexNumber();
    } else if (Current == '\'') {
        ReadString();
    } else if (IsDigit(Current)) {
        ReadNumber();
    } else if (IsLetter(Current)) {
        ReadIdentifier();
    } else {
        ReadSymbol();
    }
}

void TScanner::ReadIdentifier() {
    TokenText = Current;
    NextChar();
    while (IsLetter(Current) || IsDigit(Current)) {
        TokenText += Current;
        NextChar();
    }
    TokenKind = tkIdentifier;
    // Only the kind changes for a reserved word; TokenText keeps the spelling of the source.
    for (int kind = tkProgram; kind <= tkNot; ++kind)
        if (SameText(TokenText, KindNames[kind])) {
            TokenKind = static_cast<TTokenKind>(kind);
            break;
        }
}

void TScanner::ReadNumber() {
    TokenKind = tkInteger;
    // A dot followed by another dot is left alone, so "1..5" scans as the integer 1, "..", and the
    // integer 5.
    while (IsDigit(Current) || (Current == '.' && Lookahead != '.')) {
        // The first dot makes a float, a further one an error: "1.2.3" is consumed whole as one
        // tkError token.
        if (Current == '.') TokenKind = TokenKind == tkInteger ? tkFloat : tkError;
        TokenText += Current;
        NextChar();
    }
}

// The "$" stays in the text, so "$1F" can still be told from a decimal number of the same kind.
void TScanner::ReadHexNumber() {
    TokenText = "$";
    NextChar();
    while (IsHexDigit(Current)) {
        TokenText += Current;
        NextChar();
    }
    TokenKind = tkInteger;
}

// The quotes are not part of the text and there is no escape: 'a''b' scans as two strings, a and
// b. A string still open at the line end becomes tkError.
void TScanner::ReadString() {
    NextChar();
    while (Current != '\'' && Current != 13 && Current != 10 && Current != 0) {
        TokenText += Current;
        NextChar();
    }
    TokenKind = Current == '\'' ? tkString : tkError;
    NextChar();
}

void TScanner::ReadSymbol() {
    struct TPair {
        char First, Second;
        TTokenKind Kind;
    };
    static const TPair pairs[] = {{'.', '.', tkDotDot},   {'/', '/', tkSlash},
                                  {':', '=', tkAssign},   {'<', '=', tkLessEqual},
                                  {'<', '>', tkNotEqual}, {'>', '=', tkGreaterEqual},
                                  {'{', '$', tkDirective}};
    // Pairs are tried before single characters, otherwise ":=" would scan as ":" and "=".
    for (const TPair& pair : pairs)
        if (Current == pair.First && Lookahead == pair.Second) {
            TokenText = {pair.First, pair.Second};
            TokenKind = pair.Kind;
            NextChar();
            NextChar();
            return;
        }
    static const std::string singles = "()*+,-./:;<=>@[]^{}";
    // Parallel to singles: the kind at each index belongs to the character at that index, so both
    // must change together.
    static const TTokenKind singleKinds[] = {
        tkOpenParen,   tkCloseParen,   tkStar,      tkPlus,      tkComma,     tkMinus,   tkDot,
        tkSlash,       tkColon,        tkSemicolon, tkLess,      tkEqual,     tkGreater, tkAt,
        tkOpenBracket, tkCloseBracket, tkCaret,     tkOpenBrace, tkCloseBrace};
    TokenText = Current;
    size_t at = singles.find(Current);
    // An unknown character is still consumed below, so the next call moves past it.
    TokenKind = at == std::string::npos ? tkError : singleKinds[at];
    NextChar();
}

void TScanner::ProcessDirective(const std::string& text) {
    if (StartsWithText(text, "$define ")) {
        Defines.insert(LowerCase(Trim(text.substr(8))));
    } else if (StartsWithText(text, "$undefine ")) {
        Defines.erase(LowerCase(Trim(text.substr(10))));
    } else if (StartsWithText(text, "$ifdef ")) {
        std::string name = Trim(text.substr(7));
        // At top level oldDepth is 0 and IfDepth becomes 1. After a skip, IfDepth is 0 if $endif
        // ended it and 1 if $else did. Outside a skip, ElseSeen has one entry per open block.
        int32_t oldDepth = IfDepth++;
        ElseSeen.push_back(false);
        if (!IsDefined(name)) {
            SkipBlock(false, oldDepth);
            // The skip ended at the block's $endif, or at its $else, whose branch follows.
            if (IfDepth == oldDepth)
                ElseSeen.pop_back();
            else
                ElseSeen.back() = true;
        }
    } else if (StartsWithText(text, "$else")) {
        // A block has one $else: a second one, after the false branch was skipped, is refused
        // like an $else without a block.
        if (IfDepth <= 0 || ElseSeen.back()) Fail("$else without if");
        // An $else met while directives are active follows a branch that was compiled, so the rest
        // is skipped up to $endif, which lowers IfDepth itself.
        SkipBlock(true, IfDepth - 1);
        ElseSeen.pop_back();
    } else if (StartsWithText(text, "$endif")) {
        if (IfDepth <= 0) Fail("$endif without if");
        --IfDepth;
        ElseSeen.pop_back();
    } else if (OnDirective) {
        // Reached only for directives outside skipped blocks; without a handler they are dropped.
        OnDirective(text, LineNo);
    }
}

// Reads tokens with directives inactive until the block opened at depth baseDepth + 1 closes
// (its $endif) or, when skipping the false branch of an $ifdef, until its $else.
void TScanner::SkipBlock(bool inElseBranch, int32_t baseDepth) {
    // Makes NextToken return directives instead of obeying them, so a $define in skipped text has
    // no effect. Directives inside comments or strings there stay hidden, since the text is still
    // scanned as tokens.
    DirectivesActive = false;
    for (;;) {
        NextToken();
        if (TokenKind != tkDirective) continue;
        if (StartsWithText(TokenText, "$ifdef")) {
            // Nested blocks are only counted. With baseDepth 0, an inner $ifdef raises IfDepth to
            // 2, its $else is ignored because 2 is not 1, and its $endif returns to 1, so the skip
            // goes on.
            ++IfDepth;
        } else if (SameText(TokenText, "$endif")) {
            --IfDepth;
            if (IfDepth == baseDepth) break;
        } else if (SameText(TokenText, "$else")) {
            if (IfDepth == baseDepth + 1) {
                if (inElseBranch) {
                    // Restored before the throw, which bypasses the reset after the loop.
                    DirectivesActive = true;
                    Fail("$else without if");
                }
                break;
            }
        }
    }
    DirectivesActive = true;
}

void TScanner::CheckToken(std::initializer_list<TTokenKind> kinds) const {
    if (std::find(kinds.begin(), kinds.end(), TokenKind) != kinds.end()) return;
    // Sorted by enum value, so the message does not depend on the caller's order: {tkSemicolon,
    // tkEnd} lists "end" before ";".
    std::vector<TTokenKind> sorted(kinds);
    std::sort(sorted.begin(), sorted.end());
    std::string message = "Line " + std::to_string(LineNo) + ":";
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0) message += ",";
        message += "\"" + std::string(KindNames[sorted[i]]) + "\"";
    }
    message += " expected but " + Quoted(TokenText) + " found";
    throw ESyntaxError(message);
}

// On a mismatch CheckToken throws before NextToken runs, so the offending token stays current.
void TScanner::Expect(TTokenKind kind) {
    CheckToken({kind});
    NextToken();
}
