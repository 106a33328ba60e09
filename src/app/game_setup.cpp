#include <CLI/CLI.hpp>

#include <iostream>

#include "app/window_mode.h"
#include "autoplay/bot.h"
#include "autoplay/monkey.h"
#include "runtime/runtime.h"

namespace cb {

namespace {
bool autoplay = false;
BotOptions botOptions;
std::string botLevels;
bool monkey = false;
uint64_t monkeySeed = 0;
}  // namespace

// The game layer's command-line options.
void addGameOptions(CLI::App& app) {
  addBotOptions(app, autoplay, botOptions, botLevels);
  addMonkeyOptions(app, monkey, monkeySeed);
}

int setUpGame(Runtime& rt) {
  if (autoplay && monkey) {
    std::cerr << "citybus: --autoplay and --monkey both want the controls; choose one\n";
    return 2;
  }
  if (monkey) return setUpMonkey(rt, monkeySeed);
  if (autoplay) return setUpBot(rt, botOptions, botLevels);
  return 0;
}

}  // namespace cb
