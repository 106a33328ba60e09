// citybus: the game, windowed or headless.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "app/window_mode.h"
#include "autoplay/replay.h"
#include "platform/services/daily_rewards.h"
#include "runtime/runtime.h"
#include "state/keys.h"

using namespace cb;

int main(int argc, char** argv) {
  CLI::App app{"citybus: drive a city bus through 20 levels"};
  RuntimeOptions opts;
  WindowModeOptions win;
  bool headless = false;
  double dt = 0;
  app.add_flag("--headless", headless, "Run without a window or sound device");
  app.add_option("--data-dir", opts.dataDir, "Folder of the save data (default: $XDG_DATA_HOME/citybus)");
  app.add_option("--trace", opts.tracePath,
                 "Write one JSON line per key write, log line, scene load, ad call, ...");
  app.add_option("--dt", dt, "Fixed frame time in seconds (default 1/60 headless, real time in a window)")
      ->check(CLI::PositiveNumber);
  app.add_option("--seconds", opts.seconds, "Stop after this much game time")->check(CLI::NonNegativeNumber);
  app.add_option("--frames", opts.frames, "Stop after this many frames")->check(CLI::NonNegativeNumber);
  app.add_option("--scene", opts.scene, "Start in this scene instead of the first of the build");
  app.add_option("--content", opts.contentDir, "Content folder (default: the game's own)");
  app.add_option("--script", opts.scriptPath, "Timed inputs to play (see the README)");
  app.add_option("--screenshot", win.screenshot, "Write a PNG of the frame at --at seconds, then exit");
  app.add_option("--at", win.screenshotAt, "Game time of the screenshot or the layout dump");
  app.add_option(
      "--dump-ui", opts.dumpPath,
      "Write every element on screen (path, rectangle, text, fits) as JSON at --at seconds, then exit");
  std::vector<std::string> dumpSizes;
  app.add_option("--dump-sizes", dumpSizes,
                 "Lay the dump out at each WIDTHxHEIGHT in turn (one JSON object a line)")
      ->delimiter(',')
      ->check([](const std::string& s) {
        int w = 0, h = 0;
        char x = 0;
        return std::sscanf(s.c_str(), "%d%c%d", &w, &x, &h) == 3 && (x == 'x' || x == 'X') && w >= 16 &&
                       h >= 16
                   ? std::string()
                   : "expected WIDTHxHEIGHT";
      });
  app.add_option("--record", win.record, "Record this windowed session's inputs to FILE");
  app.add_option("--replay", win.replay, "Replay a recorded session");
  app.add_option("--width", win.width, "Window width")->check(CLI::PositiveNumber);
  app.add_option("--height", win.height, "Window height")->check(CLI::PositiveNumber);
  app.add_option("--quality", win.quality,
                 "Graphics quality: low, high or auto (default: the settings panel's choice)")
      ->check(CLI::IsMember({"low", "high", "auto"}, CLI::ignore_case));
  app.add_option(
      "--lang", opts.lang,
      "Language of this run: de, fr, es, pt, it, tr, pl, ru, id, hi, en, or qps (the pseudo-language); "
      "default: the settings panel's choice, else the system's");
  std::string today;
  app.add_option("--today", today, "The date the daily rewards see, YYYY-MM-DD (default: the local date)")
      ->check([](const std::string& s) {
        return DailyRewards::parseDate(s) ? std::string() : "expected a date YYYY-MM-DD";
      });
  addGameOptions(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  opts.headless = headless;
  opts.systemLanguage = true;
  opts.screen = {win.width, win.height};
  opts.dumpAt = win.screenshotAt;
  // with a screenshot due later, the dump leaves the ending to it
  opts.dumpThenGoOn = !win.screenshot.empty() && !headless;
  for (const std::string& s : dumpSizes) {
    int w = 0, h = 0;
    char x = 0;
    std::sscanf(s.c_str(), "%d%c%d", &w, &x, &h);
    opts.dumpSizes.push_back({w, h});
  }
  win.sizeGiven = app.count("--width") > 0 || app.count("--height") > 0;
  opts.dt = dt > 0 ? dt : (headless ? 1.0 / 60 : 0);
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
    if (!win.replay.empty()) Replayer::prepare(opts, win.replay);
    Runtime rt(opts);
    if (!today.empty()) DailyRewards::of(rt.engine).setToday(DailyRewards::parseDate(today));
    if (int bad = setUpGame(rt); bad) return bad;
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
