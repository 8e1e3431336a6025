// Text conversion between CP437 (the bytes of every stored file and of the
// screen) and the character sets of the host: UTF-8 and the single-byte code
// pages other programs write.
//
// Conversion goes through glibc's iconv. Characters CP437 lacks are folded to
// their nearest CP437 text with iconv's //TRANSLIT ("“x”" -> "\"x\"",
// "–" -> "-", "€" -> "EUR", "ř" -> "r", "Œ" -> "OE"); a character with no
// such form is left out and counted, so the caller can refuse it (a beep) or
// report it.
//
// Transliteration in glibc depends on the LC_CTYPE locale of the calling
// thread: the C locale folds only its own short table (quotes, dashes, €, Œ,
// ligatures) and turns every accented letter CP437 lacks into "?", while a
// UTF-8 locale adds the decompositions ("ř" -> "r", "ł" -> "l", "ō" -> "o").
// So that results do not depend on how the program was started, every
// conversion runs under a fixed C.UTF-8 locale of its own (uselocale), the
// process locale is left alone. Where the host has no C.UTF-8 locale the
// thread's own locale is used.
//
// iconv marks a character it cannot fold with "?". A character whose only
// fold is a question mark (the full-width "？") therefore also counts as
// unfoldable; a real "?" is always kept.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"

namespace zeb::charset {

// CP437 text bytes 0x20-0xFF to UTF-8; control bytes (0x00-0x1F) are kept
// as they are, so line ends and form feeds pass through.
std::string Cp437ToUtf8(std::string_view cp437);

// UTF-8 to CP437: ASCII and CP437's own characters map directly, others are
// folded with //TRANSLIT (a fold may be several characters). Characters
// with no form, and malformed UTF-8 bytes, are left out and counted in
// `*unfoldable` (which is set, not added to) when given. A character that
// folds to nothing (a lone combining accent, a zero-width space) is left
// out without counting.
std::string Utf8ToCp437(std::string_view utf8, size_t* unfoldable = nullptr);

// Bytes in the character set `fromCharset` (an iconv name: "CP437",
// "CP850", "CP852", "CP866", "CP1250", "CP1252", "UTF-8", ...) to CP437, as
// Utf8ToCp437 does; bytes the source set does not define count as
// unfoldable. An unknown character set name counts every non-ASCII byte as
// unfoldable and keeps the ASCII ones.
std::string ToCp437(std::string_view bytes, const char* fromCharset, size_t* unfoldable = nullptr);

// Whether iconv knows the character set `name` ("CP1252", "UTF-8" ...).
bool IsKnownCharset(const std::string& name);

// Bytes in the character set `fromCharset` (an iconv name) as UTF-8;
// bytes the set does not define become U+FFFD. A name iconv does not know
// reads the bytes as CP437.
std::string ToUtf8(std::string_view bytes, const char* fromCharset);

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF, no sequence cut off at the end).
bool IsValidUtf8(std::string_view bytes);

// Whether text written for people to read (printer output, ASCII report
// files) is UTF-8 rather than CP437: the setting ZEB_CHARSET ("utf-8" or
// "cp437", any case); without it, or with another value, UTF-8 when the
// locale's code set (LC_ALL, LC_CTYPE, LANG) is UTF-8, else CP437. The
// text of a UTF-8 catalog (`utf8Catalog`) is UTF-8 unless ZEB_CHARSET says
// cp437.
bool PeopleTextInUtf8(const Environment& env, bool utf8Catalog = false);

// Text of a UTF-8 catalog as reports make it: UTF-8 (the catalog's lines,
// and its titles, which the report converts), where a byte from 128 on
// that is no part of a well-formed UTF-8 sequence is taken as a CP437 byte
// (a report title typed in CP437), never lost. Well-formed UTF-8 always
// wins: CP437 box characters such as "═╗" (CD BB) also form UTF-8, so text
// meant as CP437 must be converted before it is mixed in.
std::string MixedTextToUtf8(std::string_view text);
// The same folded to CP437: the UTF-8 characters as Utf8ToCp437 folds them
// (those without a form left out and counted), the CP437 bytes kept.
std::string MixedTextToCp437(std::string_view text, size_t* unfoldable = nullptr);
// The length of `text` without a UTF-8 sequence cut off at its end (its
// first bytes only), which a writer keeps until the rest comes.
size_t WholeSequencesLength(std::string_view text);
// `text` cut to at most `width` bytes, never inside a UTF-8 sequence (a
// line of a UTF-8 catalog filled from outside text).
std::string CutUtf8(std::string text, size_t width);

// UTF-8 text with every letter in capitals, as a case-insensitive search of
// a UTF-8 catalog compares it: each code point becomes its simple upper-case
// mapping (Unicode's one-to-one table, the same on every host and in every
// locale: "ø" -> "Ø", "ł" -> "Ł", "ı" -> "I", "σ" and "ς" -> "Σ", "ß" stays),
// so both sides of a comparison fold alike. Bytes that form no well-formed
// sequence are kept as they are.
std::string Utf8Capitals(std::string_view utf8);

// The code set of the locale the environment names for characters (LC_ALL,
// then LC_CTYPE, then LANG), as nl_langinfo gives it: "UTF-8",
// "ISO-8859-1", "ANSI_X3.4-1968" for C and POSIX (and when none is set). A
// locale this host does not have is read from its name ("de_DE.ISO-8859-1":
// "ISO-8859-1"); a name without a code set counts as ASCII.
std::string LocaleCodeSet(const Environment& env);
bool IsUtf8CodeSet(const std::string& codeSet);

// One character, given as UTF-8, as a single byte of the character set
// `charset` (an iconv name): exactly, or with `fold` also by iconv's
// //TRANSLIT. Nothing when the set has no such byte for it (a fold to
// several characters, or to iconv's "?" for none, does not count).
std::optional<char> ByteIn(std::string_view utf8Character, const std::string& charset, bool fold);

}  // namespace zeb::charset
