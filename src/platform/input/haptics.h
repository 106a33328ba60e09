#pragma once
#include <functional>

namespace cb {

// Vibration: the pad's rumble (the window) or the phone's (the browser) as a service. The game
// asks for a pulse; whoever owns the device plays it. Headless, nobody does.
struct Haptics {
  std::function<void(float strength, int ms)> rumble;  // strength 0..1
  bool onByDefault = false;  // the browser's phones buzz unless told not to; a desktop's pad keeps still
};

}  // namespace cb
