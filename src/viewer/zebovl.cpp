// zebovl: ZEB's picture viewer. Started with an entry's picture name (the
// stem held in its line 21), it finds the picture in the current directory,
// shows it in the terminal with chafa (kitty or sixel graphics where the
// terminal has them, character art otherwise), waits for a key and returns.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <chafa.h>

#include "viewer/picture.h"

// The terminfo calls, defined at the end of this file after <term.h>,
// whose macros (columns, lines ...) would clash with names here.
namespace ti {
bool Setup(const char* term);
std::string Str(const char* name);  // empty when the terminal has none
std::string Cup(int row, int column);
}  // namespace ti

namespace {

constexpr const char* kUsage =
    "Usage: zebovl NAME\n"
    "       zebovl --help | --version\n"
    "\n"
    "Shows the picture NAME in the terminal and waits for a key. NAME is a\n"
    "file of the current directory, or a stem: NAME.PCX, .PNG, .JPG, .JPEG,\n"
    "GIF or .BMP, found in any case of the name. ZEB starts it for the\n"
    "picture named on line 21 of an entry (Ctrl+PgDn).\n"
    "\n"
    "Kitty or sixel graphics are used where the terminal has them, coloured\n"
    "character art otherwise.\n"
    "\n"
    "Settings (environment variables):\n"
    "  ZEBOVL_FORMAT      kitty, sixels or symbols: the output, when the\n"
    "                     terminal's own is not found out right\n"
    "  NO_COLOR           character art without colour\n"
    "\n"
    "Exit status: 0 shown, 1 no picture or one that cannot be read, 2 bad\n"
    "arguments.\n";

// The terminal: its size, its control strings from terminfo (ANSI when it
// has no entry) and the keyboard in single-key mode while the picture shows.
class Terminal {
 public:
  Terminal() {
    const char* term = std::getenv("TERM");
    haveTerminfo_ = term && *term && ti::Setup(term);
    struct winsize ws {};
    if (::ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      columns_ = ws.ws_col;
      rows_ = ws.ws_row;
      cellWidth_ = ws.ws_xpixel / ws.ws_col;
      cellHeight_ = ws.ws_ypixel / ws.ws_row;
    }
  }

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // The pixel size of a cell, 0 when the terminal does not tell it.
  int cellWidth() const { return cellWidth_; }
  int cellHeight() const { return cellHeight_; }

  void Write(const std::string& s) const {
    size_t done = 0;
    while (done < s.size()) {
      const ssize_t n = ::write(1, s.data() + done, s.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  // A terminfo string capability, else the ANSI form.
  void Cap(const char* name, const char* ansi) const {
    if (haveTerminfo_) {
      const std::string s = ti::Str(name);
      if (!s.empty()) {
        Write(s);
        return;
      }
      if (std::strcmp(name, "smcup") == 0 || std::strcmp(name, "rmcup") == 0) return;  // none: stay where we are
    }
    Write(ansi);
  }
  void MoveTo(int row, int column) const {
    if (haveTerminfo_) {
      const std::string cup = ti::Cup(row, column);
      if (!cup.empty()) {
        Write(cup);
        return;
      }
    }
    Write("\x1B[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H");
  }

  // Waits for one key (the rest of an escape sequence is taken with it):
  // the keyboard without line editing and echo meanwhile. Nothing is read
  // while nothing arrives: the read blocks.
  void WaitKey() const {
    struct termios saved {}, raw {};
    const bool tty = ::tcgetattr(0, &saved) == 0;
    if (tty) {
      raw = saved;
      raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      ::tcsetattr(0, TCSANOW, &raw);
    }
    char c = 0;
    while (::read(0, &c, 1) < 0 && errno == EINTR) {
    }
    if (tty) {
      // The bytes that follow a key at once belong to it (an escape sequence).
      struct pollfd p {0, POLLIN, 0};
      char rest[64];
      while (::poll(&p, 1, 30) > 0 && ::read(0, rest, sizeof rest) > 0) {
      }
      ::tcsetattr(0, TCSANOW, &saved);
    }
  }

 private:
  bool haveTerminfo_ = false;
  int columns_ = 80, rows_ = 24;
  int cellWidth_ = 0, cellHeight_ = 0;
};

// How the picture is drawn: kitty graphics, sixels or character art, from
// ZEBOVL_FORMAT or else what chafa knows of the terminal.
ChafaPixelMode PixelMode(ChafaTermInfo* info) {
  const char* forced = std::getenv("ZEBOVL_FORMAT");
  const std::string f = forced ? forced : "";
  if (f == "kitty") return CHAFA_PIXEL_MODE_KITTY;
  if (f == "sixels" || f == "sixel") return CHAFA_PIXEL_MODE_SIXELS;
  if (f == "symbols") return CHAFA_PIXEL_MODE_SYMBOLS;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) return CHAFA_PIXEL_MODE_KITTY;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) return CHAFA_PIXEL_MODE_SIXELS;
  return CHAFA_PIXEL_MODE_SYMBOLS;
}

ChafaCanvasMode CanvasMode(ChafaTermInfo* info) {
  if (std::getenv("NO_COLOR") && *std::getenv("NO_COLOR")) return CHAFA_CANVAS_MODE_FGBG;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) return CHAFA_CANVAS_MODE_TRUECOLOR;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256)) return CHAFA_CANVAS_MODE_INDEXED_240;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16)) return CHAFA_CANVAS_MODE_INDEXED_16;
  return CHAFA_CANVAS_MODE_FGBG;
}

