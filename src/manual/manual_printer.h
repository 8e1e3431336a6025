// ZEBMANUL, the manual printer: a program of its own that prints the order
// form ORDER.FRM and then the user's manual ZEB.DOC to the printer, line by
// line, while it shows a series of information screens about ZEB.
//
// The printing is paced by fixed pauses at fixed line counts, so that each
// information screen stays up for a while even when the printer has a print
// buffer that takes every line at once. Esc stops the printing after any
// line. Every failure (a missing file, a printer that cannot take the line)
// shows one error screen, from which the user goes on (the failed step is
// tried again) or leaves with Esc.
//
// Both files are looked up in the current directory first, then in the
// installed data directory named by the setting ZEB_DATA_DIR.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace zeb {

inline constexpr const char* kOrderFormFile = "ORDER.FRM";
inline constexpr const char* kManualFile = "ZEB.DOC";

// Lines of ZEB.DOC printed in the stretches between the information screens.
// Stretches 1 to 5 read their lines without looking for the end of the file;
// the last stretch stops at the end of the file.
inline constexpr int kOrderFormMaxLines = 80;
inline constexpr int kManualFixedLines = 3520;      // stretches 1 to 5
inline constexpr int kManualLastStretchLines = 3000;  // stretch 6, at most
// The width of a printer line; a longer line is continued on the next one.
inline constexpr int kPrinterLineWidth = 80;

// Runs the manual printer until it ends: after the last line of the manual,
// on Esc, or on Esc at the error screen. All files are closed and the
// printer job is ended on the way out. Returns the words to leave on the
// terminal after it has been given back: "Manual printing is complete." and
// where the output went, or that the manual was not printed or was stopped.
std::string RunManualPrinter(Platform& p);

}  // namespace zeb
