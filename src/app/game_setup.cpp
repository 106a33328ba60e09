/*
 * Declares the game layer's own options and applies them to a new runtime. The parser writes into
 * the variables below, so addGameOptions must run first, then the parse, then setUpGame.
 */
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
// Zero stands for "not given", as the option itself accepts only 100, 125 or 150.
int uiScale = 0;
std::string captions;
}  // namespace

// The game layer's command-line options.
void addGameOptions(CLI::App& app) {
  addBotOptions(app, autoplay, botOptions, botLevels);
  addMonkeyOptions(app, monkey, monkeySeed);
  app.add_option("--ui-scale", uiScale,
                 "Text size in percent: 100, 125 or 150 (default: the settings' choice)")
      ->check(CLI::IsMember({100, 125, 150}));
  app.add_option("--captions", captions, "Captions for the sounds: on or off (default: the settings' choice)")
      ->check(CLI::IsMember({"on", "off"}, CLI::ignore_case));
}

// Returns 0 to go on; the caller ends the program with any other value as its exit status.
int setUpGame(Runtime& rt) {
  rt.choices.uiScale = uiScale;
  if (!captions.empty())
    rt.choices.captions = (captions == "on" || captions == "ON" || captions == "On") ? 1 : 0;
  // Checked before either set-up runs, so a refused combination leaves no driver installed.
  if (autoplay && monkey) {
    std::cerr << "citybus: --autoplay and --monkey both want the controls; choose one\n";
    return 2;
  }
  if (monkey) return setUpMonkey(rt, monkeySeed);
  if (autoplay) return setUpBot(rt, botOptions, botLevels);
  return 0;
}

}  // namespace cb