// The picture as the terminal's output, fitted into columns x rows cells
// with its proportions kept.
// What chafa knows of the terminal type `term` (the rest of the
// environment left as it is).
ChafaTermInfo* DetectTerminal(const char* term) {
  gchar** envp = g_get_environ();
  if (term) envp = g_environ_setenv(envp, "TERM", term, TRUE);
  ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), envp);
  g_strfreev(envp);
  return info;
}

// `columns` is set to the width of the picture in cells.
std::string Render(const zeb::viewer::Image& image, const Terminal& t, int rows, ChafaPixelMode& mode, int& columns) {
  ChafaTermInfo* info = DetectTerminal(nullptr);
  mode = PixelMode(info);
  // A graphics output chosen by ZEBOVL_FORMAT for a terminal chafa does not
  // know to have it: its sequences from a terminal type that has them.
  const char* donor = nullptr;
  if (mode == CHAFA_PIXEL_MODE_SIXELS && !chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) donor = "mlterm";
  if (mode == CHAFA_PIXEL_MODE_KITTY &&
      !chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
    donor = "xterm-kitty";
  if (donor) {
    ChafaTermInfo* source = DetectTerminal(donor);
    chafa_term_info_supplement(info, source);
    chafa_term_info_unref(source);
  }
  const int cw = t.cellWidth() > 0 ? t.cellWidth() : 8, ch = t.cellHeight() > 0 ? t.cellHeight() : 16;
  int width = t.columns(), height = rows;
  chafa_calc_canvas_geometry(image.width, image.height, &width, &height, static_cast<gfloat>(cw) / static_cast<gfloat>(ch),
                             TRUE, FALSE);
  ChafaSymbolMap* symbols = chafa_symbol_map_new();
  chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_BORDER |
                                                                     CHAFA_SYMBOL_TAG_SPACE));
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_canvas_mode(config, CanvasMode(info));
  chafa_canvas_config_set_pixel_mode(config, mode);
  chafa_canvas_config_set_geometry(config, width, height);
  chafa_canvas_config_set_cell_geometry(config, cw, ch);
  chafa_canvas_config_set_symbol_map(config, symbols);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, image.rgba.data(), image.width, image.height,
                               image.width * 4);
  GString* out = chafa_canvas_print(canvas, info);
  std::string text(out->str, out->len);
  g_string_free(out, TRUE);
  chafa_canvas_unref(canvas);
  chafa_canvas_config_unref(config);
  chafa_symbol_map_unref(symbols);
  chafa_term_info_unref(info);
  columns = width;
  return text;
}

// Writes the picture from row 0, centred: character art row by row (its
// rows are ended by line feeds), a graphic from its top left cell.
void Show(const Terminal& t, const std::string& picture, ChafaPixelMode mode, int width) {
  const int left = width < t.columns() ? (t.columns() - width) / 2 : 0;
  if (mode != CHAFA_PIXEL_MODE_SYMBOLS) {
    t.MoveTo(0, left);
    t.Write(picture);
    return;
  }
  size_t start = 0;
  for (int row = 0; start < picture.size(); ++row) {
    size_t end = picture.find('\n', start);
    if (end == std::string::npos) end = picture.size();
    t.MoveTo(row, left);
    t.Write(picture.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("zebovl %s\n", ZEB_VERSION);
    return 0;
  }
  if (argc != 2 || argv[1][0] == '-') {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string name = argv[1];

  const Terminal t;
  const std::string path = zeb::viewer::FindPicture(".", name);
  zeb::viewer::Image image;
  std::string problem;
  if (name.empty()) {
    // What zeb passes for an entry whose line 21 is blank.
    problem = "No picture is named (the entry's line 21 holds no name).";
  } else if (path.empty()) {
    problem = "There is no picture " + name + " in this directory (" + name +
              ".PCX, .PNG, .JPG, .JPEG, .GIF or .BMP).";
  } else if (!zeb::viewer::LoadPicture(path, image, problem)) {
    problem = "The picture " + path.substr(2) + " " + problem + ".";
  }

  t.Cap("smcup", "");
  t.Cap("civis", "\x1B[?25l");
  t.Cap("clear", "\x1B[H\x1B[2J");
  ChafaPixelMode mode = CHAFA_PIXEL_MODE_SYMBOLS;
  if (problem.empty()) {
    int width = 0;
    const std::string picture = Render(image, t, t.rows() - 1, mode, width);
    Show(t, picture, mode, width);
    t.Cap("sgr0", "\x1B[m");
    t.MoveTo(t.rows() - 1, 0);
    t.Write(path.substr(2) + "   Push any key... ");
  } else {
    t.MoveTo(t.rows() / 2 - 1, 0);
    t.Write(problem);
    t.MoveTo(t.rows() / 2 + 1, 0);
    t.Write(" Push any key... ");
  }
  t.WaitKey();
  // Kitty keeps its pictures until told; a sixel picture goes with the clear.
  if (mode == CHAFA_PIXEL_MODE_KITTY) t.Write("\x1B_Ga=d\x1B\\");
  t.Cap("sgr0", "\x1B[m");
  t.Cap("clear", "\x1B[H\x1B[2J");
  t.Cap("cnorm", "\x1B[?25h");
  t.Cap("rmcup", "");
  std::fflush(stdout);
  if (!problem.empty()) std::fprintf(stderr, "zebovl: %s\n", problem.c_str());
  return problem.empty() ? 0 : 1;
}

// Last in the file: see the declaration of namespace ti above.
#include <term.h>

namespace ti {

bool Setup(const char* term) {
  int err = 0;
  return setupterm(term, 1, &err) == 0;  // 0 is OK
}

std::string Str(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

std::string Cup(int row, int column) {
  const std::string cup = Str("cup");
  if (cup.empty()) return {};
  const char* s = tiparm(cup.c_str(), row, column);
  return s ? s : "";
}

}  // namespace ti
