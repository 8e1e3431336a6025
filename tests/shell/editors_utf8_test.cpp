// The line editor in a UTF-8 field: the field's length counts bytes, the
// editor shows and edits whole characters, and a character that does not fit
// the bytes left is refused with the warning tune.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/input.h"
#include "platform/keyparser.h"
#include "shell/basic_text.h"
#include "shell/editors.h"
#include "shell/program.h"
#include "support/session.h"

namespace zeb {
namespace {

using test::HeadlessSession;

constexpr int kRow = 5, kColumn = 10;

// The key a terminal gives for a typed character in a UTF-8 catalog: ASCII
// as its own key, a character CP437 has as its CP437 code, any other as the
// refused character that keeps its code point; each with its code point.
Key TypedKey(char32_t character) {
  if (character < 127) return Key::Char(static_cast<int>(character), character);
  const int code = UnicodeToCp437(character);
  return Key::Text(code >= 127 ? code : 0, character);
}

// Keys from a UTF-8 script: each character typed, "<Name>" a named key,
// "<U+XXXX>" the character with that code point typed.
std::vector<Key> KeysOf(std::string_view script) {
  struct Named {
    std::string_view name;
    Key key;
  };
  const Named named[] = {
      {"Left", Key::Scan(kScanLeft)},       {"Right", Key::Scan(kScanRight)},
      {"Home", Key::Scan(kScanHome)},       {"End", Key::Scan(kScanEnd)},
      {"Ins", Key::Scan(kScanIns)},         {"Del", Key::Scan(kScanDel)},
      {"C-Left", Key::Scan(kScanCtrlLeft)}, {"C-Right", Key::Scan(kScanCtrlRight)},
      {"C-End", Key::Scan(kScanCtrlEnd)},   {"A-R", Key::Scan(AltScanFor('R'))},
      {"BS", Key::Char(kKeyBackspace)},     {"Enter", Key::Char(kKeyEnter)},
      {"PasteEnd", Key::Text(13, U'\r')},   {"Refused", Key::Text(0)},
  };
  std::vector<Key> out;
  while (!script.empty()) {
    if (script[0] == '<') {
      const size_t close = script.find('>');
      const std::string_view name = script.substr(1, close - 1);
      script.remove_prefix(close + 1);
      if (name.starts_with("U+")) {
        out.push_back(TypedKey(static_cast<char32_t>(std::stoul(std::string(name.substr(2)), nullptr, 16))));
        continue;
      }
      bool found = false;
      for (const Named& n : named) {
        if (n.name == name) {
          out.push_back(n.key);
          found = true;
        }
      }
      EXPECT_TRUE(found) << "no key named " << name;
      continue;
    }
    char32_t character = 0;
    const size_t bytes = DecodeUtf8(script, character);
    out.push_back(TypedKey(character));
    script.remove_prefix(bytes);
  }
  return out;
}

std::string ResultName(EditStep step) {
  if (!step) return "go on";
  switch (*step) {
    case EditResult::kForward: return "forward";
    case EditResult::kBackward: return "backward";
    case EditResult::kEscape: return "escape";
    case EditResult::kClick: return "click";
    case EditResult::kTooLong: return "too long";
  }
  return "?";
}

struct Utf8Case {
  const char* name;
  int maxLength;       // bytes
  std::string start;
  std::string_view keys;
  std::string text;    // the editor's text after the keys (UTF-8)
  int cursorCells;     // the cursor's column in the field, from 0 (while it goes on)
  EditStep result;     // what the last key gave
  size_t tunes = 0;
  LineField options = {};
};

// The row of the field as it shows, without its trailing blanks: blanks up
// to the field, then the field's characters.
std::string FieldRow(const HeadlessSession& s) { return TrimRight(s.Row(kRow)); }
std::string RowWith(std::string_view shown) { return std::string(kColumn - 1, ' ') + TrimRight(std::string(shown)); }

TEST(LineEditorUtf8, TypedTextInEveryScript) {
  const EditStep goOn, fwd = EditResult::kForward;
  const Utf8Case cases[] = {
      {"Czech", 10, "", "Dvořák", "Dvořák", 6, goOn},
      {"Polish", 20, "", "Stanisław Łódź", "Stanisław Łódź", 14, goOn},
      {"Nordic", 20, "", "Søren Øda Ålund", "Søren Øda Ålund", 15, goOn},
      {"Turkish", 20, "", "Çiğdem Yılmaz", "Çiğdem Yılmaz", 13, goOn},
      {"Vietnamese, composed", 20, "", "Ngũgĩ Nguyễn", "Ngũgĩ Nguyễn", 12, goOn},
      {"Vietnamese, with combining marks: stored composed", 20, "", "Nguye<U+0302><U+0303>n", "Nguyễn", 6, goOn},
      {"Greek", 20, "", "Αθήνα", "Αθήνα", 5, goOn},
      {"Cyrillic", 30, "", "Достоевский", "Достоевский", 11, goOn},
      {"a CJK name takes two cells a character", 20, "", "村上春樹", "村上春樹", 8, goOn},
      {"an emoji takes two cells", 10, "", "a📚b", "a📚b", 4, goOn},
      {"a mark Unicode does not compose stays after its letter", 10, "", "x<U+0301>y", "x\u0301y", 2, goOn},
      {"the field fills by bytes and finishes", 7, "", "Dvořá", "Dvořá", 5, fwd},
      {"a CJK name filling the field finishes", 12, "", "村上春樹", "村上春樹", 8, fwd},
      {"a character without room is refused", 6, "", "Dvořák", "Dvořk", 5, fwd, 1},
      {"a CJK character without room is refused", 4, "", "ab村c", "abc", 3, goOn, 1},
      {"a combining mark with no letter before it is refused", 5, "", "<U+0301>a", "a", 1, goOn, 1},
      {"a pasted line end is refused", 5, "", "ř<PasteEnd>", "ř", 1, goOn, 1},
      {"a refused key without a code point is refused", 5, "", "a<Refused>", "a", 1, goOn, 1},
      {"upper case changes a to z only", 10, "", "ařz", "AřZ", 3, goOn, 0, {.upperCase = true}},
      {"digits only refuses a letter outside ASCII", 10, "", "1ř2", "12", 2, goOn, 1, {.digitsOnly = true}},
  };
  for (const Utf8Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessSession s;
    Program prog(s.platform());
    s.platform().screen().SetCursor(-1, kRow, kColumn);
    std::string text = c.start;
    LineField field = c.options;
    field.maxLength = c.maxLength;
    field.attr = 0x70;
    field.charset = TextCharset::kUtf8;
    LineEditorState editor(prog, text, field);
    EditStep step = editor.Begin();
    const std::vector<Key> keys = KeysOf(c.keys);
    for (size_t i = 0; i < keys.size(); ++i) {
      ASSERT_FALSE(step) << "finished (" << ResultName(step) << ") before key " << i;
      step = editor.Key(keys[i]);
    }
    EXPECT_EQ(ResultName(step), ResultName(c.result));
    EXPECT_EQ(editor.Text(), c.text);
    EXPECT_EQ(text, step ? c.text : c.start);
    EXPECT_EQ(s.backend().tunes.size(), c.tunes);
    // A mark Unicode does not compose with its letter is not shown.
    EXPECT_EQ(FieldRow(s), RowWith(c.text == "x\u0301y" ? "xy" : c.text));
    EXPECT_EQ(s.Attr(kRow, kColumn + c.maxLength - 1), 0x70);
    if (!step) {
      EXPECT_EQ(s.platform().screen().cursor(-1).column, kColumn + c.cursorCells);
    }
  }
}

struct MoveCase {
  const char* name;
  int maxLength;
  std::string start;
  std::string_view keys;
  std::string text;
  std::string shown;  // the field's cells as the row shows them
  int cursor;         // the editor's position: a byte, from 1
  int cursorCells;
  EditStep result;
  size_t tunes = 0;
};

TEST(LineEditorUtf8, MovingAndEditingWholeCharacters) {
  const EditStep goOn, fwd = EditResult::kForward, back = EditResult::kBackward;
  const MoveCase cases[] = {
      {"Left from the end lands on whole characters", 10, "Dvořák", "<End><Left><Left><Left>", "Dvořák", "Dvořák    ",
       4, 3, goOn},
      {"Del takes a whole character", 10, "Dvořák", "<End><Left><Left><Left><Del>", "Dvoák", "Dvoák     ", 4, 3, goOn},
      {"Backspace takes a whole emoji", 10, "a📚b", "<End><Left><BS>", "ab", "ab        ", 2, 1, goOn},
      {"Right over a letter and its mark", 10, "x\u0301y", "<Right>", "x\u0301y", "xy        ", 4, 1, goOn},
      {"Right over a CJK character moves two cells", 10, "村上", "<Right>", "村上", "村上    ", 4, 2, goOn},
      {"Left at the start goes back", 10, "ř", "<Right><Left><Left>", "ř", "ř         ", 1, 0, back},
      {"Right beyond the field counts bytes", 3, "ř", "<Right><Right>", "ř", "ř  ", 4, 2, fwd},
      {"End in a field full of bytes leaves it", 6, "村上", "<End>", "村上", "村上  ", 7, 4, fwd},
      {"overwriting with a longer character", 4, "abc", "ř", "řbc", "řbc ", 3, 1, goOn},
      {"overwriting with a shorter character clears the freed cell", 4, "村a", "b", "ba", "ba  ", 2, 1, goOn},
      {"overwriting that would overflow is refused", 4, "abcd", "ř", "abcd", "abcd", 1, 0, goOn, 1},
      {"typing after blanks beyond the text", 6, "ř", "<End><Right>ž", "ř ž", "ř ž   ", 6, 3, goOn},
      {"insert mode that fills the bytes finishes", 4, "ab", "<Right><Ins>ř", "ařb", "ařb ", 4, 2, fwd},
      {"insert mode refuses what overflows", 4, "abc", "<Ins>ř", "abc", "abc ", 1, 0, goOn, 1},
      {"Ins with the bytes full is refused", 4, "řab", "<Ins>x", "xab", "xab ", 2, 1, goOn},
      {"Ctrl+Left and Ctrl+Right land on words", 20, "Łódź Żółw", "<End><C-Left>", "Łódź Żółw",
       "Łódź Żółw           ", 9, 5, goOn},
      {"Ctrl+End cuts at a character", 20, "Łódź Żółw", "<Right><C-End>", "Ł", "Ł                   ", 3, 1, goOn},
      {"Alt+R restores the text passed in", 10, "Søren", "<C-End>x<A-R>", "Søren", "Søren     ", 1, 0, goOn},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessSession s;
    Program prog(s.platform());
    s.platform().screen().SetCursor(-1, kRow, kColumn);
    std::string text = c.start;
    LineEditorState editor(prog, text, {.maxLength = c.maxLength, .attr = 0x70, .charset = TextCharset::kUtf8});
    EditStep step = editor.Begin();
    const std::vector<Key> keys = KeysOf(c.keys);
    for (size_t i = 0; i < keys.size(); ++i) {
      ASSERT_FALSE(step) << "finished (" << ResultName(step) << ") before key " << i;
      step = editor.Key(keys[i]);
    }
    EXPECT_EQ(ResultName(step), ResultName(c.result));
    EXPECT_EQ(editor.Text(), c.text);
    EXPECT_EQ(editor.Cursor(), c.cursor);
    EXPECT_EQ(s.backend().tunes.size(), c.tunes);
    EXPECT_EQ(FieldRow(s), RowWith(c.shown));
    if (!step) {
      EXPECT_EQ(s.platform().screen().cursor(-1).column, kColumn + c.cursorCells);
    }
  }
}

// The same keys in a CP437 field: a character CP437 lacks is refused as it
// always was, and what CP437 has is one byte.
TEST(LineEditorUtf8, ACp437FieldStaysOneByteACharacter) {
  HeadlessSession s;
  Program prog(s.platform());
  s.platform().screen().SetCursor(-1, kRow, kColumn);
  std::string text;
  LineEditorState editor(prog, text, {.maxLength = 10, .attr = 0x70});
  ASSERT_FALSE(editor.Begin());
  for (const Key& key : KeysOf("Dvořák")) ASSERT_FALSE(editor.Key(key));
  EXPECT_EQ(editor.Text(), "Dvo\xA0k");  // á is CP437's 160; ř is refused
  EXPECT_EQ(s.backend().tunes.size(), 1u);
  EXPECT_EQ(editor.Cursor(), 6);
}

// Terminal bytes as the terminal backend parses them: unfolded while a
// UTF-8 field is edited (keepUnicode), folded otherwise.
HeadlessSession& TerminalInput(HeadlessSession& s, std::string_view bytes, bool keepUnicode) {
  KeyParser parser;
  parser.SetKeepUnicode(keepUnicode);
  std::vector<InputEvent> events;
  parser.Feed(bytes, 0, events);
  parser.Tick(KeyParser::kEscTimeoutMs, events);
  s.backend().Add(BurstStep{std::move(events)});
  return s;
}

// Typed and pasted text of many scripts, from the terminal's bytes to the
// text the line editor hands back; the keyboard keeps Unicode only while a
// UTF-8 field is edited.
TEST(LineEditorUtf8, TypedAndPastedThroughTheKeyboard) {
  const std::string names[] = {"Dvořák", "Stanisław Łódź", "Søren Ålund", "Çiğdem Yılmaz", "Nguyễn Ngũgĩ",
                               "Αθήνα", "Достоевский", "村上春樹", "📚 Ωmega"};
  for (const std::string& name : names) {
    for (const bool pasted : {false, true}) {
      SCOPED_TRACE(name + (pasted ? " pasted" : " typed"));
      HeadlessSession s;
      bool keptWhileEditing = false;
      TerminalInput(s, pasted ? "\x1B[200~" + name + "\x1B[201~" : name, true)
          .Check([&] { keptWhileEditing = s.backend().keepUnicode(); })
          .Press(test::keys::Enter);
      std::string text;
      EditResult exit = EditResult::kEscape;
      s.Run([&](Platform& p) {
        Program prog(p);
        p.screen().SetCursor(-1, kRow, kColumn);
        exit = LineEditor(prog, text, {.maxLength = 40, .attr = 0x70, .charset = TextCharset::kUtf8});
      });
      EXPECT_EQ(exit, EditResult::kForward);
      EXPECT_EQ(text, name);
      EXPECT_EQ(FieldRow(s), RowWith(name));
      EXPECT_TRUE(keptWhileEditing);
      EXPECT_FALSE(s.backend().keepUnicode());  // as it was before the editor
      EXPECT_EQ(s.backend().tunes.size(), 0u);
    }
  }
}

// In a CP437 field the keyboard folds as it always did.
TEST(LineEditorUtf8, ACp437FieldKeepsTheKeyboardFolding) {
  HeadlessSession s;
  bool kept = true;
  TerminalInput(s, "Dvořák", false).Check([&] { kept = s.backend().keepUnicode(); }).Press(test::keys::Enter);
  std::string text;
  s.Run([&](Platform& p) {
    Program prog(p);
    p.screen().SetCursor(-1, kRow, kColumn);
    (void)LineEditor(prog, text, {.maxLength = 40, .attr = 0x70});
  });
  EXPECT_FALSE(kept);
  EXPECT_EQ(text, "Dvor\xA0k");  // ř folded, á CP437's 160
}

// A character handed to the editor as it is (not as a key): a CP437 field
// types it as its CP437 code or refuses it.
TEST(LineEditorUtf8, CharactersHandedToACp437Field) {
  HeadlessSession s;
  Program prog(s.platform());
  s.platform().screen().SetCursor(-1, kRow, kColumn);
  std::string text;
  LineEditorState editor(prog, text, {.maxLength = 10, .attr = 0x70});
  ASSERT_FALSE(editor.Begin());
  for (const char32_t c : {U'S', U'\u00F8', U'\u00E9', U'\u0159', U'\u2502'}) ASSERT_FALSE(editor.Character(c));
  EXPECT_EQ(editor.Text(), "S\x82\xB3");  // ø and ř refused; é and the line character are CP437's
  EXPECT_EQ(s.backend().tunes.size(), 2u);
}

}  // namespace
}  // namespace zeb
