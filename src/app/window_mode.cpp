#include "app/window_mode.h"

#include <locale.h>
#include <time.h>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <string_view>
#include <system_error>

#include "autoplay/replay.h"
#include "platform/input/sdl_pads.h"
#include "platform/render/profile.h"
#include "platform/render/window.h"
#include "runtime/runtime.h"
#include "state/keys.h"

namespace cb {

namespace {

// SDL and what it loads may set the process locale for a moment (SDL does while it opens the
// input method); a thread loading a scene reads its numbers in the "C" locale whatever happens.
struct CLocaleHere {
  locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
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

// The game in a window: real time (or a fixed step for screenshots and replays), SDL input,
// sound on a real device, and optional recording of the session's inputs.
int runWindowed(Runtime& rt, const WindowModeOptions& opts) {
  render::profile::startup("content loaded, game set up");
  WindowOptions wo;
  wo.width = opts.width;
  wo.height = opts.height;
  bool automated = !opts.screenshot.empty() || !opts.replay.empty() || !rt.options().scriptPath.empty() ||
                   rt.options().dt > 0;
  wo.vsync = !automated;
  // A screenshot comes from a hidden window; CB_SCREENSHOT_SHOWN=1 keeps it shown, so the frame
  // is read back from what the window itself showed (the path a player sees, for tests).
  const char* shown = std::getenv("CB_SCREENSHOT_SHOWN");
  wo.hidden = !opts.screenshot.empty() && !(shown && std::string_view(shown) == "1");
  if (!rt.options().dataDir.empty()) wo.cacheDir = rt.options().dataDir + "/cache";  // a run's own folder
  // Quality: the flag, else the settings panel's choice; screenshots and recordings keep one
  // render scale, so their frames come out the same every time.
  wo.storedQuality = [&rt] { return rt.prefs->getInt(keys::Quality); };
  int stored = rt.prefs->getInt(keys::Quality);
  wo.quality = stored == 1 ? QualityChoice::Low : stored == 2 ? QualityChoice::High : QualityChoice::Auto;
  if (!opts.quality.empty()) parseQualityChoice(opts.quality, wo.quality);
  wo.fixedScale = !opts.screenshot.empty() || !opts.record.empty() || !opts.replay.empty();
  // A player's window opens as it was left; a run that names its size, or takes pictures or
  // replays, gets what it asks for, and leaves the player's choice alone.
  const bool remember = !opts.sizeGiven && opts.screenshot.empty() && opts.replay.empty() && !wo.hidden;
  if (remember) loadGeometry(geometryFile(rt), wo);

  std::unique_ptr<Recorder> recorder;
  std::unique_ptr<Replayer> replayer;
  if (!opts.record.empty()) recorder = std::make_unique<Recorder>(rt, opts.record);
  if (!opts.replay.empty()) replayer = std::make_unique<Replayer>(rt, opts.replay);

  // The first scene loads on a helper thread while this one creates the window and starts the
  // GL driver and the shaders: the two take about as long, and neither touches the other's
  // state (the window leaves the engine alone until attach(); nothing of the scene's touches
  // SDL or GL). The thread starts once SDL has the display (see Window::open).
  std::future<void> loading;
  auto startLoading = [&] {
    try {
      loading = std::async(std::launch::async, [&rt] {
        CLocaleHere c;
        rt.start();
        render::profile::startup("first scene loaded (loading thread)");
      });
    } catch (const std::system_error&) {
      // no thread to be had: the scene loads after the window
    }
  };
  std::string error;
  auto win = Window::open(rt.engine, wo, &error, startLoading);
  if (!win) {
    if (loading.valid()) loading.wait();  // its errors do not matter now: there is no window
    rt.engine.log().error("window: " + error);
    std::cerr << "citybus: no window could be opened (is there a display? try xvfb-run, or --headless)\n";
    return 2;
  }
  if (loading.valid())
    loading.get();  // a content error goes on from here
  else
    rt.start();
  win->attach();
  rt.engine.addSystem(win.get(), true);  // its events reach Input in the same frame
  rt.resizeWindow = [w = win.get()](int width, int height) { w->setWindowSize(width, height); };
  SdlPads pads(*rt.input);  // game controllers, plugged in now or later
  rt.haptics.rumble = [&pads](float strength, int ms) { pads.rumble(strength, ms); };
  if (opts.replay.empty()) win->pads = &pads;  // a replay brings its own pad events
  render::profile::startup("first scene loaded");
  using clock = std::chrono::steady_clock;
  auto last = clock::now();
  // $CB_FRAME_STATS: the first drawn frame and the frame rate go to stderr (bench/render/game-fps.sh).
  // The measured stretch starts two seconds in, once the level's loading hitches are past.
  const bool frameStats = std::getenv("CB_FRAME_STATS") != nullptr;
  bool firstReported = false;
  int64_t statFrames0 = -1;
  clock::time_point statStart{};
  // the CPU time of all the process's threads (the rasteriser's among them): the frame's work,
  // which a shared machine's other load disturbs less than the wall clock
  auto processCpuSeconds = [] {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
  };
  double statCpu0 = 0;
  bool screenshotDone = false;
  int status = 0;
  while (!rt.engine.quitRequested()) {
    double dt;
    if (replayer) {
      if (!replayer->next(dt)) break;  // the recording has ended
    } else if (rt.options().dt > 0 || !opts.screenshot.empty()) {
      dt = rt.options().dt > 0 ? rt.options().dt : 1.0 / 60;
    } else {
      auto now = clock::now();
      dt = std::chrono::duration<double>(now - last).count();
      last = now;
      dt = std::clamp(dt, 1.0 / 1000, 0.1);  // a stall does not throw the bus across the city
    }
    if (recorder) recorder->frame(dt);
    // A screenshot far into the game skips drawing the frames before it.
    if (!opts.screenshot.empty()) win->drawing = rt.engine.time().time + dt >= opts.screenshotAt - 0.25;
    rt.engine.frame(dt);
    if (frameStats && win->framesShown() > 0) {
      if (!firstReported) {
        firstReported = true;
        win->finishFrame();
        std::fprintf(stderr, "frame-stats: first frame\n");
        std::fflush(stderr);
        statStart = clock::now();
      } else if (statFrames0 < 0 && clock::now() - statStart >= std::chrono::seconds(2)) {
        win->finishFrame();
        statFrames0 = win->framesShown();
        statStart = clock::now();
        statCpu0 = processCpuSeconds();
      }
    }
    if (recorder) recorder->after();
    const Time& t = rt.engine.time();
    if (!opts.screenshot.empty() && !screenshotDone && t.reached(opts.screenshotAt) && !rt.dumpDue()) {
      screenshotDone = true;
      if (!win->saveScreenshot(opts.screenshot)) status = 1;
      rt.engine.quit(status);
      break;
    }
    if (rt.options().frames >= 0 && t.frame + 1 >= rt.options().frames) break;
    if (rt.options().seconds >= 0 && t.time >= rt.options().seconds - 1e-9) break;
  }
  if (frameStats && statFrames0 >= 0) {
    win->finishFrame();
    double s = std::chrono::duration<double>(clock::now() - statStart).count();
    int64_t n = win->framesShown() - statFrames0;
    double cpu = processCpuSeconds() - statCpu0;
    std::fprintf(stderr,
                 "frame-stats: %lld frames in %.3f s, %.1f fps, %dx%d at render scale %.2f, quality %s, cpu "
                 "%.2f ms a frame\n",
                 (long long)n, s, s > 0 ? double(n) / s : 0.0, win->size().x, win->size().y,
                 double(win->renderScale()), qualityName(win->quality()),
                 n > 0 ? cpu * 1000.0 / double(n) : 0.0);
  }
  if (!rt.engine.quitRequested()) rt.engine.quit(0);
  if (remember) saveGeometry(geometryFile(rt), win->geometry());
  rt.resizeWindow = nullptr;
  if (recorder) recorder->finish();
  rt.prefs->commit();
  rt.engine.trace().flush();
  rt.engine.shutdown();  // before the window and its GL context go
  rt.engine.removeSystem(win.get());
  return std::max(status, rt.engine.exitStatus());
}

}  // namespace cb
