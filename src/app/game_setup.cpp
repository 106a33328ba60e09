#include <CLI/CLI.hpp>

#include "app/bot.h"
#include "app/runtime.h"
#include "app/window_mode.h"

namespace cb {

namespace {
bool autoplay = false;
BotOptions botOptions;
std::string botLevels;
}  // namespace

// The game layer's command-line options.
void addGameOptions(CLI::App& app) { addBotOptions(app, autoplay, botOptions, botLevels); }

int setUpGame(Runtime& rt) {
  if (autoplay) return setUpBot(rt, botOptions, botLevels);
  return 0;
}

}  // namespace cb
