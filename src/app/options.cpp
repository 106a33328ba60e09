/*
 * Declares the command line shared by the desktop and browser programs, and checks values while
 * they are parsed. Each option is bound to a field of the CommandLine, which must therefore
 * outlive the parse. Settings that need a living runtime wait in the CommandLine until
 * applyOptions, called after the Runtime is made.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>

#include <cstdio>

#include "platform/services/daily_rewards.h"

namespace cb {

void addOptions(CLI::App& app, CommandLine& cl, Program program) {
  RuntimeOptions& opts = cl.runtime;
  WindowModeOptions& win = cl.window;
  // An option declared only for the desktop is unknown to the browser's parser, which then refuses
  // it.
  const bool desktop = program == Program::Desktop;
  if (desktop) {
    app.add_flag("--headless", cl.headless, "Run without a window or sound device");
    app.add_option("--data-dir", opts.dataDir, "Folder of the save data (default: $XDG_DATA_HOME/citybus)");
  }
  app.add_option("--trace", opts.tracePath,
                 "Write one JSON line per key write, log line, scene load, ad call, ... (in a page: the "
                 "console)");
  // Stored in cl rather than in the runtime options because the default depends on the mode, which
  // is known only after parsing.
  app.add_option("--dt", cl.dt, "Fixed frame time in seconds (default 1/60 headless, real time in a window)")
      ->check(CLI::PositiveNumber);
  app.add_option("--seconds", opts.seconds, "Stop after this much game time")->check(CLI::NonNegativeNumber);
  app.add_option("--frames", opts.frames, "Stop after this many frames")->check(CLI::NonNegativeNumber);
  app.add_option("--scene", opts.scene, "Start in this scene instead of the first of the build");
  if (desktop) app.add_option("--content", opts.contentDir, "Content folder (default: the game's own)");
  app.add_option("--script", opts.scriptPath,
                 "Timed inputs to play (docs/SCRIPTS.md; in a page: the text itself)");
  if (desktop) {
    app.add_option("--screenshot", win.screenshot, "Write a PNG of the frame at --at seconds, then exit");
    app.add_option("--at", win.screenshotAt, "Game time of the screenshot or the layout dump");
    app.add_option(
        "--dump-ui", opts.dumpPath,
        "Write every element on screen (path, rectangle, text, fits) as JSON at --at seconds, then exit");
    // The comma splits the value before the check sees it, so "800x600,1280x720" is tested and
    // stored as two sizes.
    app.add_option("--dump-sizes", cl.dumpSizes,
                   "Lay the dump out at each WIDTHxHEIGHT in turn (one JSON object a line)")
        ->delimiter(',')
        ->check([](const std::string& s) {
          int w = 0, h = 0;
          char x = 0;
          // An empty string means valid to CLI11. "800x600" passes; "800*600" also yields three
          // fields but fails on the separator, and "800x8" fails the minimum of 16.
          return std::sscanf(s.c_str(), "%d%c%d", &w, &x, &h) == 3 && (x == 'x' || x == 'X') && w >= 16 &&
                         h >= 16
                     ? std::string()
                     : "expected WIDTHxHEIGHT";
        });
    app.add_option("--record", win.record, "Record this windowed session's inputs to FILE");
    app.add_option("--replay", win.replay, "Replay a recorded session");
  }
  app.add_option("--width", win.width, "Window width (in a page: CSS pixels)")->check(CLI::PositiveNumber);
  app.add_option("--height", win.height, "Window height (in a page: CSS pixels)")->check(CLI::PositiveNumber);
  app.add_option("--quality", win.quality,
                 "Graphics quality: low, high or auto (default: the settings panel's choice)")
      ->check(CLI::IsMember({"low", "high", "auto"}, CLI::ignore_case));
  app.add_option(
      "--lang", cl.runtime.lang,
      "Language of this run: de, fr, es, pt, it, tr, pl, ru, id, hi, en, or qps (the pseudo-language); "
      "default: the settings panel's choice, else the system's (in a page: the browser's)");
  // Kept as text, since the daily rewards service it is meant for belongs to an engine that does
  // not exist yet.
  app.add_option("--today", cl.today, "The date the daily rewards see, YYYY-MM-DD (default: the local date)")
      ->check([](const std::string& s) {
        return DailyRewards::parseDate(s) ? std::string() : "expected a date YYYY-MM-DD";
      });
  addGameOptions(app);
}

void applyOptions(Runtime& rt, const CommandLine& cl) {
  // The option's check has already parsed this same text once, so a malformed date does not get
  // this far; without --today the service keeps the local date.
  if (!cl.today.empty()) DailyRewards::of(rt.engine).setToday(DailyRewards::parseDate(cl.today));
}

}  // namespace cb
