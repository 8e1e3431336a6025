// The calculator: a four-function adding machine in a window over any
// screen, with a paper tape of the numbers and running results.
//
// The window covers rows top to top + 17 and columns left to left + 21; the
// screen under it is saved when it opens and given back unchanged when it
// closes. Each number is typed into a 13-cell field on the tape row and ended
// by an operator key ("+", "-", "*", "/", "=") or Enter; Enter shows the
// result and asks Another or Quit. Esc closes the calculator at any number.
// Ctrl+T (or F7 where it arrives as an extended key) switches the printer
// tape mark on the bottom border.
#pragma once

namespace zeb {

class Program;
struct Modules;

// Runs the calculator with its window's top row and left column; the frame,
// titles and tape are drawn in the accent colour on the text colour.
void Calculator(Program& prog, int top, int left, int accent, int text);

// Makes the calculator the shell's Ctrl+C module.
void InstallCalculator(Modules& modules);

}  // namespace zeb
