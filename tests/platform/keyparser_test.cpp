/*
 * Feeds terminal input bytes to a KeyParser with made-up clock times and checks the key and mouse
 * events it appends to a vector. Much of the coverage is one table of byte strings and expected
 * events, run once as a single read and again with each string cut in two. The remaining tests
 * drive Feed and Tick by hand where timing, paste state or held mouse buttons matter. Events are
 * mostly compared through the short text that Describe makes of them, so a failure prints
 * something readable. No real time passes: the millisecond values handed to the parser are its
 * whole clock.
 */
#include "platform/keyparser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeb {
namespace {

// Gives a key as its character code, or as "0;" and the scan code when the character is 0: Ch(97)
// reads "97", Ext(72) reads "0;72". Keys marked as text get "text " in front, so a typed "a" and a
// pasted one compare as different. The code point is not part of the result; tests that care about
// it read the unicode field themselves.
std::string Describe(const InputEvent& e) {
  if (const auto* k = std::get_if<KeyEvent>(&e)) {
    const std::string key = k->ch != 0 ? std::to_string(k->ch) : "0;" + std::to_string(k->scan);
    return k->text ? "text " + key : key;
  }
  if (const auto* m = std::get_if<MouseEvent>(&e)) {
    // Row comes first here, while the mouse reports in the tests carry the column first.
    return "mouse r" + std::to_string(m->row) + " c" + std::to_string(m->column) + " b" + std::to_string(m->buttons);
  }
  // std::get throws if the event holds some other alternative, so a new event type needs its own
  // branch above this line.
  const auto& mod = std::get<ModifierEvent>(e);
  return std::string("mods") + (mod.alt ? " alt" : "") + (mod.capsLock ? " caps" : "") + (mod.numLock ? " num" : "");
}

// Joins the events with single blanks. An empty list becomes "(none)", so a failed comparison
// doesn't show an empty string.
std::string Describe(const std::vector<InputEvent>& events) {
  std::string s;
  for (const InputEvent& e : events) s += (s.empty() ? "" : " ") + Describe(e);
  return s.empty() ? "(none)" : s;
}

std::string Printable(const std::string& bytes) {
  std::string s;
  // The unsigned type matters: with a signed char, bytes from 128 up would be negative, satisfy c
  // < 32, and be passed to snprintf sign-extended, giving more than two hex digits.
  for (unsigned char c : bytes) {
    if (c == 0x1B) s += "\\e";
    else if (c < 32 || c >= 127) {
      // Room for the four characters of an escape such as \x7F and the terminating zero.
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02X", c);
      s += buf;
    } else s += static_cast<char>(c);
  }
  return s;
}

KeyEvent Ch(int c) { return KeyEvent{static_cast<uint8_t>(c), 0}; }
KeyEvent Ext(int scan) { return KeyEvent{0, static_cast<uint8_t>(scan)}; }
KeyEvent Tx(int c) { return KeyEvent{static_cast<uint8_t>(c), 0, true}; }
// What the parser gives for text it has no CP437 character for: marked as text, with both codes 0.
// Describe shows it as "text 0;0".
const KeyEvent kRefused{0, 0, true};

// All bytes in one read, then enough time for anything held back.
std::vector<InputEvent> ParseAll(const std::string& bytes) {
  // A new parser for each call, so no half-read sequence, paste or held mouse button carries over
  // from one case to the next.
  KeyParser p;
  std::vector<InputEvent> out;
  p.Feed(bytes, 1000, out);
  // Releases what the parser still holds, such as a lone Esc, which becomes key 27 here. An
  // unfinished sequence is dropped instead: "\x1B[1;5" yields no event.
  p.Tick(1000 + KeyParser::kEscTimeoutMs, out);
  // Whatever the input, nothing may stay held back once the timeout has passed.
  EXPECT_FALSE(p.pending()) << Printable(bytes);
  return out;
}

struct Case {
  const char* name;
  // A std::string rather than a C string because input may contain a zero byte. Such a row has to
  // give its length, as "ctrl space" does with std::string("\0", 1); a bare literal would end at
  // the zero.
  std::string bytes;
  std::vector<InputEvent> want;
};

// The table is built on first use and shared by the one-read and the split-read tests. A new row
// must therefore give the same events when its bytes arrive in two pieces a few milliseconds
// apart.
const std::vector<Case>& KeyCases() {
  // Some literals are broken in two, as in "\x1B" "a", because a hex escape takes in all hex
  // digits that follow it. In the xterm forms the modifier parameter is 1 plus Shift 1, Alt 2 and
  // Ctrl 4: 5 is Ctrl, so "\x1B[1;5D" gives scan 115, and 6 is Ctrl with Shift, which gives the
  // same code.
  static const std::vector<Case> cases = {
      // Characters and control codes.
      {"letters", "aZ ~", {Ch('a'), Ch('Z'), Ch(' '), Ch('~')}},
      {"ctrl letters", "\x01\x03\x1A", {Ch(1), Ch(3), Ch(26)}},
      {"backspace DEL", "\x7F", {Ch(8)}},
      {"backspace BS", "\x08", {Ch(8)}},
      {"tab", "\t", {Ch(9)}},
      {"enter CR", "\r", {Ch(13)}},
      {"ctrl enter LF", "\n", {Ch(10)}},
      {"ctrl space", std::string("\0", 1), {Ext(3)}},
      {"utf8 e acute", "\xC3\xA9", {Tx(130)}},
      {"utf8 box and pound", "\xE2\x95\x94\xC2\xA3", {Tx(201), Tx(156)}},
      // The characters the function-key table also gives are text.
      {"utf8 inverted exclamation and shades", "\xC2\xA1\xC2\xBD\xE2\x96\x92", {Tx(173), Tx(171), Tx(177)}},
      {"utf8 house and no-break space", "\xE2\x8C\x82\xC2\xA0", {Tx(127), Tx(255)}},
      {"utf8 not in cp437 folded", "a\xE2\x82\xAC" "b\xE2\x80\x9C\xC5\x99", {Ch('a'), Tx('E'), Tx('U'), Tx('R'), Ch('b'), Tx('"'), Tx('r')}},
      {"utf8 without any form refused", "\xE6\x97\xA5x", {kRefused, Ch('x')}},
      {"utf8 combining accent folds to nothing", "e\xCC\x81", {Ch('e')}},
      {"utf8 glyph of a control code refused", "\xE2\x99\xA6", {kRefused}},
      {"utf8 overlong dropped", "\xC1\x81x", {Ch('x')}},
      {"stray continuation dropped", "\x80x", {Ch('x')}},
      // Esc and Alt.
      {"lone esc", "\x1B", {Ch(27)}},
      {"esc esc", "\x1B\x1B", {Ch(27), Ch(27)}},
      {"alt u", "\x1Bu", {Ext(22)}},
      {"alt shift u", "\x1BU", {Ext(22)}},
      {"alt q a z m", "\x1Bq\x1B" "a\x1Bz\x1Bm", {Ext(16), Ext(30), Ext(44), Ext(50)}},
      {"alt digits", "\x1B" "1\x1B" "3\x1B" "0", {Ext(120), Ext(122), Ext(129)}},
      {"alt backspace", "\x1B\x7F", {Ext(14)}},
      {"alt O alone", "\x1BO", {Ext(24)}},
      {"alt punctuation without a code", "\x1B;x", {Ch('x')}},
      {"alt e acute swallowed", "\x1B\xC3\xA9x", {Ch('x')}},
      {"shift tab", "\x1B[Z", {Ext(15)}},
      // Cursor keys, xterm forms.
      {"up down right left", "\x1B[A\x1B[B\x1B[C\x1B[D", {Ext(72), Ext(80), Ext(77), Ext(75)}},
      {"home end", "\x1B[H\x1B[F", {Ext(71), Ext(79)}},
      {"ss3 cursor", "\x1BOA\x1BOB\x1BOC\x1BOD\x1BOH\x1BOF", {Ext(72), Ext(80), Ext(77), Ext(75), Ext(71), Ext(79)}},
      {"ctrl left", "\x1B[1;5D", {Ext(115)}},
      {"ctrl right", "\x1B[1;5C", {Ext(116)}},
      {"ctrl end", "\x1B[1;5F", {Ext(117)}},
      {"ctrl home", "\x1B[1;5H", {Ext(119)}},
      {"ctrl up down", "\x1B[1;5A\x1B[1;5B", {Ext(141), Ext(145)}},
      {"ctrl pgdn pgup", "\x1B[6;5~\x1B[5;5~", {Ext(118), Ext(132)}},
      {"shift cursor", "\x1B[1;2A\x1B[1;2D\x1B[1;2H\x1B[6;2~", {Ext(200), Ext(203), Ext(199), Ext(209)}},
      {"ctrl shift left is ctrl left", "\x1B[1;6D", {Ext(115)}},
      {"alt up", "\x1B[1;3A", {Ext(152)}},
      {"esc-prefixed alt up", "\x1B\x1B[A", {Ext(152)}},
      {"ss3 with modifier", "\x1BO5D", {Ext(115)}},
      // VT220 and console "~" forms.
      {"home ins del end pgup pgdn", "\x1B[1~\x1B[2~\x1B[3~\x1B[4~\x1B[5~\x1B[6~",
       {Ext(71), Ext(82), Ext(83), Ext(79), Ext(73), Ext(81)}},
      {"rxvt home end", "\x1B[7~\x1B[8~", {Ext(71), Ext(79)}},
      {"ctrl del", "\x1B[3;5~", {Ext(147)}},
      {"rxvt ctrl and shift", "\x1B[5^\x1B[3$\x1BOd\x1B[a", {Ext(132), Ext(211), Ext(115), Ext(200)}},
      // Function keys.
      {"f1-f4 ss3", "\x1BOP\x1BOQ\x1BOR\x1BOS", {Ext(59), Ext(60), Ext(61), Ext(62)}},
      {"f1-f5 console", "\x1B[[A\x1B[[B\x1B[[C\x1B[[D\x1B[[E", {Ext(59), Ext(60), Ext(61), Ext(62), Ext(63)}},
      {"f1-f5 vt220", "\x1B[11~\x1B[12~\x1B[13~\x1B[14~\x1B[15~", {Ext(59), Ext(60), Ext(61), Ext(62), Ext(63)}},
      {"f6-f10", "\x1B[17~\x1B[18~\x1B[19~\x1B[20~\x1B[21~", {Ext(64), Ext(65), Ext(66), Ext(67), Ext(68)}},
      {"f11 f12", "\x1B[23~\x1B[24~", {Ext(133), Ext(134)}},
      {"shift f1 f5 f10", "\x1B[1;2P\x1B[15;2~\x1B[21;2~", {Ext(84), Ext(88), Ext(93)}},
      {"ctrl f1 f10", "\x1B[1;5P\x1B[21;5~", {Ext(94), Ext(103)}},
      {"alt f1 f10", "\x1B[1;3P\x1B[21;3~", {Ext(104), Ext(113)}},
      {"alt f3 csi", "\x1B[13;3~", {Ext(106)}},
      {"alt f3 xterm", "\x1B[1;3R", {Ext(106)}},
      {"alt f3 esc-prefixed ss3", "\x1B\x1BOR", {Ext(106)}},
      {"alt f3 esc-prefixed console", "\x1B\x1B[[C", {Ext(106)}},
      {"alt f3 esc-prefixed vt220", "\x1B\x1B[13~", {Ext(106)}},
      {"console shift f3 f10", "\x1B[25~\x1B[34~", {Ext(86), Ext(93)}},
      {"modify other keys ctrl a, alt x", "\x1B[27;5;97~\x1B[27;3;120~", {Ch(1), Ext(45)}},
      {"csi u alt c", "\x1B[99;3u", {Ext(46)}},
      // Unknown sequences never type anything.
      {"unknown csi", "\x1B[?1;2c" "a", {Ch('a')}},
      {"unknown final", "\x1B[209~x\x1B[201~", {Ch('x')}},
      // A bracketed paste is text, its line ends included, and never a command.
      {"paste", "\x1B[200~aY\r\nb\tF\xE2\x82\xAC\xC2\xA1\rc\nd\x1B[201~z",
       {Tx('a'), Tx('Y'), Tx(13), Tx('b'), Tx(' '), Tx('F'), Tx('E'), Tx('U'), Tx('R'), Tx(173), Tx(13), Tx('c'), Tx(13), Tx('d'), Ch('z')}},
      {"paste holding key sequences", "\x1B[200~\x1B[15~\x01\x7F\x1B[201~\x1B[15~",
       {kRefused, Tx('['), Tx('1'), Tx('5'), Tx('~'), kRefused, kRefused, Ext(63)}},
      {"paste ending in CR", "\x1B[200~a\r\x1B[201~", {Tx('a'), Tx(13)}},
      {"paste with malformed utf8", "\x1B[200~\xC3(\xE6\x97\xA5\x1B[201~", {kRefused, Tx('('), kRefused}},
      {"empty paste", "\x1B[200~\x1B[201~", {}},
      {"csi with intermediates", "\x1B[2 qz", {Ch('z')}},
      {"unknown ss3", "\x1BOzq", {Ch('q')}},
      {"focus report", "\x1B[I\x1B[O", {}},
      {"csi broken by a control", "\x1B[12\x01", {Ch(1)}},
      {"huge parameter", "\x1B[99999999999999999999~k", {Ch('k')}},
      {"unfinished csi at timeout", "\x1B[1;5", {}},
      {"unfinished utf8 at timeout", "\xE2\x95", {}},
  };
  return cases;
}

TEST(KeyParser, DecodesKeysFromOneRead) {
  for (const Case& c : KeyCases()) {
    EXPECT_EQ(Describe(ParseAll(c.bytes)), Describe(c.want)) << c.name << ": " << Printable(c.bytes);
  }
}

// Every character key carries its code point beside its CP437 code: typed
// and pasted ASCII, CP437 letters, each character of a folded form, and the
// refused character the one CP437 lacks. Control keys and extended keys carry
// none.
TEST(KeyParser, CharacterKeysCarryTheirCodePoints) {
  struct UnicodeCase {
    const char* name;
    std::string bytes;
    // Compared as pairs, since Describe leaves the code point out. Extended keys appear here as
    // {0, 0}, so their scan codes are not checked by this test.
    std::vector<std::pair<int, char32_t>> want;  // CP437 code, code point
  };
  const std::vector<UnicodeCase> cases = {
      {"typed ascii", "aZ", {{'a', U'a'}, {'Z', U'Z'}}},
      {"typed cp437 letter", "\xC3\xA9", {{130, U'\u00E9'}}},
      {"pasted letters", "\x1B[200~\xC3\xA9x\x1B[201~", {{130, U'\u00E9'}, {'x', U'x'}}},
      {"folded: each character its own", "\xC5\x99", {{'r', U'r'}}},
      {"folded dash", "\xE2\x80\x94", {{'-', U'-'}, {'-', U'-'}}},
      {"refused keeps its code point", "\xE4\xB8\xAD", {{0, U'\u4E2D'}}},
      {"pasted refused", "\x1B[200~\xF0\x9F\x98\x80\x1B[201~", {{0, U'\U0001F600'}}},
      {"enter and ctrl carry none", "\r\x01", {{13, 0}, {1, 0}}},
      {"extended carries none", "\x1B[A", {{0, 0}}},
  };
  for (const UnicodeCase& c : cases) {
    std::vector<std::pair<int, char32_t>> got;
    for (const InputEvent& e : ParseAll(c.bytes))
      if (const auto* k = std::get_if<KeyEvent>(&e)) got.emplace_back(k->ch, k->unicode);
    EXPECT_EQ(got, c.want) << c.name << ": " << Printable(c.bytes);
  }
}

// With Unicode kept, a character CP437 lacks is one refused key with its code
// point instead of its folded form; what CP437 has is as before.
TEST(KeyParser, KeptUnicodeIsNotFolded) {
  // Typed and pasted text must give the same codes and code points, so one expected list serves
  // both runs.
  for (const bool paste : {false, true}) {
    KeyParser p;
    p.SetKeepUnicode(true);
    std::vector<InputEvent> out;
    const std::string text = "\xC5\x99\xE2\x80\x94\xC3\xA9" "a";  // r-caron, em dash, e-acute, a
    p.Feed(paste ? "\x1B[200~" + text + "\x1B[201~" : text, 1000, out);
    p.Tick(1000 + KeyParser::kEscTimeoutMs, out);
    std::vector<std::pair<int, char32_t>> got;
    for (const InputEvent& e : out)
      if (const auto* k = std::get_if<KeyEvent>(&e)) got.emplace_back(k->ch, k->unicode);
    // By default the r-caron would fold to "r" and the em dash to two "-" keys. Here each is a
    // single key with code 0, while the e-acute keeps its CP437 code 130.
    const std::vector<std::pair<int, char32_t>> want = {{0, U'\u0159'}, {0, U'\u2014'}, {130, U'\u00E9'}, {'a', U'a'}};
    EXPECT_EQ(got, want) << (paste ? "pasted" : "typed");
  }
}

// Every sequence split at every byte into two reads 10 ms apart decodes as
// in one read.
TEST(KeyParser, SplitReadsDecodeAlike) {
  for (const Case& c : KeyCases()) {
    // Starts at 1 and stops before the size so that neither piece is empty. A three-byte sequence
    // is cut after bytes 1 and 2; a one-byte row has no cut and is skipped.
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      KeyParser p;
      std::vector<InputEvent> out;
      p.Feed(c.bytes.substr(0, cut), 1000, out);
      // A Tick inside the Esc timeout must not release or drop the first piece. Were the timeout
      // 10 ms or less, cuts right after an Esc would come out as a separate Esc key.
      p.Tick(1010, out);
      p.Feed(c.bytes.substr(cut), 1020, out);
      p.Tick(1020 + KeyParser::kEscTimeoutMs, out);
      EXPECT_EQ(Describe(out), Describe(c.want)) << c.name << " cut at " << cut << ": " << Printable(c.bytes);
    }
  }
}

