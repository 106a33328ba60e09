// citybus in a browser page: the browser's frames drive the game (no blocking loop), the save
// store lives in IndexedDB, and the page (web/index.html) passes its query parameters in as
// the command line's options.
#include <emscripten.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/window_mode.h"
#include "platform/i18n/i18n.h"
#include "platform/input/sdl_pads.h"
#include "platform/render/window.h"
#include "platform/services/daily_rewards.h"
#include "platform/services/web_links.h"
#include "runtime/runtime.h"

using namespace cb;

namespace {

// Where the page mounts the IndexedDB-backed folder (web/index.html).
constexpr const char* kSaveDir = "/save";

struct WebGame {
  RuntimeOptions opts;
  WindowOptions window;
  std::string today;
  std::unique_ptr<Runtime> rt;
  std::unique_ptr<Window> win;
  std::unique_ptr<SdlPads> pads;
  double last = 0;  // ms, the last frame's start
  bool fixedStep = false;
  bool ended = false;
  bool firstShown = false;
};

WebGame* game = nullptr;

// The page is told of each commit: it writes the folder to IndexedDB soon after.
void storeDirty() { EM_ASM(if (Module.cbStoreDirty) Module.cbStoreDirty();); }

void finish(int status) {
  WebGame& g = *game;
  g.ended = true;
  emscripten_cancel_main_loop();
  Runtime& rt = *g.rt;
  if (!rt.engine.quitRequested()) rt.engine.quit(status);
  rt.prefs->commit();
  rt.engine.trace().flush();
  rt.engine.shutdown();  // before the window and its GL context go
  if (g.win) rt.engine.removeSystem(g.win.get());
  int exitStatus = std::max(status, rt.engine.exitStatus());
  g.pads.reset();
  g.win.reset();
  g.rt.reset();
  std::fflush(stdout);
  std::fflush(stderr);
  EM_ASM(
      {
        if (Module.cbEnded) Module.cbEnded($0);
      },
      exitStatus);
}

// The first frame once the store has been read: the game as runWindowed sets it up.
bool start() {
  WebGame& g = *game;
  int store = EM_ASM_INT(return Module.cbStoreState ? Module.cbStoreState() : 1;);
  if (store == 0) return false;  // still reading IndexedDB
  try {
    g.rt = std::make_unique<Runtime>(g.opts);
    Runtime& rt = *g.rt;
    if (store < 0)
      rt.engine.log().warn(
          "save data: the browser keeps no data for this page; this game's progress lasts until the page "
          "closes");
    if (!g.today.empty()) DailyRewards::of(rt.engine).setToday(DailyRewards::parseDate(g.today));
    // a link opens in a new tab of the browser
    WebLinks& links = WebLinks::of(rt.engine);
    links.launch = true;
    links.launcher = [](const std::string& url) {
      return EM_ASM_INT({ return Module.cbOpenLink ? Module.cbOpenLink(UTF8ToString($0)) : 0; },
                        url.c_str()) != 0;
    };
    if (int bad = setUpGame(rt); bad) {
      finish(bad);
      return true;
    }
    auto commit = std::move(rt.engine.commitHook);
    rt.engine.commitHook = [commit, &rt] {
      bool had = rt.prefs->pendingWrites() > 0;
      if (commit) commit();
      if (had && rt.prefs->pendingWrites() == 0) storeDirty();
    };
    std::string error;
    g.win = Window::open(rt.engine, g.window, &error);
    if (!g.win) {
      rt.engine.log().error("window: " + error);
      finish(2);
      return true;
    }
    rt.start();
    g.win->attach();
    rt.engine.addSystem(g.win.get(), true);
    g.pads = std::make_unique<SdlPads>(*rt.input);
    g.win->pads = g.pads.get();
  } catch (const std::exception& e) {
    bool content = dynamic_cast<const ContentError*>(&e) != nullptr;
    std::cerr << "error: " << (content ? "content error: " : "") << e.what() << "\n";
    if (g.rt) {
      finish(2);
    } else {
      g.ended = true;
      emscripten_cancel_main_loop();
      EM_ASM(if (Module.cbEnded) Module.cbEnded(2););
    }
    return true;
  }
  g.last = emscripten_get_now();
  return true;
}

bool limitsReached(const Runtime& rt) {
  const Time& t = rt.engine.time();
  if (rt.options().frames >= 0 && t.frame + 1 >= rt.options().frames) return true;
  return rt.options().seconds >= 0 && t.time >= rt.options().seconds - 1e-9;
}

void tick() {
  WebGame& g = *game;
  if (g.ended) return;
  if (!g.rt) {
    start();
    return;
  }
  Runtime& rt = *g.rt;
  double now = emscripten_get_now();
  try {
    if (g.fixedStep) {
      // A fixed step (the bot, a script) plays as fast as the page allows: a fifth of a
      // second of frames at a time, only the last of them drawn (drawing is most of a frame).
      double dt = rt.options().dt;
      do {
        g.win->drawing = emscripten_get_now() - now > 200;
        rt.engine.frame(dt);
        if (rt.engine.quitRequested() || limitsReached(rt)) break;
      } while (!g.win->drawing);
      g.win->drawing = true;
    } else {
      double dt = std::clamp((now - g.last) / 1000.0, 1.0 / 1000,
                             0.1);  // a stall does not throw the bus across the city
      rt.engine.frame(dt);
    }
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    finish(2);
    return;
  }
  g.last = now;
  if (!g.firstShown && g.win->framesShown() > 0) {
    g.firstShown = true;
    EM_ASM(if (Module.cbFirstFrame) Module.cbFirstFrame(););
  }
  if (rt.engine.quitRequested() || limitsReached(rt)) finish(0);
}

}  // namespace

