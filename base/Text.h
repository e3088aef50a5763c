// Small text helpers shared by every part of the system: case folding and comparison without
// regard to case (ASCII letters only, whatever the user's locale), trimming, and the message of
// a number that cannot be converted.
#pragma once

#include <string>
#include <string_view>

// ASCII letters folded; every other byte kept.
char LowerChar(char c);
char UpperChar(char c);
std::string LowerCase(std::string_view text);
std::string UpperCase(std::string_view text);
// Equal without regard to ASCII case.
bool SameText(std::string_view a, std::string_view b);
// a before b without regard to ASCII case, as a dictionary orders them.
bool LessText(std::string_view a, std::string_view b);

// Without the characters up to and including the blank (control characters and spaces) at both
// ends, as Pascal's Trim.
std::string Trim(std::string_view text);
// Without the spaces at the start; at both ends.
std::string_view SkipBlanks(std::string_view text);
std::string_view TrimBlanks(std::string_view text);

// The conversion messages of text that is not a number: 'TEXT' is not a valid integer value,
// 'TEXT' is not a valid floating point value.
std::string NotAnIntegerMessage(std::string_view text);
std::string NotAFloatMessage(std::string_view text);
