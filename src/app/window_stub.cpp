#include <iostream>

#include "app/window_mode.h"
#include "runtime/runtime.h"

namespace cb {

// Built when the window module is not available: the game runs headless only.
int runWindowed(Runtime& rt, const WindowModeOptions&) {
  std::cerr << "citybus: this build has no window; run with --headless\n";
  return 2;
}

}  // namespace cb