// The page's visibility (web/index.html): a hidden page stops its frames and its sound, keeps
// what was written, and lets go of every key and finger; shown again it goes on from there.
extern "C" EMSCRIPTEN_KEEPALIVE void cb_web_visible(int shown) {
  if (!game || game->ended || !game->rt) return;
  Runtime& rt = *game->rt;
  if (shown) {
    game->last = emscripten_get_now();
    emscripten_resume_main_loop();
    return;
  }
  emscripten_pause_main_loop();  // the page suspends the sound
  rt.input->releaseAll();
  rt.prefs->commit();
  storeDirty();
}

// For the page's tests: the screen rectangle of a shown interface element ("x y w h" in
// drawable pixels, "" when it is not shown), a stored whole number, the frames played.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cb_web_rect(const char* path) {
  static char out[96];
  out[0] = 0;
  if (!game || !game->rt || !game->rt->ui) return out;
  UiSystem& ui = *game->rt->ui;
  UiRect r;
  if (ui.screenRect(ui.findPath(path), r)) std::snprintf(out, sizeof out, "%g %g %g %g", r.x, r.y, r.w, r.h);
  return out;
}

extern "C" EMSCRIPTEN_KEEPALIVE int cb_web_pref_int(const char* key) {
  if (!game || !game->rt || !game->rt->prefs) return -1;
  return game->rt->prefs->getInt(key);
}

extern "C" EMSCRIPTEN_KEEPALIVE double cb_web_frame() {
  return game && game->rt ? double(game->rt->engine.time().frame) : -1;
}

// "throttle steer brake" of the driving controls, every source combined.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cb_web_drive() {
  static char out[96];
  out[0] = 0;
  if (!game || !game->rt || !game->rt->vehicles) return out;
  DriveInput in = game->rt->vehicles->combined();
  std::snprintf(out, sizeof out, "%g %g %g", in.throttle, in.steer, in.brake);
  return out;
}

int main(int argc, char** argv) {
  CLI::App app{"citybus in a browser"};
  game = new WebGame;
  WebGame& g = *game;
  double dt = 0;
  app.add_option("--trace", g.opts.tracePath, "Write the trace here (the page: the console)");
  app.add_option("--dt", dt, "Fixed frame time in seconds")->check(CLI::PositiveNumber);
  app.add_option("--seconds", g.opts.seconds, "Stop after this much game time")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--frames", g.opts.frames, "Stop after this many frames")->check(CLI::NonNegativeNumber);
  app.add_option("--script", g.opts.scriptPath, "Timed inputs to play (the page: the text itself)");
  app.add_option("--scene", g.opts.scene, "Start in this scene instead of the first of the build");
  app.add_option("--width", g.window.width, "Window width (CSS pixels)")->check(CLI::PositiveNumber);
  app.add_option("--height", g.window.height, "Window height (CSS pixels)")->check(CLI::PositiveNumber);
  app.add_option("--today", g.today, "The date the daily rewards see, YYYY-MM-DD")
      ->check([](const std::string& s) {
        return DailyRewards::parseDate(s) ? std::string() : "expected a date YYYY-MM-DD";
      });
  app.add_option("--lang", g.opts.lang,
                 "Language of this run (default: the settings' choice, else the browser's)");
  addGameOptions(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    EM_ASM(
        {
          if (Module.cbEnded) Module.cbEnded($0);
        },
        code == 0 ? 0 : 2);
    return code == 0 ? 0 : 2;
  }
  g.opts.headless = false;
  g.opts.dataDir = kSaveDir;
  // The bot plays frame for frame as it does headless: the same run, whatever the page's pace.
  bool autoplay = app.count("--autoplay") > 0;
  g.opts.dt = dt > 0 ? dt : (autoplay ? 1.0 / 60 : 0);
  g.fixedStep = g.opts.dt > 0;
  g.opts.contentDir = "/content";
  g.opts.systemLanguage = true;
  // the browser's languages in the order the player set them: the first the game ships
  for (int i = 0;; ++i) {
    char* code = static_cast<char*>(EM_ASM_PTR(
        {
          const l = navigator.languages || [navigator.language];
          return $0 < l.length ? stringToNewUTF8(String(l[$0])) : 0;
        },
        i));
    if (!code) break;
    std::string c = code;
    std::free(code);
    if (!i18n::match(c).empty()) {
      setenv("LANG", c.c_str(), 1);
      break;
    }
  }
  g.window.vsync = true;
  g.window.programCache = false;  // WebGL2 has no program binaries
  emscripten_set_main_loop(tick, 0, 1);
  return 0;
}
