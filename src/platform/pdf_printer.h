// A printer that makes a PDF: the byte stream the program sends to its
// printer, drawn as the pages a line printer would give.
//
// What it renders. The bytes are CP437, interpreted as a dot-matrix printer
// of the program's time interprets them (the common ESC/P codes):
//
//   CR         back to the left margin (what follows overprints the line)
//   LF         the next line, at the left margin
//   FF         the rest of the page is left empty; the next page begins
//   BS         back one character (never left of the margin): the next
//              character overprints. The same character again makes it bold,
//              "_" underlines it, another character is printed over it
//   HT         on to the next tab stop (every 8 characters)
//   SI, ESC SI condensed print (17 characters an inch); DC2 ends it
//   SO, ESC W 1  double width (SO until the line ends or DC4; ESC W 0 ends)
//   ESC E / F  bold on / off;  ESC G / H  double strike (drawn bold) on / off
//   ESC - n    underline on (n = 1) or off (n = 0)
//   ESC 4 / 5  italic on / off;  ESC M / P  elite (12 an inch) / pica (10)
//   ESC C n    the page length: n lines (ESC C 0 n: n inches at 6 lines)
//   ESC @      everything back to the start
//
// Other escape sequences are read and passed over (with the parameter bytes
// of those that take one), as are the other control codes and NUL. Every
// other code 32..255, 127 included, is a character drawn with the glyph the
// screen shows for it (cp437.h): letters, the box-drawing and block
// characters, the symbols.
//
// A stream of a UTF-8 catalog's text (SetUtf8) has the same control codes;
// its well-formed UTF-8 sequences are characters, each in one cell (a
// sequence may be split between two writes), and every other byte from 128
// on is a CP437 byte (the program's own titles and frames beside the
// catalog's text, as charset.h's MixedTextToUtf8 reads them).
//
// How it renders. A page holds `paperLength` lines (the catalog's paper
// length, set before each page begins; ESC C in the stream overrides it);
// the line after the last one of a page begins the next page, as a form
// feed does. Lines are spaced 6 to the inch, closer when the page would not
// hold them; characters are placed in cells 1/10 inch wide at pica pitch
// (narrower for elite and condensed, wider for double width), 80 pica
// characters across the printable width, and a page whose longest line is
// wider is narrowed to fit. Each run of characters is drawn with pango in a
// monospaced font (DejaVu Sans Mono, else the system's monospace font),
// stretched to its cells so that columns line up whatever the font's own
// width; cairo writes the PDF. The paper is A4 or US letter (PdfPaperNamed)
// with half-inch margins.
//
// The document is written to a temporary file beside its name as the pages
// are made, and takes its name when the job ends (Finish()), replacing the
// document of the previous job. A job whose pages end with an empty page
// after a form feed leaves that page out; a job with no character at all
// gives one empty page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zeb {

// Paper size in points (1/72 inch).
struct PdfPaper {
  double width = 612, height = 792;  // US letter
};
// "a4" (any case) gives A4; anything else US letter.
PdfPaper PdfPaperNamed(std::string_view name);

// One character on a printed page: where it stands and how it looks.
// Positions and widths are in 1/120 inch (a pica character is 12 wide).
struct PrintedMark {
  enum Style : uint8_t { kBold = 1, kUnderline = 2, kItalic = 4 };
  int x = 0;
  int width = 12;
  uint8_t code = ' ';  // CP437 ('?' where `unicode` is set)
  uint8_t style = 0;
  char32_t unicode = 0;  // a character CP437 has no code for (UTF-8 streams), else 0
};

struct PrintedPage {
  int lines = 0;  // the lines the page holds (its paper length)
  std::vector<std::vector<PrintedMark>> rows;  // the printed lines, from the top
  bool Empty() const;
  // The text of a row as CP437, blanks between the marks (for tests).
  std::string RowText(size_t row) const;
  // The same as UTF-8, the characters CP437 lacks included.
  std::string RowUtf8(size_t row) const;
};

// Interprets a printer byte stream into pages (the rules above). Finished
// pages are handed to the sink in order.
class PrintedPageBuilder {
 public:
  using Sink = std::function<void(const PrintedPage&)>;
  PrintedPageBuilder(int paperLength, Sink sink);
  void SetPaperLength(int lines);
  // The bytes of the stream from here on are UTF-8 text (true) or CP437.
  void SetUtf8(bool on) { utf8_ = on; }
  void Feed(std::string_view bytes);
  // Ends the stream: the page in progress is handed on unless it is an
  // empty page after a form feed; a stream that gave no page gives one.
  void Finish();
  int pagesHanded() const { return handed_; }

 private:
  void Put(uint8_t code, char32_t unicode = 0);
  // A byte from 128 on of a UTF-8 stream: the sequence it belongs to is
  // printed once it is whole.
  void PutUtf8Byte(uint8_t c);
  // The start of a sequence that was never ended, printed as CP437 bytes.
  void FlushSequence();
  void NewLine();
  void EndPage();
  void StartPage();
  void Reset();
  int Pitch() const;

  Sink sink_;
  int paperLength_;
  int streamLength_ = 0;  // set by ESC C; 0: the program's setting
  PrintedPage page_;
  bool pageStarted_ = false;
  int row_ = 0;
  int x_ = 0;
  int lastWidth_ = 12;
  // Print modes.
  uint8_t style_ = 0;
  bool condensed_ = false, elite_ = false, doubleWidth_ = false, doubleLine_ = false;
  // An escape sequence being read: its command byte and parameter bytes left.
  int escState_ = 0;  // 0 none, 1 after ESC, 2 reading parameters
  uint8_t escCommand_ = 0;
  int escLeft_ = 0;
  std::vector<uint8_t> escParams_;
  int handed_ = 0;
  bool utf8_ = false;
  std::string sequence_;  // the start of a UTF-8 sequence not yet whole
};

// The PDF document of one print job. Failures raise a RuntimeFailure with
// shown words: the file's error when the temporary file cannot be made or
// written, or the document cannot take its name.
class PdfPrinter {
 public:
  PdfPrinter(const std::string& hostPath, PdfPaper paper, int paperLength);
  ~PdfPrinter();  // a document never finished is removed
  PdfPrinter(const PdfPrinter&) = delete;
  PdfPrinter& operator=(const PdfPrinter&) = delete;

  void SetPaperLength(int lines);
  // The text written from here on is UTF-8 (true) or CP437.
  void SetUtf8(bool on);
  void Write(std::string_view bytes);
  void Finish();

 private:
  struct Drawing;
  std::unique_ptr<Drawing> drawing_;
};

}  // namespace zeb
