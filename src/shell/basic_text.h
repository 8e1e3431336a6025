// Numbers as the program's screens and reports write and read them, and the
// trimming of stored blank-padded texts.
#pragma once

#include <string>
#include <string_view>

namespace zeb {

// The number a text reads as: blanks, tabs and line feeds are passed over,
// then an optional sign, digits with one decimal point and an optional
// exponent; reading stops at the first other character. Empty reads 0.
double BasicVal(std::string_view text);

// A number written as the program writes numbers into text: a leading blank
// for a value of 0 or more, "-" for a negative one; whole numbers without a
// decimal point; others with up to 7 significant digits.
std::string BasicStr(double value);

// A number laid out by a picture. In the picture "#" is a digit position
// (right-aligned, rounded to the decimals shown), "." the decimal point, and
// a "," inside or at the end of the digit positions asks for a comma between
// every three digits before the point and counts as a digit position. A
// value too wide for its picture is written whole, preceded by "%". All
// other characters of the picture stand as they are.
std::string FormatNumber(std::string_view picture, double value);

// A text laid out by a picture whose field is two backslashes with n blanks
// between them: n + 2 characters, left-aligned, cut or blank-padded. Other
// characters stand as they are.
std::string FormatText(std::string_view picture, std::string_view text);

// The text without its trailing blanks (a blank-padded field as typed).
std::string TrimRight(std::string text);

}  // namespace zeb
