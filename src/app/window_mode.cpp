#include "app/window_mode.h"

#include <locale.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <string_view>
#include <system_error>

#include "autoplay/replay.h"
#include "platform/audio/sound.h"
#include "platform/input/sdl_pads.h"
#include "platform/render/profile.h"
#include "platform/render/window.h"
#include "platform/ui/upright_cover.h"
#include "runtime/runtime.h"
#include "state/keys.h"

namespace cb {

namespace {

// SDL and what it loads may set the process locale for a moment (SDL does while it opens the
// input method); a thread loading a scene reads its numbers in the "C" locale whatever happens.
struct CLocaleHere {
  locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
  CLocaleHere() {
    if (c) uselocale(c);
  }
  ~CLocaleHere() {
    if (!c) return;
    uselocale(LC_GLOBAL_LOCALE);
    freelocale(c);
  }
  CLocaleHere(const CLocaleHere&) = delete;
  CLocaleHere& operator=(const CLocaleHere&) = delete;
};

namespace fs = std::filesystem;

// The window's last size, place and fullscreen state, kept beside the save data.
fs::path geometryFile(const Runtime& rt) {
  fs::path dir = rt.options().dataDir.empty() ? PrefsStore::defaultDir() : fs::path(rt.options().dataDir);
  return dir / "window.json";
}

void loadGeometry(const fs::path& file, WindowOptions& wo) {
  std::ifstream in(file);
  if (!in) return;
  auto j = nlohmann::json::parse(in, nullptr, false);
  if (!j.is_object()) return;  // a broken file is as good as none
  auto num = [&](const char* k, int lo, int hi, int& out) {
    if (j.contains(k) && j[k].is_number_integer() && j[k].get<int>() >= lo && j[k].get<int>() <= hi)
      out = j[k].get<int>();
  };
  num("width", 320, 16384, wo.width);
  num("height", 240, 16384, wo.height);
  num("x", 0, 65535, wo.x);
  num("y", 0, 65535, wo.y);
  if (j.contains("fullscreen") && j["fullscreen"].is_boolean()) wo.fullscreen = j["fullscreen"].get<bool>();
}

void saveGeometry(const fs::path& file, const Window::Geometry& g) {
  if (g.width <= 0 || g.height <= 0) return;
  nlohmann::ordered_json j{
      {"x", g.x}, {"y", g.y}, {"width", g.width}, {"height", g.height}, {"fullscreen", g.fullscreen}};
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  fs::path tmp = file;
  tmp += ".tmp";
  {
    std::ofstream out(tmp);
    out << j.dump() << "\n";
    if (!out) return;
  }
  fs::rename(tmp, file, ec);  // whole or not at all
}

}  // namespace

WindowedGame::WindowedGame(Runtime& rt, const WindowModeOptions& opts) : rt_(rt), opts_(opts) {}

WindowedGame::~WindowedGame() = default;

std::unique_ptr<WindowedGame> WindowedGame::open(Runtime& rt, const WindowModeOptions& opts) {
  render::profile::startup("content loaded, game set up");
  std::unique_ptr<WindowedGame> game(new WindowedGame(rt, opts));
  WindowOptions wo;
  wo.width = opts.width;
  wo.height = opts.height;
  bool automated = !opts.screenshot.empty() || !opts.replay.empty() || !rt.options().scriptPath.empty() ||
                   rt.options().dt > 0;
#ifdef __EMSCRIPTEN__
  wo.vsync = true;          // the page's frames come at the display's rate, whatever the step
  wo.programCache = false;  // WebGL2 has no program binaries
  (void)automated;
#else
  wo.vsync = !automated;
#endif
  // A screenshot comes from a hidden window; CB_SCREENSHOT_SHOWN=1 keeps it shown, so the frame
  // is read back from what the window itself showed (the path a player sees, for tests).
  const char* shown = std::getenv("CB_SCREENSHOT_SHOWN");
  wo.hidden = !opts.screenshot.empty() && !(shown && std::string_view(shown) == "1");
  if (!rt.options().dataDir.empty()) wo.cacheDir = rt.options().dataDir + "/cache";  // a run's own folder
  // Quality: the flag, else the settings panel's choice; screenshots and recordings keep one
  // render scale, so their frames come out the same every time.
  wo.storedQuality = [&rt] { return rt.prefs->getInt(keys::Quality); };
  wo.quality = storedQualityChoice(rt.prefs->getInt(keys::Quality));
  if (!opts.quality.empty()) parseQualityChoice(opts.quality, wo.quality);
  wo.fixedScale = !opts.screenshot.empty() || !opts.record.empty() || !opts.replay.empty();
  // A player's window opens as it was left; a run that names its size, or takes pictures or
  // replays, gets what it asks for, and leaves the player's choice alone. (A page is as big as
  // the page makes it.)
#ifndef __EMSCRIPTEN__
  game->remember_ = !opts.sizeGiven && opts.screenshot.empty() && opts.replay.empty() && !wo.hidden;
#endif
  if (game->remember_) loadGeometry(geometryFile(rt), wo);

  if (!opts.record.empty()) game->recorder_ = std::make_unique<Recorder>(rt, opts.record);
  if (!opts.replay.empty()) game->replayer_ = std::make_unique<Replayer>(rt, opts.replay);

  // The first scene loads on a helper thread while this one creates the window and starts the
  // GL driver and the shaders: the two take about as long, and neither touches the other's
  // state (the window leaves the engine alone until attach(); nothing of the scene's touches
  // SDL or GL). The thread starts once SDL has the display (see Window::open).
  std::future<void> loading;
  auto startLoading = [&] {
#ifndef __EMSCRIPTEN__  // (no threads in a page)
    try {
      loading = std::async(std::launch::async, [&rt] {
        CLocaleHere c;
        rt.start();
        render::profile::startup("first scene loaded (loading thread)");
      });
    } catch (const std::system_error&) {
      // no thread to be had: the scene loads after the window
    }
#endif
  };
  std::string error;
  game->win_ = Window::open(rt.engine, wo, &error, startLoading);
  if (!game->win_) {
    if (loading.valid()) loading.wait();  // its errors do not matter now: there is no window
    rt.engine.log().error("window: " + error);
#ifndef __EMSCRIPTEN__
    std::cerr << "citybus: no window could be opened (is there a display? try xvfb-run, or --headless)\n";
#endif
    return nullptr;
  }
  if (loading.valid())
    loading.get();  // a content error goes on from here
  else
    rt.start();
  Window* win = game->win_.get();
  win->attach();
  rt.engine.addSystem(win, true);  // its events reach Input in the same frame
  rt.resizeWindow = [win](int width, int height) { win->setWindowSize(width, height); };
#ifndef __EMSCRIPTEN__
  // An upright window: the browser's "turn sideways" cover, and the game holds under it as a
  // hidden page does (a run that takes pictures or plays a script shows it and goes on). The
  // page has a cover of its own.
  game->upright_ = std::make_unique<UprightCover>(rt.engine, *rt.ui, !automated);
  game->upright_->onHold = [&rt](bool held) {
    rt.input->releaseAll();
    rt.prefs->commit();
    if (auto* audio = rt.engine.service<AudioSystem>()) audio->setPaused(held);
  };
  rt.engine.addSystem(game->upright_.get());  // after the window: it sees the size of this frame
#endif
  game->pads_ = std::make_unique<SdlPads>(*rt.input);  // game controllers, plugged in now or later
  rt.haptics.rumble = [pads = game->pads_.get()](float strength, int ms) { pads->rumble(strength, ms); };
  if (opts.replay.empty()) win->pads = game->pads_.get();  // a replay brings its own pad events
  render::profile::startup("first scene loaded");
  game->last_ = std::chrono::steady_clock::now();
  // The measured stretch starts two seconds in, once the level's loading hitches are past.
  game->frameStats_ = std::getenv("CB_FRAME_STATS") != nullptr;
  return game;
}

namespace {
// the CPU time of all the process's threads (the rasteriser's among them): the frame's work,
// which a shared machine's other load disturbs less than the wall clock
double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}
}  // namespace

