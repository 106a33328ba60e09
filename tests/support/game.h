#pragma once
// The real game scene in-process, as the level, HUD and crew tests start it: save data in
// memory, the level and bus chosen in it, optionally the bot and a script, started (its first
// frame not yet run).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "autoplay/bot.h"
#include "runtime/runtime.h"

namespace cbtest {

struct GameStart {
  int level = 1;
  int bus = 1;
  bool bot = false;        // the bot plays the level (it alone)
  bool openWorld = false;  // free drive ("Levels" 0, "OpenMod" 1)
  std::string scriptPath;  // timed inputs to play
};

inline std::unique_ptr<cb::Runtime> startGame(const GameStart& g) {
  cb::RuntimeOptions o;
  o.memoryPrefs = true;
  o.quiet = true;
  o.scene = "GamePlay";
  o.scriptPath = g.scriptPath;
  auto rt = std::make_unique<cb::Runtime>(o);
  if (g.bot) {
    cb::BotOptions b;
    b.startLevel = g.level;
    b.bus = g.bus;
    b.quiet = true;
    EXPECT_EQ(cb::setUpBot(*rt, b, std::to_string(g.level) + "-" + std::to_string(g.level)), 0);
  }
  rt->prefs->setInt("CarSelection", g.bus);
  rt->prefs->setInt("Levels", g.openWorld ? 0 : g.level);
  rt->prefs->setInt("OpenMod", g.openWorld ? 1 : 0);
  rt->start();
  return rt;
}

}  // namespace cbtest
