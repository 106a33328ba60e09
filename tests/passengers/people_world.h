#pragma once
// The whole game headless on one of the people fixture scenes, with its trace read back for
// the times at which keys were written and lines logged.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/anim/animator.h"
#include "runtime/runtime.h"
#include "support/globals.h"
#include "support/scratch.h"
#include "support/trace.h"

namespace cb::testing {

inline std::string fixtureDir() { return std::string(CB_TESTS_DIR) + "/fixtures/people"; }

using cbtest::readFile;

// Replaces every `from` in `s` (fails the test when there is none).
inline void replaceAll(std::string& s, const std::string& from, const std::string& to) {
  size_t n = 0;
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()), ++n)
    s.replace(at, from.size(), to);
  EXPECT_GT(n, 0u) << "fixture text not found: " << from;
}

class PeopleWorld {
  cbtest::FreshGlobals fresh_;  // first: reset before the runtime starts, after it goes

 public:
  // `edit` may change the scene file's text before it is built.
  explicit PeopleWorld(const std::string& scene, const std::function<void(std::string&)>& edit = {}) {
    // The game's own controllers: their speeds decide where the fixtures' zones sit.
    if (AnimLibrary::global().empty())
      AnimLibrary::global().load(std::string(CB_SOURCE_CONTENT_DIR) + "/animators.json");
    RuntimeOptions opts;
    opts.headless = true;
    opts.memoryPrefs = true;
    opts.contentDir = fixtureDir();
    opts.scene = edit ? "Empty" : scene;
    opts.tracePath = trace_.path();
    opts.quiet = true;
    rt = std::make_unique<Runtime>(opts);
    rt->start();
    if (edit) {
      std::string text = readFile(fixtureDir() + "/scenes/" + scene + ".json");
      edit(text);
      rt->engine.setScene(rt->content->loadSceneText(rt->engine, text, scene + ".json"));
    }
  }
  ~PeopleWorld() { rt.reset(); }

  Engine& engine() { return rt->engine; }
  PrefsStore& prefs() { return *rt->prefs; }
  double now() { return rt->engine.time().time; }
  Entity& at(const std::string& path) {
    Entity* e = rt->engine.scene()->findPath(path);
    if (!e) throw std::runtime_error("no entity " + path);
    return *e;
  }
  Animator& anim(const std::string& path) { return *at(path).get<Animator>(); }

  void run(double seconds) {
    double end = now() + seconds;
    while (now() < end - 1e-9) rt->step();
  }
  bool runUntil(const std::function<bool()>& pred, double maxSeconds) {
    return rt->runUntil(pred, maxSeconds);
  }

  // --- the trace so far
  cbtest::TraceLines trace() { return trace_.read(rt->engine); }
  // Times of every write of `value` under `key`.
  std::vector<double> writes(const std::string& key, int value) {
    return cbtest::writeTimes(trace(), key, value);
  }
  std::vector<double> logs(const std::string& text) { return cbtest::logTimes(trace(), text); }
  double first(const std::vector<double>& times) { return times.empty() ? -1 : times.front(); }

  std::unique_ptr<Runtime> rt;

 private:
  cbtest::TraceFile trace_{"people"};
};

// Waits end on the first frame at or after their time: at 60 frames a second, within a frame.
constexpr double kFrame = 1.0 / 60;

}  // namespace cb::testing
