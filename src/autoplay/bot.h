#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace CLI {
class App;
}

namespace cb {

class Runtime;

struct BotOptions {
  int startLevel = 2;
  int firstLevel = 2, lastLevel = 2;  // --levels A-B
  int bus = 1;                        // "CarSelection"
  bool quiet = false;                 // no per-frame chatter (there is none yet)
  int campaigns = 1;                  // plays levels A to B this many times in one run
  bool counts = false;                // prints live objects and memory at each level start
  // No level given: start at the start-up screen and go through the menus to level 1, play
  // it, go home and leave through the exit panel.
  bool menus = false;
};

// Plays the game scene like a person: drives each level's route with the bus's own driving
// inputs (pure pursuit steering, speed for bends, stops, red lights and traffic ahead), presses
// the door buttons when they show and the completion panel's next button until the last level
// asked for is done. Prints one line per level and quits with 0 when all were completed.
class Bot : public System {
 public:
  Bot(Runtime& rt, BotOptions opts);
  ~Bot() override;

  void sceneLoaded(Scene& scene) override;
  void sceneUnloading(Scene& scene) override;
  void frameStart() override;

  struct Result {
    int level = 0;
    bool complete = false;
    double seconds = 0;
    int score = 0;
    std::string note;
  };
  const std::vector<Result>& results() const { return results_; }

  struct State;

 private:
  void drive();
  void menuFlow();
  // Taps the button at `path` once it has been pressable for a moment; true when tapped.
  bool tap(const std::string& path);
  bool closeAdCards();
  void finishLevel(bool complete, const std::string& note);
  void onPref(const std::string& key, int value);
  void printCounts();

  Runtime& rt_;
  int subscription_ = 0;  // its place among the save data's write subscribers
  BotOptions opts_;
  std::unique_ptr<State> s_;
  std::vector<Result> results_;
  static constexpr double kLastPanelSeconds = 2.0;
  double quitAt_ = -1;  // once the last level is done
  int campaign_ = 1;
  bool debug_ = false;  // CITYBUS_BOT_DEBUG: a status line a second on stderr
  double lastDebug_ = -1;
};

// --autoplay and its options (the game's own command line).
void addBotOptions(CLI::App& app, bool& autoplay, BotOptions& opts, std::string& levels);
// Writes the bot's starting keys, opens the game scene and adds the bot to the run.
// Returns non-zero (a usage error) when the options do not fit together.
int setUpBot(Runtime& rt, BotOptions opts, const std::string& levels);

}  // namespace cb
