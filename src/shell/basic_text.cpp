/*
 * Turns numbers into text and text back into numbers, and fits values into pictures of fixed
 * width. BasicVal and BasicStr are the plain pair, which the number editor uses to load and store
 * its field. FormatNumber and FormatText copy a picture and replace one field in it. Nothing is
 * kept between calls, and text that holds no number reads as 0 instead of raising an error.
 */
#include "shell/basic_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zeb {

double BasicVal(std::string_view text) {
  std::string s;
  // Blanks go first, so they do not separate numbers: "1 2" reads as 12.
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n') s += c;
  size_t i = 0;
  std::string num;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) num += s[i++];
  bool dot = false, digits = false;
  while (i < s.size()) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      num += c;
      digits = true;
    } else if (c == '.' && !dot) {
      num += c;
      dot = true;
    } else {
      break;
    }
    ++i;
  }
  if (!digits) return 0;
  // D marks an exponent as E does, and both are passed to strtod as "e". The size limit stops
  // after five characters, sign included. A mark with no digits after it is dropped, so "5E" reads
  // as 5.
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    std::string ex = "e";
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ex += s[j++];
    bool expDigits = false;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9' && ex.size() < 6) {
      ex += s[j++];
      expDigits = true;
    }
    if (expDigits) num += ex;
  }
  double v = std::strtod(num.c_str(), nullptr);
  // An overflow such as "1E999" comes back from strtod as infinity and is turned into 0.
  if (!std::isfinite(v)) return 0;
  return v;
}

std::string BasicStr(double value) {
  std::string sign = value < 0 ? "-" : " ";
  double a = std::fabs(value);
  char buf[64];
  // Whole numbers below 1E15 have at most 15 digits and are written in full; larger ones take the
  // 7-digit form with an exponent.
  if (a == std::floor(a) && a < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", a);
  } else {
    std::snprintf(buf, sizeof buf, "%.7g", a);
    std::string t = buf;
    // Drop a leading zero before the point, as the program's numbers read.
    if (t.rfind("0.", 0) == 0) t = t.substr(1);
    return sign + t;
  }
  return sign + buf;
}

namespace {

std::string GroupThousands(const std::string& digits) {
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    out += digits[i];
    // A comma follows a digit when a multiple of three digits is still to come: in "1234567" after
    // the 1 (6 left) and the 4 (3 left).
    const size_t left = n - i - 1;
    if (left > 0 && left % 3 == 0) out += ',';
  }
  return out;
}

}  // namespace

std::string FormatNumber(std::string_view picture, double value) {
  const size_t start = picture.find_first_of("#");
  if (start == std::string_view::npos) return std::string(picture);
  // The field: "#", "," and one "." from the first "#" on (a "." before the
  // first "#" belongs to the field too, as in ".##").
  size_t begin = start;
  if (begin > 0 && picture[begin - 1] == '.') --begin;
  size_t end = begin;
  bool dot = false;
  int intPositions = 0, decimals = 0;
  bool commas = false;
  while (end < picture.size()) {
    char c = picture[end];
    if (c == '#') {
      if (dot) ++decimals;
      else ++intPositions;
    } else if (c == ',' && !dot) {
      commas = true;
      ++intPositions;
    } else if (c == '.' && !dot) {
      dot = true;
    } else {
      break;
    }
    ++end;
  }
  // "#,###.##" has 5 positions before the point and 2 after it, so its width is 8: 1234.5 fills it
  // as "1,234.50", and 12345.5 becomes "%12,345.50".
  const int width = intPositions + (dot ? 1 + decimals : 0);

  if (!std::isfinite(value)) value = 0;
  std::string text;
  if (decimals == 0 && std::fabs(value) < 1e15) {
    // Whole numbers (entry numbers, counters): integer formatting, rounded
    // to the nearest with halves to even as the general path rounds.
    text = std::to_string(static_cast<long long>(std::nearbyint(std::fabs(value))));
  } else {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(value));
    text = buf;
  }
  // A value that rounds to zero is written without its sign.
  bool negative = value < 0;
  if (negative) {
    bool allZero = true;
    for (char c : text)
      if (c >= '1' && c <= '9') allZero = false;
    if (allZero) negative = false;
  }
  std::string intPart = text.substr(0, text.find('.'));
  std::string fracPart = dot ? text.substr(text.find('.') == std::string::npos ? text.size() : text.find('.')) : "";
  // A picture such as "##." shows its point although no decimals follow.
  if (dot && fracPart.empty()) fracPart = ".";
  if (commas) intPart = GroupThousands(intPart);
  std::string field;
  // The minus sign takes one of the integer positions, so -0.5 in "#.##" has no room for the zero
  // and is written "-.50".
  const int intRoom = intPositions - (negative ? 1 : 0);
  if (intPart == "0" && dot && intRoom < 1) intPart.clear();  // ".50" where "0.50" does not fit
  field = (negative ? "-" : "") + intPart + fracPart;
  if (static_cast<int>(field.size()) > width) {
    field = "%" + field;
  } else {
    field = std::string(static_cast<size_t>(width) - field.size(), ' ') + field;
  }
  return std::string(picture.substr(0, begin)) + field + std::string(picture.substr(end));
}

std::string FormatText(std::string_view picture, std::string_view text) {
  const size_t a = picture.find('\\');
  if (a == std::string_view::npos) return std::string(picture);
  const size_t b = picture.find('\\', a + 1);
  if (b == std::string_view::npos) return std::string(picture);
  // Both backslashes count: with one blank between them the field is 3 wide, and "ON" becomes "ON
  // ".
  const size_t width = b - a + 1;
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return std::string(picture.substr(0, a)) + field + std::string(picture.substr(b + 1));
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace zeb