bool WindowedGame::frame(bool draw) {
  using clock = std::chrono::steady_clock;
  if (rt_.engine.quitRequested()) return false;
  double dt;
  if (replayer_) {
    if (!replayer_->next(dt)) return false;  // the recording has ended
  } else if (rt_.options().dt > 0 || !opts_.screenshot.empty()) {
    dt = rt_.options().dt > 0 ? rt_.options().dt : 1.0 / 60;
  } else {
    auto now = clock::now();
    dt = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    dt = std::clamp(dt, 1.0 / 1000, 0.1);  // a stall does not throw the bus across the city
  }
  if (recorder_) recorder_->frame(dt);
  // A screenshot far into the game skips drawing the frames before it.
  win_->drawing =
      draw && (opts_.screenshot.empty() || rt_.engine.time().time + dt >= opts_.screenshotAt - 0.25);
  rt_.engine.frame(dt);
  win_->drawing = true;
  if (frameStats_) frameStats();
  if (recorder_) recorder_->after();
  const Time& t = rt_.engine.time();
  if (!opts_.screenshot.empty() && !screenshotDone_ && t.reached(opts_.screenshotAt) && !rt_.dumpDue()) {
    screenshotDone_ = true;
    if (!win_->saveScreenshot(opts_.screenshot)) status_ = 1;
    rt_.engine.quit(status_);
    return false;
  }
  if (rt_.options().frames >= 0 && t.frame + 1 >= rt_.options().frames) return false;
  if (rt_.options().seconds >= 0 && t.time >= rt_.options().seconds - 1e-9) return false;
  return !rt_.engine.quitRequested();
}

