#include <CLI/CLI.hpp>

#include "app/runtime.h"
#include "app/window_mode.h"

namespace cb {

// The game layer's command-line options (the bot comes here).
void addGameOptions(CLI::App& app) {}

int setUpGame(Runtime& rt) { return 0; }

}  // namespace cb
