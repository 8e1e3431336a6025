/*
 * Turns chained calls into steps queued on a headless backend, then runs program code against the
 * platform that holds it. Keys, mouse events, waits and checks share that one queue, so they keep
 * the order in which the test wrote them. The screen readers go through the same platform, which
 * lets a check or the test itself look at the result.
 */
#include "support/session.h"

#include "platform/cp437.h"
#include "platform/keyparser.h"

namespace zeb::test {

KeyEvent keys::Alt(char c) { return KeyEvent{0, AltScanFor(static_cast<uint8_t>(c))}; }

HeadlessSession::HeadlessSession() : HeadlessSession(Environment{}) {}

HeadlessSession::HeadlessSession(const Environment& env) {
  auto backend = std::make_unique<HeadlessBackend>();
  auto runner = std::make_unique<RecordingProcessRunner>();
  // Taken before the moves below, which leave both unique_ptrs empty.
  backend_ = backend.get();
  runner_ = runner.get();
  Environment e = env;
  // A drive C: set by the caller wins over the temporary directory.
  if (!e.Get("ZEB_DRIVE_C")) e.Set("ZEB_DRIVE_C", dir_.path());
  platform_ = std::make_unique<Platform>(std::move(backend), std::move(runner), e, dir_.path());
}

HeadlessSession::~HeadlessSession() = default;

HeadlessSession& HeadlessSession::Press(KeyEvent key) {
  backend_->Add(key);
  return *this;
}

HeadlessSession& HeadlessSession::Type(std::string_view text) {
  // As the terminal's key reading gives them: characters from 127 up are
  // text characters.
  for (char c : text) {
    // The cast keeps high bytes positive where char is signed: 0x82 becomes 130 and is flagged as
    // text, while 'A' (65) is not.
    const auto b = static_cast<uint8_t>(c);
    backend_->Add(KeyEvent{b, 0, b >= 127});
  }
  return *this;
}

HeadlessSession& HeadlessSession::TypeUtf8(std::string_view utf8) { return Type(Utf8ToCp437String(utf8)); }

HeadlessSession& HeadlessSession::TerminalBytes(std::string_view bytes) {
  KeyParser parser;
  std::vector<InputEvent> events;
  parser.Feed(bytes, 0, events);
  // Fed at time 0 and ticked at the escape timeout, so a trailing ESC need not wait for more
  // bytes.
  parser.Tick(KeyParser::kEscTimeoutMs, events);
  backend_->Add(BurstStep{std::move(events)});
  return *this;
}

HeadlessSession& HeadlessSession::Paste(std::string_view utf8) {
  return TerminalBytes("\x1B[200~" + std::string(utf8) + "\x1B[201~");
}

HeadlessSession& HeadlessSession::Mouse(int row, int column, int buttons) {
  backend_->Add(MouseEvent{row, column, buttons});
  return *this;
}

HeadlessSession& HeadlessSession::Click(int row, int column, int button) {
  // Buttons become mask bits: 2 gives 2, 3 gives 4, any other number 1. The zero mask afterwards
  // is the release.
  const int bit = button == 2 ? 2 : (button == 3 ? 4 : 1);
  backend_->Add(MouseEvent{row, column, bit});
  backend_->Add(MouseEvent{row, column, 0});
  return *this;
}

HeadlessSession& HeadlessSession::Check(std::function<void()> check) {
  backend_->Add(CheckStep{std::move(check)});
  return *this;
}

HeadlessSession& HeadlessSession::Wait(int ticks) {
  backend_->Add(WaitStep{ticks});
  return *this;
}

bool HeadlessSession::Run(const std::function<void(Platform&)>& program) {
  try {
    program(*platform_);
    return true;
  } catch (const SessionEnded& end) {
    stuck_ = end.stuck;
    return false;
  }
}

std::string HeadlessSession::Row(int row) const { return platform_->screen().RowText(-1, row); }

std::string HeadlessSession::Text(int row, int column, int length) const {
  return platform_->screen().CellsText(-1, row, column, length);
}

uint8_t HeadlessSession::Attr(int row, int column) const { return platform_->screen().AttrAt(-1, row, column); }

std::string HeadlessSession::Screen() const {
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) out += Row(r) + "\n";
  return out;
}

}  // namespace zeb::test
