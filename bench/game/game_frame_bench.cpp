// One frame of the busiest level while the bot drives it (the real content, headless), with
// the time of each part of the frame as counters: microseconds per frame.
#include <benchmark/benchmark.h>

#include "autoplay/bot.h"
#include "runtime/runtime.h"

using namespace cb;

namespace {

void BM_GameFrame(benchmark::State& state) {
  const int level = int(state.range(0));
  RuntimeOptions opts;
  opts.memoryPrefs = true;
  opts.quiet = true;
  Runtime rt(opts);
  BotOptions bot;
  bot.startLevel = level;
  bot.bus = 1;
  bot.quiet = true;
  const std::string levels = std::to_string(level) + "-" + std::to_string(level);
  if (setUpBot(rt, bot, levels) != 0) {
    state.SkipWithError("the bot refused the level");
    return;
  }
  rt.start();
  // Into the drive: the intro is over and the traffic and the crowd are out.
  if (!rt.runUntil([] { return false; }, 40.0) && rt.engine.quitRequested()) {
    state.SkipWithError("the run ended during the warm-up");
    return;
  }
  FrameProfile profile;
  rt.engine.setProfile(&profile);
  long frames = 0;
  for (auto _ : state) {
    if (!rt.step()) {
      state.SkipWithError("the level ended while measured");
      break;
    }
    ++frames;
  }
  rt.engine.setProfile(nullptr);

  auto perFrame = [&](double seconds) {
    return benchmark::Counter(seconds * 1e6 / double(std::max(1L, frames)));
  };
  auto system = [&](const System* s) {
    auto it = profile.systems.find(s);
    return it == profile.systems.end() ? 0.0 : it->second;
  };
  double known = 0;
  for (auto [name, s] : {std::pair<const char*, const System*>{"physics_us", rt.physics.get()},
                         {"animation_us", rt.anim.get()},
                         {"audio_us", rt.audio.get()},
                         {"ui_us", rt.ui.get()}}) {
    state.counters[name] = perFrame(system(s));
    known += system(s);
  }
  double all = 0;
  for (auto& [s, t] : profile.systems) all += t;
  state.counters["other_systems_us"] = perFrame(all - known);  // input, the bot
  state.counters["hooks_us"] = perFrame(profile.hooks);
  state.counters["scheduler_us"] = perFrame(profile.scheduler);
  state.counters["prefs_commit_us"] = perFrame(profile.commit);
}
// 3,000 frames: 50 s of the level's drive after the warm-up.
BENCHMARK(BM_GameFrame)->Arg(13)->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
