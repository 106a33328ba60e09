#include "autoplay/monkey.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <iostream>

#include "ads/ads.h"
#include "frontend/main_menu.h"
#include "frontend/store.h"
#include "level/gameplay.h"
#include "platform/physics/physics.h"
#include "runtime/runtime.h"
#include "state/keys.h"
#include "stops/signal.h"

namespace cb {

namespace {

// What a hand on a keyboard reaches: driving, the horn, back.
const char* const kKeys[] = {"Up", "Down", "Left", "Right", "W", "A", "S", "D", "Space", "H", "Escape"};

// Below this height something has fallen through the ground (the city's ground is y = 0).
constexpr float kBelowGround = -2.f;
// A level may run its limit, then the completion's 1 + 0.5 s, then a little for frame edges.
constexpr double kCompletionSeconds = 1.5, kSlack = 0.5;
// A scene with nothing to tap for this long (unscaled) is left for another.
constexpr double kIdleSeconds = 15;
constexpr size_t kRecent = 16;

}  // namespace

Monkey::Monkey(Runtime& rt, uint64_t seed) : rt_(rt), seed_(seed), rng_(seed) {
  score_ = rt_.prefs->getInt(keys::Score);
  subscription_ = rt_.prefs->subscribe(
      PrefsStore::Rank::Driver,
      [this](std::string_view key, PrefsStore::Type type, int i, float, std::string_view) {
        if (type != PrefsStore::Type::Int) return;
        if (key == keys::Score) onScore(i);
        // Level 1's clock starts in the watch that consumes this "Time" = 1.
        if (key == keys::Time && i == 1 && GamePlay::instance && rt_.prefs->getInt(keys::Levels) == 1)
          clockStarted(1);
      });
  auto previousLog = rt_.engine.log().observer;
  rt_.engine.log().observer = [this, previousLog](std::string_view level, std::string_view text) {
    if (previousLog) previousLog(level, text);
    if (level == "error") fail("an error line in the trace: " + std::string(text));
    // The level controller logs "Time" as it starts the clock of levels 2 to 20.
    if (level == "info" && text == "Time" && GamePlay::instance)
      clockStarted(rt_.prefs->getInt(keys::Levels));
  };
}

Monkey::~Monkey() {
  rt_.prefs->unsubscribe(subscription_);
  rt_.engine.log().observer = nullptr;
  std::cout << summary() << std::endl;
}

std::string Monkey::summary() const {
  char b[512];
  std::snprintf(
      b, sizeof b,
      "monkey: seed %llu: %ld frames, %.1f s of game time; %ld taps, %ld key presses, %ld drives, %ld walks, "
      "%ld scene "
      "changes; %d clocks started (%d levels played to the end), %d levels completed, %d failed; %s",
      (unsigned long long)seed_, tally_.frames, rt_.engine.time().time, tally_.taps, tally_.keys,
      tally_.drives, tally_.walks, tally_.sceneChanges, tally_.clocks, tally_.patientLevels, tally_.completed,
      tally_.failed, broken_ ? "an invariant broke" : "no invariant broke");
  return b;
}

double Monkey::unifReal(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }
int Monkey::unifInt(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }

void Monkey::note(const std::string& what) {
  char b[64];
  std::snprintf(b, sizeof b, "frame %lld t %.2f: ", (long long)rt_.engine.time().frame,
                rt_.engine.time().time);
  recent_.push_back(b + what);
  if (recent_.size() > kRecent) recent_.pop_front();
}

void Monkey::fail(const std::string& what) {
  if (broken_) return;
  broken_ = true;
  const Time& t = rt_.engine.time();
  std::cerr << "monkey: seed " << seed_ << ", frame " << t.frame << " (t " << t.time << " s, scene \""
            << rt_.engine.activeSceneName() << "\"): " << what << "\n";
  std::cerr << "monkey: the last things done:\n";
  for (auto& r : recent_) std::cerr << "  " << r << "\n";
  std::cerr << "monkey: replay with --monkey " << seed_ << " and the same options\n";
  rt_.engine.trace().write("monkey", {{"seed", seed_}, {"broken", what}});
  rt_.engine.quit(1);
}

void Monkey::onScore(int value) {
  int delta = value - score_;
  score_ = value;
  if (delta == 0 || delta == GamePlay::kReward || delta == Store::kVideoReward || delta == -Signal::kFine)
    return;
  for (const StoreBus& bus : kStoreBuses)
    if (bus.price > 0 && delta == -bus.price) return;                    // a bus from the store
  if (delta > 0 && delta == rt_.prefs->getInt("MY_REWARD_KEY")) return;  // the daily rewards paid in
  fail("\"Score\" moved by " + std::to_string(delta) + " to " + std::to_string(value) +
       "; only the level reward, the video reward, a fine, the daily credit or a bus's price may move it");
}

void Monkey::clockStarted(int level) {
  ++tally_.clocks;
  GamePlay* g = GamePlay::instance;
  if (!g || deadline_ >= 0) return;  // a second clock of level 1: the first one binds
  int limit = 0;
  for (int n : {level, g->clock.timer})
    if (n >= 1 && size_t(n) <= g->clock.time.size()) limit = std::max(limit, g->clock.time[size_t(n - 1)]);
  clockAt_ = rt_.engine.time().time;
  clockLevel_ = level;
  deadline_ = clockAt_ + limit + kCompletionSeconds + kSlack;
  patient_ = unifInt(0, 2) == 0;
  tally_.patientLevels += patient_;
  note("the clock of level " + std::to_string(level) + " starts (" + std::to_string(limit) + " s)");
}

void Monkey::sceneLoaded(Scene& scene) {
  scene_ = &scene;
  bodies_.clear();
  for (Component* c : scene.components())
    if (dynamic_cast<RigidBody*>(c) || dynamic_cast<CharacterController*>(c)) bodies_.push_back(&c->entity());
  lastButtonSeen_ = rt_.engine.time().unscaledTime;
  note("scene \"" + scene.name + "\" loaded");
}

void Monkey::sceneUnloading(Scene& scene) {
  if (scene_ != &scene) return;
  scene_ = nullptr;
  bodies_.clear();
  // Leaving a level (replay, home) ends it: it cannot lock up any more.
  deadline_ = -1;
  endShown_ = false;
  patient_ = false;
  for (Finger& f : fingers_) f.down = false;  // the UI drops its captures with the scene
}

void Monkey::frameStart() {
  if (broken_ || rt_.engine.quitRequested()) return;
  ++tally_.frames;
  act();
}

void Monkey::frameEnd() {
  if (broken_) return;
  check();
}

void Monkey::check() {
  Engine& eng = rt_.engine;
  const Time& t = eng.time();
  if (eng.quitRequested() && eng.exitStatus() != 0) {
    fail("the game ended with status " + std::to_string(eng.exitStatus()));
    return;
  }
  if (t.timeScale != 1.0 && t.timeScale != 0.0001) {
    fail("the time scale is " + std::to_string(t.timeScale) + " (only 1 in play or 0.0001 paused)");
    return;
  }
  for (Entity* e : bodies_) {
    if (!e->activeInHierarchy()) continue;
    glm::vec3 p = e->worldPosition();
    if (!(p.y >= kBelowGround)) {  // NaN counts as fallen
      char b[160];
      std::snprintf(b, sizeof b, " is below the ground at (%.2f, %.2f, %.2f)", p.x, p.y, p.z);
      fail(e->path() + b);
      return;
    }
  }
  GamePlay* g = GamePlay::instance;
  if (!g || !scene_) return;
  bool done = g->result.complete.get() && g->result.complete->activeInHierarchy();
  bool failed = g->result.fail.get() && g->result.fail->activeInHierarchy();
  bool shown = done || failed;
  if (shown && !endShown_) {
    done ? ++tally_.completed : ++tally_.failed;
    note(std::string("level ") + std::to_string(clockLevel_) + (done ? " completed" : " failed"));
    deadline_ = -1;
    patient_ = false;
  }
  endShown_ = shown;
  if (deadline_ >= 0 && !shown && t.time > deadline_) {
    char b[200];
    std::snprintf(b, sizeof b,
                  "level %d has run %.2f s since its clock started (limit and completion: %.2f s) and shows "
                  "neither the completion "
                  "nor the failure panel",
                  clockLevel_, t.time - clockAt_, deadline_ - kSlack - clockAt_);
    fail(b);
  }
}

void Monkey::act() {
  Engine& eng = rt_.engine;
  const Time& t = eng.time();
  long frame = long(t.frame);
  Input& in = *rt_.input;

  // What is held goes up when its time comes.
  for (Finger& f : fingers_) {
    if (!f.down) continue;
    if (frame >= f.until) {
      in.touch(f.id, TouchPhase::Ended, {f.x, f.y});
      f.down = false;
    } else if (f.dx != 0 || f.dy != 0) {
      glm::vec2 s = rt_.ui->screenSize();
      f.x = std::clamp(f.x + f.dx, 0.f, s.x - 1);
      f.y = std::clamp(f.y + f.dy, 0.f, s.y - 1);
      in.touch(f.id, TouchPhase::Moved, {f.x, f.y});
    }
  }
  // Back held on from a level into a scene where it leaves the game: let go at once.
  bool backQuits = !keysHeld_.empty() && backKeyQuits();
  for (auto it = keysHeld_.begin(); it != keysHeld_.end();) {
    if (frame >= it->second || (backQuits && it->first == "Escape")) {
      in.keyUp(it->first);
      it = keysHeld_.erase(it);
    } else {
      ++it;
    }
  }
  if (driveUntil_ && frame >= driveUntil_) {
    rt_.vehicles->clear(DriveSource::Bot);
    driveUntil_ = 0;
  }
  if (walkUntil_ && frame >= walkUntil_) {
    rt_.ui->setJoystick({0, 0});
    walkUntil_ = 0;
  }

  if (!scene_) return;
  bool anyButton = false;
  for (const UiNode& n : rt_.ui->layout())
    if (n.control && n.control->interactable) anyButton = true;
  if (anyButton) lastButtonSeen_ = t.unscaledTime;
  const auto& build = eng.buildList();
  bool idle = t.unscaledTime - lastButtonSeen_ > kIdleSeconds;
  if (patient_ && t.timeScale != 1) patient_ = false;  // paused before it began: hands needed
  if (patient_) lastButtonSeen_ = t.unscaledTime;
  if (!build.empty() && !patient_ && (idle || (frame >= nextAct_ && unifInt(0, 4000) == 0))) {
    // Nothing to tap here (or a whim): another scene of the build, as the menus would open it.
    std::string name = build[size_t(unifInt(0, int(build.size()) - 1))];
    note("loads scene \"" + name + "\"" + (idle ? " (nothing to tap)" : ""));
    ++tally_.sceneChanges;
    lastButtonSeen_ = t.unscaledTime;
    eng.loadScene(name);
    return;
  }
  if (frame < nextAct_) return;
  nextAct_ = frame + unifInt(1, 12);

  int roll = unifInt(patient_ ? 50 : 0, 99);
  if (roll < 50) {
    if (!fingers_[0].down) {
      tapSomething(fingers_[0]);
      // Now and then a second finger in the same frame, so in the same physics step: two
      // buttons of one panel, or one of a panel and one of what it covers.
      if (fingers_[0].down && !fingers_[1].down && unifInt(0, 5) == 0) tapSomething(fingers_[1]);
    }
  } else if (roll < 68) {
    // Escape is last. While the ad manager lives (from the start-up scene on) it is the back
    // key, which leaves the game at once: a player who pressed it would start the game again.
    bool back = patient_ || backKeyQuits();
    std::string k = kKeys[unifInt(0, int(std::size(kKeys)) - (back ? 2 : 1))];
    bool held = false;
    for (auto& h : keysHeld_) held |= h.first == k;
    if (held) return;
    in.keyDown(k);
    keysHeld_.push_back({k, frame + (unifInt(0, 3) == 0 ? unifInt(20, 240) : unifInt(1, 6))});
    ++tally_.keys;
    note("key " + k);
  } else if (roll < 85) {
    DriveInput d;
    d.throttle = float(unifReal(-1, 1));
    if (unifInt(0, 2)) d.throttle = std::fabs(d.throttle);  // mostly forwards
    d.steer = float(unifReal(-1, 1));
    d.brake = unifInt(0, 4) == 0 ? float(unifReal(0, 1)) : 0.f;
    d.handbrake = unifInt(0, 19) == 0;
    rt_.vehicles->set(DriveSource::Bot, d);
    driveUntil_ = frame + unifInt(10, 300);
    ++tally_.drives;
  } else {
    rt_.ui->setJoystick({float(unifReal(-1, 1)), float(unifReal(-1, 1))});
    walkUntil_ = frame + unifInt(10, 240);
    ++tally_.walks;
  }
}

// The exit panel's "yes" ends the program: a careless player who found it would only start the
// game again, and the run would end early. The menu tests press it.
bool leavesTheGame(const UiControl& c) {
  auto* b = dynamic_cast<const Button*>(&c);
  return b && b->action == "Yes";
}

bool Monkey::backKeyQuits() {
  Engine& eng = rt_.engine;
  if (Scene* kept = eng.keptScenePtr(); kept && !kept->all<AdsManagers>().empty()) return true;
  // The main menu leaves on it too, with or without the ad manager (a run begun in a level).
  return scene_ && (!scene_->all<AdsManagers>().empty() || !scene_->all<MainMenu>().empty());
}

void Monkey::tapSomething(Finger& finger) {
  glm::vec2 screen = rt_.ui->screenSize();
  std::vector<const UiNode*> targets;
  std::vector<UiRect> keepOff;
  for (const UiNode& n : rt_.ui->layout()) {
    if (!n.control || !n.control->interactable || !n.entity) continue;
    if (leavesTheGame(*n.control))
      keepOff.push_back(n.rect);
    else
      targets.push_back(&n);
  }
  glm::vec2 at;
  std::string what;
  // Mostly a control; now and then anywhere on the screen.
  if (!targets.empty() && unifInt(0, 9) != 0) {
    const UiNode& n = *targets[size_t(unifInt(0, int(targets.size()) - 1))];
    at = {float(unifReal(n.rect.x + 0.2 * n.rect.w, n.rect.x + 0.8 * n.rect.w)),
          float(unifReal(n.rect.y + 0.2 * n.rect.h, n.rect.y + 0.8 * n.rect.h))};
    what = n.entity->path();
  } else {
    at = {float(unifReal(0, screen.x - 1)), float(unifReal(0, screen.y - 1))};
    what = "the screen";
    for (const UiRect& r : keepOff)
      if (r.contains(at)) return;  // not there: that one leaves the game
  }
  at = glm::clamp(at, glm::vec2(0.f), screen - 1.f);
  finger.down = true;
  finger.id = 40 + int(tally_.taps % 8);
  finger.x = at.x;
  finger.y = at.y;
  bool hold = unifInt(0, 4) == 0;  // a hold or a drag: pedals, the wheel, the joystick
  finger.until = long(rt_.engine.time().frame) + (hold ? unifInt(10, 180) : unifInt(1, 3));
  finger.dx = hold && unifInt(0, 1) ? float(unifReal(-12, 12)) : 0.f;
  finger.dy = hold && unifInt(0, 1) ? float(unifReal(-12, 12)) : 0.f;
  rt_.input->touch(finger.id, TouchPhase::Began, at);
  ++tally_.taps;
  note(std::string(hold ? "holds " : "taps ") + what);
}

void addMonkeyOptions(CLI::App& app, bool& on, uint64_t& seed) {
  app.add_option_function<uint64_t>(
      "--monkey", [&on, &seed](uint64_t s) { on = true, seed = s; },
      "A careless player taps, drives and walks at random, checking the game's invariants every frame");
}

int setUpMonkey(Runtime& rt, uint64_t seed) {
  // A first start has no bus and no level chosen yet; the store and the level pages would.
  std::mt19937_64 pick(seed ^ 0x9e3779b97f4a7c15ull);
  PrefsStore& p = *rt.prefs;
  if (p.getInt(keys::CarSelection) < 1 || p.getInt(keys::CarSelection) > 6)
    p.setInt(keys::CarSelection, std::uniform_int_distribution<int>(1, 6)(pick));
  if (p.getInt(keys::Levels) < 1 || p.getInt(keys::Levels) > 20)
    p.setInt(keys::Levels, std::uniform_int_distribution<int>(1, 20)(pick));
  // A returning player, so that the level pages offer more than level 1 (whose clock waits for
  // the driver's walk to the bus) and levels are played from the menus.
  if (!p.has(keys::Levels_cmp, PrefsStore::Type::Int))
    p.setInt(keys::Levels_cmp, std::uniform_int_distribution<int>(0, 19)(pick));
  rt.addSystem(std::make_unique<Monkey>(rt, seed), true);
  return 0;
}

}  // namespace cb
