#pragma once
#include <string>

namespace CLI {
class App;
}

namespace cb {

class Runtime;

struct WindowModeOptions {
  std::string screenshot;
  double screenshotAt = 0;
  std::string record, replay;
  int width = 1280, height = 720;
  std::string quality;     // --quality: "auto", "low", "high"; "" = the stored setting
  bool sizeGiven = false;  // --width or --height: the remembered window size does not apply
};

// Runs the game in a window until it quits; returns the exit status.
int runWindowed(Runtime& rt, const WindowModeOptions& opts);

// Options and set-up of the game layer (the bot and its flags); 0 or an exit status.
void addGameOptions(CLI::App& app);
int setUpGame(Runtime& rt);

}  // namespace cb
