// Key input and the two field editors every screen uses.
#pragma once

#include <optional>
#include <string>

#include "platform/key.h"       // Key, kKeyF1 ..., kKeyCtrlA ...
#include "platform/keyboard.h"  // AltScanFor, AltKeyChar
#include "store/catalog_format.h"  // TextCharset

namespace zeb {

class Program;

// A key without waiting: none when no key waits.
Key ReadKey(Program& prog);
// Waits for a key (sleeping meanwhile) and returns it.
Key WaitKey(Program& prog);
// Between the entries of a long run: takes Esc (stop) or F8 (pause) from
// the keyboard when it is the next key waiting; any other key typed ahead
// stays for whatever reads keys next.
enum class WaitingKey { kNone, kEscape, kPause };
[[nodiscard]] WaitingKey TakeEscOrPause(Program& prog);

// How an editor finished.
enum class EditResult {
  kForward,   // Enter, Tab, Down, the field filled up or the cursor left it to the right
  kBackward,  // Shift+Tab, Up, Left at the first position of the line editor
  kEscape,    // Esc or the right mouse button
  kClick,     // a left click (line editor only); the text is left unchanged
  kTooLong,   // the text was longer than its field: nothing was edited
};

// How a key finishes a field: forward for Enter, Tab and Down, backward for
// Shift+Tab and Up, escape for Esc; nothing for any other key.
[[nodiscard]] std::optional<EditResult> FieldExit(const Key& key);

// Refreshes " CAP " (row 25, column 69) and " NUM " (row 25, column 75)
// when the lock states have changed since they were last shown.
void ShowLockKeys(Program& prog);

// The normal and the block cursor shapes of the display.
void NormalCursor(Program& prog);
void BlockCursor(Program& prog);

// Waits for a yes or no answer: a key ("Y" or "y" is yes, any other key no),
// the right button (no), or a left click: on the "Y" at (row, yesColumn)
// yes, on the "N" at (row, noColumn) no, and anywhere else what `otherClicks`
// says.
enum class OtherClicks {
  kAnswerNo,  // a click beside both letters is no
  kIgnored,   // a click beside both letters does nothing; the question stays
};
[[nodiscard]] bool AskYesNo(Program& prog, int row, int yesColumn, int noColumn = 0,
                            OtherClicks otherClicks = OtherClicks::kAnswerNo);

// Waits for yes, no or neither: "Y" or "y" (or a left click on the "Y" at
// (row, yesColumn)) is yes, "N" or "n" (or a click on the "N" at (row,
// noColumn)) no, Esc (F10) or the right button neither; other keys and
// clicks are passed over.
enum class YesNoEsc { kYes, kNo, kEscape };
[[nodiscard]] YesNoEsc AskYesNoOrEsc(Program& prog, int row, int yesColumn, int noColumn);

struct ClickPosition {
  int x = 0, y = 0;  // pixels
};

// The field the line editor edits at the cursor.
struct LineField {
  int maxLength = 0;
  int attr = 7;
  bool digitsOnly = false;           // other characters are refused with the warning tune
  bool upperCase = false;            // letters are typed in upper case
  ClickPosition* click = nullptr;    // where a left click finished the field
  bool keepOnClick = false;          // a left click keeps the text as typed, as Enter does;
                                     // otherwise the text is left as it was passed in
  TextCharset charset = TextCharset::kCp437;  // the text's: a UTF-8 catalog's text is UTF-8
};

// In a UTF-8 field `maxLength` counts bytes, as the line widths of the entry
// file do, and the editor shows and edits characters: the cursor moves over
// whole characters (a letter with the combining marks after it is one), a
// character takes its cells on the screen (two for a double-width one, so
// the field's cells never outnumber its bytes) and the text is never cut
// inside a character. A typed or pasted character that does not fit the
// bytes left is refused with the warning tune, as is a combining mark with
// no letter before it; a mark that Unicode composes with its letter is
// stored composed. The upper-case and digits-only options act on ASCII
// letters and digits as in a CP437 field. A CP437 field is one byte a
// character and a cell, as the field editors always were.

// What an editor does after one key or click: go on (empty) or finish with
// its result.
using EditStep = std::optional<EditResult>;

// The line editor as an object: it edits `text` in a field of
// `field.maxLength` characters that starts where the cursor was when it was
// made, and takes one key or click at a time. A screen that reads keys
// itself feeds it; `LineEditor` below is the loop that does so.
//
//   LineEditorState editor(prog, text, field);
//   EditStep step = editor.Begin();
//   while (!step) step = editor.Key(WaitKey(prog));
//
// `text` (whose lifetime exceeds the object's) is written when the editor
// finishes: the first L characters of the work text for Enter and the other
// exit keys, for a field that filled up or was left to the right; it is
// left unchanged for kTooLong, and for a click unless `field.keepOnClick`.
// After a result the object takes no more keys: it gives that result again.
class LineEditorState {
 public:
  LineEditorState(Program& prog, std::string& text, const LineField& field);

