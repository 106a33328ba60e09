// citybus in a browser page: the browser's frames drive the game (no blocking loop), the save
// store lives in IndexedDB, and the page (web/index.html) passes its query parameters in as
// the command line's options.
#include <emscripten.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/options.h"
#include "app/window_mode.h"
#include "platform/i18n/i18n.h"
#include "platform/render/window.h"
#include "platform/services/web_links.h"
#include "runtime/runtime.h"

using namespace cb;

namespace {

// Where the page mounts the IndexedDB-backed folder (web/index.html).
constexpr const char* kSaveDir = "/save";

struct WebGame {
  CommandLine cl;
  std::unique_ptr<Runtime> rt;
  std::unique_ptr<WindowedGame> play;  // the game in its window, once the store has been read
  bool fixedStep = false;
  bool ended = false;
  bool firstShown = false;
  float safe[4] = {0, 0, 0, 0};  // the page's safe area insets, drawable pixels (left, top, right, bottom)
};

WebGame* game = nullptr;

// The page is told of each commit: it writes the folder to IndexedDB soon after.
void storeDirty() { EM_ASM(if (Module.cbStoreDirty) Module.cbStoreDirty();); }

void finish(int status) {
  WebGame& g = *game;
  g.ended = true;
  emscripten_cancel_main_loop();
  int exitStatus = g.play ? g.play->finish(status) : endRun(*g.rt, status);
  g.play.reset();
  g.rt.reset();
  std::fflush(stdout);
  std::fflush(stderr);
  EM_ASM(
      {
        if (Module.cbEnded) Module.cbEnded($0);
      },
      exitStatus);
}

// The first frame once the store has been read: the page's own set-up, then the game in its
// window as the desktop's.
bool start() {
  WebGame& g = *game;
  int store = EM_ASM_INT(return Module.cbStoreState ? Module.cbStoreState() : 1;);
  if (store == 0) return false;  // still reading IndexedDB
  try {
    g.rt = std::make_unique<Runtime>(g.cl.runtime);
    Runtime& rt = *g.rt;
    if (store < 0)
      rt.engine.log().warn(
          "save data: the browser keeps no data for this page; this game's progress lasts until the page "
          "closes");
    applyOptions(rt, g.cl);
    // a link opens in a new tab of the browser
    WebLinks& links = WebLinks::of(rt.engine);
    links.launch = true;
    links.launcher = [](const std::string& url) {
      return EM_ASM_INT({ return Module.cbOpenLink ? Module.cbOpenLink(UTF8ToString($0)) : 0; },
                        url.c_str()) != 0;
    };
    // a phone buzzes through the page (navigator.vibrate), and does unless the player says not
    rt.haptics.onByDefault = true;
    rt.haptics.rumble = [](float, int ms) {
      EM_ASM(
          {
            if (navigator.vibrate) navigator.vibrate($0);
          },
          ms);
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
    g.play = WindowedGame::open(rt, g.cl.window);
    if (!g.play) {
      finish(2);
      return true;
    }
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
  return true;
}

void tick() {
  WebGame& g = *game;
  if (g.ended) return;
  if (!g.play) {
    start();
    return;
  }
  if (g.rt->ui) g.rt->ui->setSafeArea({g.safe[0], g.safe[1], g.safe[2], g.safe[3]});
  bool more = true;
  try {
    if (g.fixedStep) {
      // A fixed step (the bot, a script) plays as fast as the page allows: a fifth of a
      // second of frames at a time, only the last of them drawn (drawing is most of a frame).
      double start = emscripten_get_now();
      bool draw = false;
      while (more && !draw) {
        draw = emscripten_get_now() - start > 200;
        more = g.play->frame(draw);
      }
    } else {
      more = g.play->frame();
    }
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    finish(2);
    return;
  }
  if (!g.firstShown && g.play->window().framesShown() > 0) {
    g.firstShown = true;
    EM_ASM(if (Module.cbFirstFrame) Module.cbFirstFrame(););
  }
  if (!more) finish(0);
}

}  // namespace

// The page's visibility (web/index.html): a hidden page stops its frames and its sound, keeps
// what was written, and lets go of every key and finger; shown again it goes on from there.
extern "C" EMSCRIPTEN_KEEPALIVE void cb_web_visible(int shown) {
  if (!game || game->ended || !game->rt) return;
  Runtime& rt = *game->rt;
  if (shown) {
    if (game->play) game->play->resumed();
    emscripten_resume_main_loop();
    return;
  }
  emscripten_pause_main_loop();  // the page suspends the sound
  rt.input->releaseAll();
  rt.prefs->commit();
  storeDirty();
}

// What the phone's notch and home bar cover (env(safe-area-inset-*), in drawable pixels): the
// interface keeps its anchored elements out of it from the next frame.
extern "C" EMSCRIPTEN_KEEPALIVE void cb_web_safe_area(float left, float top, float right, float bottom) {
  if (!game) return;
  float in[4] = {left, top, right, bottom};
  for (int i = 0; i < 4; ++i) game->safe[i] = std::isfinite(in[i]) ? std::max(0.f, in[i]) : 0.f;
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

// Every shown button a finger can press, a line each: "path x y w h" (drawable pixels).
extern "C" EMSCRIPTEN_KEEPALIVE const char* cb_web_presses() {
  static std::string out;
  out.clear();
  if (!game || !game->rt || !game->rt->ui) return out.c_str();
  UiSystem& ui = *game->rt->ui;
  glm::vec2 screen(ui.screenSize());
  for (const UiNode& n : ui.layout()) {
    auto* b = dynamic_cast<const Button*>(n.control);
    if (!b || !b->interactable) continue;
    const UiRect& r = n.rect;
    if (r.x >= screen.x || r.y >= screen.y || r.x + r.w <= 0 || r.y + r.h <= 0)
      continue;  // waiting to slide in
    char line[64];
    std::snprintf(line, sizeof line, " %g %g %g %g\n", r.x, r.y, r.w, r.h);
    out += n.entity->path() + line;
  }
  return out.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE int cb_web_pref_int(const char* key) {
  if (!game || !game->rt || !game->rt->prefs) return -1;
  return game->rt->prefs->getInt(key);
}

extern "C" EMSCRIPTEN_KEEPALIVE double cb_web_frame() {
  return game && game->rt ? double(game->rt->engine.time().frame) : -1;
}

// The scene being played ("" before the first): the page shows its own buttons by it.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cb_web_scene() {
  static std::string name;
  name = game && game->rt ? game->rt->engine.activeSceneName() : std::string();
  return name.c_str();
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
  addOptions(app, g.cl, Program::Browser);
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
  RuntimeOptions& opts = g.cl.runtime;
  opts.headless = false;
  opts.dataDir = kSaveDir;
  // The bot plays frame for frame as it does headless: the same run, whatever the page's pace.
  bool autoplay = app.count("--autoplay") > 0;
  opts.dt = g.cl.dt > 0 ? g.cl.dt : (autoplay ? 1.0 / 60 : 0);
  g.fixedStep = opts.dt > 0;
  opts.contentDir = "/content";
  opts.systemLanguage = true;
  // the browser's languages in the order the player set them: the first the game ships
  for (int i = 0;; ++i) {
    char code[64] = {};
    int more = EM_ASM_INT(
        {
          const l = navigator.languages || [navigator.language];
          if ($0 >= l.length) return 0;
          stringToUTF8(String(l[$0]), $1, $2);
          return 1;
        },
        i, code, int(sizeof code));
    if (!more) break;
    if (!i18n::match(code).empty()) {
      setenv("LANG", code, 1);
      break;
    }
  }
  emscripten_set_main_loop(tick, 0, 1);
  return 0;
}
