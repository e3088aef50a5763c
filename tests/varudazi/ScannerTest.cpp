// The scanner: token kinds and texts, comments, line counting, conditional compilation and
// the "expected" message.
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// A copy of the scanner's current token, taken before NextToken replaces it. Line is what the
// scanner reported while the token was current.
struct TToken {
    TTokenKind Kind;
    std::string Text;
    int32_t Line;
};

// Takes the defines by value, so a scan works on its own copy. A new scanner already stands on its
// first token, hence the loop reads before it advances; the end-of-file token is not recorded.
std::vector<TToken> Scan(const std::string& source, std::vector<std::string> defines = {},
                         std::vector<std::string>* directives = nullptr) {
    TScanner scanner(source, &defines, [&](const std::string& text, int32_t) {
        if (directives) directives->push_back(text);
    });
    std::vector<TToken> tokens;
    while (scanner.Kind() != tkEndOfFile) {
        tokens.push_back({scanner.Kind(), scanner.Text(), scanner.Line()});
        scanner.NextToken();
    }
    return tokens;
}

// An empty result means the source scanned without a syntax error, which some cases expect.
std::string ScanError(const std::string& source) {
    try {
        Scan(source);
    } catch (const ESyntaxError& error) {
        return error.what();
    }
    return {};
}

// Joins the tokens as text:kind with the kind's number, so the expected strings depend on the
// numeric order of TTokenKind.
std::string Texts(const std::vector<TToken>& tokens) {
    std::string text;
    for (const TToken& token : tokens)
        text += (text.empty() ? "" : " ") + token.Text + ":" + std::to_string(token.Kind);
    return text;
}

// The range "1..4" must give 1, .. and 4, although "1." alone is a float of kind 2. An empty
// comment vanishes, while a closing brace without an opening one is a token of its own.
TEST(Scanner, TokenKindsAndTexts) {
    struct TCase {
        const char* Source;
        const char* Expected;
    } cases[] = {
        {"BeGiN end", "BeGiN:19 end:20"},
        {"1..4", "1:1 ..:64 4:1"},
        {"1. 1.2.3 $1F", "1.:2 1.2.3:5 $1F:1"},
        {"x{}y}", "x:0 y:0 }:66"},
        {"a//comment\r\nb", "a:0 b:0"},
        {"//\r\nb", "b:0"},
        {"a\tb", "a:0 \t:5 b:0"},
        {"'text' 'open", "text:3 open:5"},
        {":= <= <> >= .. ( ) [ ] ^ @ ;",
         ":=:43 <=:49 <>:53 >=:51 ..:64 (:58 ):59 [:62 ]:63 ^:55 @:54 ;:56"},
        {"a_1 _b", "a_1:0 _b:0"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Texts(Scan(c.Source)), c.Expected) << c.Source;
}

TEST(Scanner, LinesCountCarriageReturnsAndATokenEndingALineReportsTheNextOne) {
    std::vector<TToken> tokens = Scan("a b\r\nc\nd\re");
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(tokens[0].Line, 1); // "a" is followed by a blank
    EXPECT_EQ(tokens[1].Line, 2); // "b" ends the line
    EXPECT_EQ(tokens[2].Line, 2); // a line feed alone starts no line
    EXPECT_EQ(tokens[3].Line, 3);
    EXPECT_EQ(tokens[4].Line, 3);
}

// Names match without regard to case, and one $undefine removes a name defined twice. Inside a
// skipped block an inner $else must not switch the text back on, and malformed text there raises
// no error.
TEST(Scanner, ConditionalCompilation) {
    struct TCase {
        const char* Source;
        std::vector<std::string> Defines;
        const char* Expected;
    } cases[] = {
        {"{$ifdef X} a {$else} b {$endif} c", {"x"}, "a:0 c:0"},
        {"{$ifdef X} a {$else} b {$endif} c", {}, "b:0 c:0"},
        {"{$define X}{$define X}{$undefine X}{$ifdef X} a {$endif} b", {}, "b:0"},
        {"{$ifdef X} {$ifdef Y} a {$else} b {$endif} {$else} c {$endif}", {}, "c:0"},
        {"{$ifdef X} a {$else} {$ifdef Y} b {$else} c {$endif} {$endif}", {"X"}, "a:0"},
        {"{$ifdef X} 'unterminated\r\n 1.2.3 {$endif} d", {}, "d:0"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Texts(Scan(c.Source, c.Defines)), c.Expected) << c.Source;
}

TEST(Scanner, DirectiveErrors) {
    EXPECT_EQ(ScanError("a\r\n{$ifdef X} b"), "[Error] Line 2:$if without endif");
    EXPECT_EQ(ScanError("a {$else}"), "[Error] Line 1:$else without if");
    EXPECT_EQ(ScanError("a\r\nb {$endif}"), "[Error] Line 2:$endif without if");
    EXPECT_EQ(ScanError("{$define X}{$ifdef X} a {$else} b {$else} c {$endif}"),
              "[Error] Line 1:$else without if");
    // A block has one $else, also when its first branch was skipped; nested blocks keep theirs.
    EXPECT_EQ(ScanError("{$ifdef X} a {$else} b {$else} c {$endif}"),
              "[Error] Line 1:$else without if");
    EXPECT_EQ(ScanError("{$ifdef X} a {$else} {$ifdef Y} b {$else} c {$endif} {$else} d {$endif}"),
              "[Error] Line 1:$else without if");
    // The same nesting with one $else per block is valid, which shows that the inner $else is not
    // counted against the outer block.
    EXPECT_EQ(ScanError("{$ifdef X} a {$else} {$ifdef Y} b {$else} c {$endif} d {$endif}"), "");
    // An $endif written with a blank before its brace does not close a skipped block.
    EXPECT_EQ(ScanError("{$ifdef X} a {$endif } b"), "[Error] Line 1:$if without endif");
}

// Blanks are trimmed at the end but kept after the dollar sign. A $define without a name and the
// run-together $ifdefX go to the handler too, and the latter opens no block.
TEST(Scanner, OtherDirectivesReachTheHandlerTrimmed) {
    std::vector<std::string> directives;
    Scan("{$regcount+ } a {$ Foo bar} {$define} {$ifdefX}", {}, &directives);
    EXPECT_EQ(directives,
              (std::vector<std::string>{"$regcount+", "$ Foo bar", "$define", "$ifdefX"}));
}

TEST(Scanner, ExpectedMessageListsTheKindsInOrder) {
    std::vector<std::string> none;
    TScanner scanner("\r\n\r\n\r\n\r\n\r\n\r\n begin x", &none);
    try {
        scanner.CheckToken({tkFloat, tkIdentifier, tkInteger});
        FAIL();
    } catch (const ESyntaxError& error) {
        EXPECT_STREQ(error.what(),
                     "Line 7:\"identifier\",\"integer\",\"float\" expected but \"begin\" found");
    }
    // The end of the source has an empty text, hence the empty quotes. EXPECT_THROW comes first
    // because the try block below would pass silently if nothing were thrown.
    TScanner end("", &none);
    EXPECT_THROW(end.Expect(tkSemicolon), ESyntaxError);
    try {
        end.Expect(tkSemicolon);
    } catch (const ESyntaxError& error) {
        EXPECT_STREQ(error.what(), "Line 1:\";\" expected but \"\" found");
    }
}

} // namespace
