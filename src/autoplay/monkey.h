#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace CLI {
class App;
}

namespace cb {

class Runtime;
class Entity;

// A careless player for hours of abuse: taps whatever buttons the loaded scene shows (with real
// touches, so covered buttons stay out of reach), holds and drags fingers, mashes keys, drives
// and walks at random and changes scenes when one offers nothing to tap. Every frame it checks
// what must hold whatever a player does; the first break is reported with the seed and the
// frame, and the run ends with status 1. The same seed plays the same game.
class Monkey : public System {
 public:
  Monkey(Runtime& rt, uint64_t seed);
  ~Monkey() override;

  void sceneLoaded(Scene& scene) override;
  void sceneUnloading(Scene& scene) override;
  void frameStart() override;
  void frameEnd() override;

  struct Tally {
    long frames = 0, taps = 0, keys = 0, drives = 0, walks = 0, sceneChanges = 0;
    int clocks = 0, completed = 0, failed = 0, patientLevels = 0;
  };
  const Tally& tally() const { return tally_; }
  bool broken() const { return broken_; }
  // One line for the end of the run.
  std::string summary() const;

 private:
  // A finger on the screen: down now, moved, lifted when `until` comes.
  struct Finger {
    bool down = false;
    int id = 0;
    float x = 0, y = 0, dx = 0, dy = 0;
    long until = 0;
  };

  void act();
  void tapSomething(Finger& finger);
  bool backKeyQuits();
  void check();
  void fail(const std::string& what);
  void note(const std::string& what);
  void onScore(int value);
  void clockStarted(int level);
  double unifReal(double a, double b);
  int unifInt(int a, int b);  // a..b inclusive

  Runtime& rt_;
  int subscription_ = 0;  // its place among the save data's write subscribers
  uint64_t seed_;
  std::mt19937_64 rng_;
  Tally tally_;
  bool broken_ = false;

  Scene* scene_ = nullptr;
  std::vector<Entity*> bodies_;  // entities with a physics body or a character controller

  std::array<Finger, 2> fingers_;  // the second taps now and then in the same frame as the first
  std::vector<std::pair<std::string, long>> keysHeld_;  // key, frame to lift it
  long driveUntil_ = 0, walkUntil_ = 0, nextAct_ = 0;
  double lastButtonSeen_ = 0;  // unscaled time

  // The level under way: its clock started at `clockAt`, so it must end by `deadline`.
  double clockAt_ = -1, deadline_ = -1;
  int clockLevel_ = 0;
  bool endShown_ = false;
  // Now and then a level is played hands-on-the-wheel to its end (no taps, no Escape), so that
  // clocks really run out and completions come, rather than every level being left early.
  bool patient_ = false;
  int score_ = 0;
  std::deque<std::string> recent_;  // the last things done, for the report
};

// --monkey SEED (the game's own command line).
void addMonkeyOptions(CLI::App& app, bool& on, uint64_t& seed);
// Writes the keys the menus would have set, then adds the monkey to the run.
int setUpMonkey(Runtime& rt, uint64_t seed);

}  // namespace cb
