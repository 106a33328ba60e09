// citybus: the game, windowed or headless.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "app/options.h"
#include "app/window_mode.h"
#include "autoplay/replay.h"
#include "runtime/runtime.h"
#include "state/keys.h"

using namespace cb;

// (only a mistake in the options' own declaration throws outside the try below)
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  CLI::App app{"citybus: drive a city bus through 20 levels"};
  CommandLine cl;
  addOptions(app, cl, Program::Desktop);
  RuntimeOptions& opts = cl.runtime;
  WindowModeOptions& win = cl.window;

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // exit() prints the help or the error. Help gives 0; the parser's various error codes all
    // become 2, the status used for every refusal here.
    int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  const bool headless = cl.headless;
  opts.headless = headless;
  opts.systemLanguage = true;
  opts.screen = {win.width, win.height};
  opts.dumpAt = win.screenshotAt;
  // with a screenshot due later, the dump leaves the ending to it
  opts.dumpThenGoOn = !win.screenshot.empty() && !headless;
  // The option's check has already vetted each text, so the scan needs no test: "800x600" gives w
  // 800, x 'x' and h 600.
  for (const std::string& s : cl.dumpSizes) {
    int w = 0, h = 0;
    char x = 0;
    std::sscanf(s.c_str(), "%d%c%d", &w, &x, &h);
    opts.dumpSizes.push_back({w, h});
  }
  // Width and height hold defaults when absent, so only the option counts tell whether the player
  // chose a size.
  win.sizeGiven = app.count("--width") > 0 || app.count("--height") > 0;
  // An explicit --dt wins; otherwise headless runs step 1/60 s, and 0 leaves a window on real
  // time.
  opts.dt = cl.dt > 0 ? cl.dt : (headless ? 1.0 / 60 : 0);
  if (!win.screenshot.empty() && headless) {
    std::cerr << "citybus: --screenshot needs a window (leave out --headless; under Xvfb on a machine "
                 "without a display)\n";
    return 2;
  }

  if (!win.record.empty() && !win.replay.empty()) {
    std::cerr << "citybus: --record records a played session; it does not go with --replay\n";
    return 2;
  }

  try {
    // Must come before the Runtime is built, because it changes the options the Runtime is made
    // from.
    if (!win.replay.empty()) Replayer::prepare(opts, win.replay);
    Runtime rt(opts);
    applyOptions(rt, cl);
    if (int bad = setUpGame(rt); bad) return bad;
    // A windowed run gets its recording, replay and screenshot requests through win, so the
    // branches below serve headless runs only.
    if (!headless) return runWindowed(rt, win);
    if (!win.replay.empty()) return replayHeadless(rt, win.replay);
    if (!win.record.empty()) return recordHeadless(rt, win.record);
    return rt.run();
  } catch (const ContentError& e) {
    std::cerr << "citybus: content error: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "citybus: " << e.what() << "\n";
    return 2;
  }
}
