#pragma once
#include <string>
#include <vector>

#include "app/window_mode.h"
#include "runtime/runtime.h"

namespace CLI {
class App;
}

namespace cb {

// The command line as parsed, for the desktop program and the browser's alike.
struct CommandLine {
  RuntimeOptions runtime;
  WindowModeOptions window;
  bool headless = false;
  double dt = 0;  // --dt (0: not given)
  std::string today;
  std::vector<std::string> dumpSizes;
};

enum class Program { Desktop, Browser };

// Declares every option once (the game layer's among them); the browser's program takes those
// that mean something in a page.
void addOptions(CLI::App& app, CommandLine& cl, Program program);
// What the command line asks of a runtime once it is made (the daily rewards' date).
void applyOptions(Runtime& rt, const CommandLine& cl);

}  // namespace cb