// Covers a paste whose closing "\x1B[201~" never arrives. Without a time limit, later keys would
// go on being taken as pasted text.
TEST(KeyParser, PasteWithoutItsEndIsOverWhenItsBytesStop) {
  KeyParser p;
  std::vector<InputEvent> out;
  p.Feed("\x1B[200~ab", 0, out);
  EXPECT_TRUE(p.pasting());
  p.Feed("\x1BOP", 100, out);  // still within the paste: text
  // The gap since the previous feed is exactly kPasteTimeoutMs, so reaching the limit is enough.
  // No Tick is called: Feed itself has to notice that the paste is over before it decodes these
  // bytes.
  p.Feed("\x1BOP", 100 + KeyParser::kPasteTimeoutMs, out);  // the paste is over: F1
  // The same three bytes read in two ways: inside the paste they are a refused Esc (0;0), "O" (79)
  // and "P" (80), and after it the F1 key, 0;59.
  EXPECT_EQ(Describe(out), "text 97 text 98 text 0;0 text 79 text 80 0;59");
  EXPECT_FALSE(p.pasting());
}

TEST(KeyParser, LoneEscWaitsForTheTimeout) {
  KeyParser p;
  std::vector<InputEvent> out;
  p.Feed("\x1B", 100, out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(p.pending());
  // Esc came at 100 and the timeout is 50 ms, so at 120 there are 150 - 120 = 30 ms left. The
  // times in this test and the next three are written out for a 50 ms timeout and have to change
  // with kEscTimeoutMs.
  EXPECT_EQ(p.MsUntilTimeout(120), 30u);
  p.Tick(149, out);
  EXPECT_TRUE(out.empty()) << "Esc came before the timeout";
  // The limit is inclusive: held at 149, released at 150.
  p.Tick(150, out);
  EXPECT_EQ(Describe(out), "27");
  EXPECT_FALSE(p.pending());
}

TEST(KeyParser, EscThenAKeyAfterTheTimeoutIsTwoKeys) {
  KeyParser p;
  std::vector<InputEvent> out;
  p.Feed("\x1B", 0, out);
  // At 60 ms the Esc has already gone out as 27, so the "u" that follows is a plain 117 and not
  // Alt+U.
  p.Tick(60, out);
  p.Feed("u", 70, out);
  EXPECT_EQ(Describe(out), "27 117");
}

TEST(KeyParser, EscAndSequenceInTimeIsAlt) {
  KeyParser p;
  std::vector<InputEvent> out;
  p.Feed("\x1B", 0, out);
  p.Tick(30, out);
  // 40 ms after the Esc, still within the timeout, so the two bytes join into Alt+U, scan code 22.
  p.Feed("u", 40, out);
  EXPECT_EQ(Describe(out), "0;22");
}

TEST(KeyParser, SequenceSplitAcrossReadsWaitsFromTheLastByte) {
  KeyParser p;
  std::vector<InputEvent> out;
  p.Feed("\x1B[1", 0, out);
  p.Tick(40, out);
  p.Feed(";5", 45, out);
  p.Tick(90, out);  // 45 ms after the last byte: still waiting
  EXPECT_TRUE(out.empty());
  // 91 ms after the first byte but 46 ms after the last one. Counting from the start of the
  // sequence would have dropped it; each new read restarts the wait.
  p.Feed("D", 91, out);
  EXPECT_EQ(Describe(out), "0;115");
}

TEST(KeyParser, Utf8SplitAcrossReads) {
  KeyParser p;
  std::vector<InputEvent> out;
  p.Feed("x\xC3", 0, out);
  // The "x" is delivered at once; the lead byte behind it waits without holding up what came
  // before.
  EXPECT_EQ(Describe(out), "120");
  p.Feed("\xA9", 5, out);
  EXPECT_EQ(Describe(out), "120 text 130");
}

// The parameters go on far past any real sequence and across two reads. The "A" must still be
// taken as the final byte: it neither moves the cursor nor gets typed, and the "x" after it is an
// ordinary key.
TEST(KeyParser, OverlongSequenceIsSkippedToItsEnd) {
  KeyParser p;
  std::vector<InputEvent> out;
  p.Feed("\x1B[" + std::string(100, '1'), 0, out);
  p.Feed(std::string(100, ';') + "Ax", 1, out);
  EXPECT_EQ(Describe(out), "120");
  EXPECT_FALSE(p.pending());
}

// The buttons form a mask of what is held: left 1, right 2, middle 4. The parser keeps it between
// reports, since each names one button: a right press while left is down gives 1 + 2 = 3, and
// releasing left leaves 2.
TEST(KeyParser, SgrMousePressDragRelease) {
  KeyParser p;
  std::vector<InputEvent> out;
  p.Feed("\x1B[<0;10;5M", 0, out);   // left press at column 10, row 5
  p.Feed("\x1B[<32;12;6M", 1, out);  // drag with left held
  p.Feed("\x1B[<2;12;6M", 2, out);   // right press too
  p.Feed("\x1B[<0;12;6m", 3, out);   // left release
  p.Feed("\x1B[<2;13;7m", 4, out);   // right release
  p.Feed("\x1B[<64;1;1M", 5, out);   // wheel: no event
  p.Feed("\x1B[<1;80;25M", 6, out);  // middle press
  EXPECT_EQ(Describe(out),
            "mouse r5 c10 b1 mouse r6 c12 b1 mouse r6 c12 b3 mouse r6 c12 b2 mouse r7 c13 b0 mouse r25 c80 b4");
}

TEST(KeyParser, SgrMouseSplitAndClamped) {
  KeyParser p;
  std::vector<InputEvent> out;
  p.Feed("\x1B[<0;5", 0, out);
  // The split falls inside a number, so the column reads 5000 and is limited to 1000. Row 0 is
  // raised to 1, as rows and columns count from 1.
  p.Feed("000;0M", 1, out);
  EXPECT_EQ(Describe(out), "mouse r1 c1000 b1");
}

// The older form has three raw bytes after "\x1B[M" and no final byte, so the parser must count
// them. Its release code, 3, doesn't say which button went up; the expected mask after it is 0.
TEST(KeyParser, X10MousePressDragRelease) {
  KeyParser p;
  std::vector<InputEvent> out;
  // Values + 32: left press at column 3, row 2; drag to column 4; release.
  p.Feed(std::string("\x1B[M") + char(32 + 0) + char(32 + 3) + char(32 + 2), 0, out);
  p.Feed(std::string("\x1B[M") + char(32 + 32) + char(32 + 4) + char(32 + 2), 1, out);
  // Cut after the button byte: the two coordinate bytes come in the next read and must not be
  // typed as "$" and a quotation mark.
  p.Feed(std::string("\x1B[M") + char(32 + 3), 2, out);
  p.Feed(std::string() + char(32 + 4) + char(32 + 2), 3, out);
  // Column 200 is byte 232.
  p.Feed(std::string("\x1B[M") + char(32 + 2) + static_cast<char>(232) + char(32 + 25), 4, out);
  EXPECT_EQ(Describe(out), "mouse r2 c3 b1 mouse r2 c4 b1 mouse r2 c4 b0 mouse r25 c200 b2");
}

TEST(KeyParser, KeysBetweenMouseReportsStayInOrder) {
  // Reports and keys share one output vector, so the order of the bytes is the order of the
  // events: "a", press, "b", release, cursor up.
  EXPECT_EQ(Describe(ParseAll("a\x1B[<0;2;3Mb\x1B[<0;2;3m\x1B[A")), "97 mouse r3 c2 b1 98 mouse r3 c2 b0 0;72");
}

}  // namespace
}  // namespace zeb