void WindowedGame::frameStats() {
  using clock = std::chrono::steady_clock;
  if (win_->framesShown() == 0) return;
  if (!firstReported_) {
    firstReported_ = true;
    win_->finishFrame();
    std::fprintf(stderr, "frame-stats: first frame\n");
    std::fflush(stderr);
    statStart_ = clock::now();
  } else if (statFrames0_ < 0 && clock::now() - statStart_ >= std::chrono::seconds(2)) {
    win_->finishFrame();
    statFrames0_ = win_->framesShown();
    statStart_ = clock::now();
    statCpu0_ = processCpuSeconds();
  }
}

int WindowedGame::finish(int status) {
  if (finished_) return std::max(status, rt_.engine.exitStatus());
  finished_ = true;
  if (frameStats_ && statFrames0_ >= 0) {
    win_->finishFrame();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - statStart_).count();
    int64_t n = win_->framesShown() - statFrames0_;
    double cpu = processCpuSeconds() - statCpu0_;
    std::fprintf(stderr,
                 "frame-stats: %lld frames in %.3f s, %.1f fps, %dx%d at render scale %.2f, quality %s, cpu "
                 "%.2f ms a frame\n",
                 (long long)n, s, s > 0 ? double(n) / s : 0.0, win_->size().x, win_->size().y,
                 double(win_->renderScale()), qualityName(win_->quality()),
                 n > 0 ? cpu * 1000.0 / double(n) : 0.0);
  }
  status = std::max(status, status_);
  if (!rt_.engine.quitRequested()) rt_.engine.quit(status);
  if (remember_) saveGeometry(geometryFile(rt_), win_->geometry());
  rt_.resizeWindow = nullptr;
  if (recorder_) recorder_->finish();
  if (upright_) rt_.engine.removeSystem(upright_.get());
  int exit = endRun(rt_, status);  // the engine goes before the window and its GL context
  rt_.engine.removeSystem(win_.get());
  return exit;
}

int endRun(Runtime& rt, int status) {
  if (!rt.engine.quitRequested()) rt.engine.quit(status);
  rt.prefs->commit();
  rt.engine.trace().flush();
  rt.engine.shutdown();
  return std::max(status, rt.engine.exitStatus());
}

int runWindowed(Runtime& rt, const WindowModeOptions& opts) {
  auto game = WindowedGame::open(rt, opts);
  if (!game) return 2;
  while (game->frame()) {}
  return game->finish();
}

}  // namespace cb