  // Shows the text in the field with the cursor at its start, or returns
  // kTooLong at once (nothing drawn) when the text is longer than the field.
  // A field of no characters finishes at once (kForward).
  [[nodiscard]] EditStep Begin();
  // One key (never none): edits, moves or finishes.
  [[nodiscard]] EditStep Key(const zeb::Key& key);
  // One typed or pasted character: typed as a key of its text would be, or
  // refused with the warning tune (in a CP437 field a character CP437
  // lacks; in a UTF-8 field one that does not fit).
  [[nodiscard]] EditStep Character(char32_t character);
  // A left click at this pixel position finishes the field (kClick).
  [[nodiscard]] EditResult Click(ClickPosition at);
  // No key waiting: refreshes the CAP and NUM flags.
  void Idle();

  // The text as it now stands in the field (the first L bytes).
  [[nodiscard]] std::string Text() const;
  // The cursor position in the field, from 1 (one beyond the field when the
  // cursor left it to the right): a byte of the text, so in a UTF-8 field
  // the first byte of a character.
  [[nodiscard]] int Cursor() const { return p_; }
  [[nodiscard]] bool InsertMode() const { return insert_; }

 private:
  void Restart(const std::string& from);  // the work text from `from`, cursor at the start
  EditStep Settle();                      // after a key: the lock flags, insert mode, the field's end
  EditResult Finish(EditResult result);
  void PlaceCursor();
  void PrintFrom(int from);  // reprints the work text from position `from` on
  void DeleteAt(int at);     // takes out the character at `at`; the rest moves left
  void Type(unsigned char ch);
  EditStep TypeText(unsigned char ch);  // a CP437 text character typed
  EditStep AfterTyping();               // a full field finishes
  // UTF-8 fields: types one character, or refuses it (false) when it does
  // not fit.
  bool TypeUtf8(char32_t character);
  // Positions are bytes of the work text, from 1; a UTF-8 character takes
  // several. The bytes of the character at `at` (a blank beyond the text
  // is one), of the one that ends before `at`, and the screen column of `at`.
  int CharBytesAt(int at) const;
  int CharBytesBefore(int at) const;
  int ColumnOf(int at) const;

  Program& prog_;
  std::string& text_;
  const LineField field_;
  const std::string original_;  // the text as it was passed in (Alt+R)
  const bool utf8_;             // a UTF-8 field
  int page_ = 0, row_ = 0, column_ = 0;  // where the field starts
  std::string work_;            // the field's text, blank-padded to its length
  int length_ = 0;              // L: the bytes of the text in the field
  int p_ = 1;                   // the cursor position, from 1
  bool insert_ = false;
  bool finished_ = false;       // a result was given; it is given again for any later key
  EditResult result_ = EditResult::kForward;
};

// Shows a field's text as the line editor shows it, at the cursor in `attr`:
// blank-padded to `width` cells, a CP437 text byte for byte, a UTF-8 text as
// its characters (`width` bytes of it never take more cells). The cursor
// does not move.
void PrintFieldText(Program& prog, std::string_view text, int width, int attr, TextCharset charset);

// Edits `text` in a field of `field.maxLength` characters at the cursor.
[[nodiscard]] EditResult LineEditor(Program& prog, std::string& text, const LineField& field);

// The field the number editor edits at the cursor.
struct NumberField {
  int width = 0;
  int attr = 7;
};

// The number editor as an object: it edits a whole number right-aligned in a
// field of `field.width` characters that starts where the cursor was when it
// was made, one key at a time (fed as `LineEditorState` is). `value` (whose
// lifetime exceeds the object's) becomes what the field reads when the
// editor finishes, whatever the result but kTooLong.
class NumberEditorState {
 public:
  NumberEditorState(Program& prog, double& value, const NumberField& field);

  // Shows the value, or returns kTooLong at once (nothing drawn) when its
  // text is wider than the field.
  [[nodiscard]] EditStep Begin();
  // One key string (never empty); the right button is fed as Esc.
  [[nodiscard]] EditStep Key(const zeb::Key& key);
  // No key waiting: refreshes the CAP and NUM flags.
  void Idle();

  // The field as shown, blank-padded to its width.
  [[nodiscard]] const std::string& Field() const { return field_; }
  // The cursor position in the field, from 1.
  [[nodiscard]] int Cursor() const { return pos_; }
  // Whether typing overwrites (otherwise digits enter from the right).
  [[nodiscard]] bool Overwriting() const { return overwrite_; }

 private:
  EditStep Restart();  // the field from the value, the cursor where typing starts
  EditStep Settle();   // after a key: the lock flags, the field's end
  EditResult Finish(EditResult result);
  void Show();
  char& At(int i) { return field_[static_cast<size_t>(i - 1)]; }
  void BlankUnderCursor();  // Del: a blank at the first position or after a blank

  Program& prog_;
  double& value_;
  const int width_;
  const int attr_;
  int page_ = 0, row_ = 0, column_ = 0;  // where the field starts
  std::string field_;
  int pos_ = 1;
  bool overwrite_ = false;
  bool finished_ = false;       // a result was given; it is given again for any later key
  EditResult result_ = EditResult::kForward;
};

// Edits a whole number right-aligned in a field of `field.width` characters.
[[nodiscard]] EditResult NumberEditor(Program& prog, double& value, const NumberField& field);

}  // namespace zeb
