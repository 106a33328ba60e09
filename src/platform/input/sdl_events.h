#pragma once
#include "platform/core/math.h"

union SDL_Event;

namespace cb {

class Input;

// The keyboard, the mouse and touch, read from SDL's events into Input. The window hands every
// event it does not deal with itself to handle(), with the sizes it needs: SDL gives mouse
// positions in window units and touch in 0-1 of the window, the game wants drawable pixels.
struct SdlView {
  glm::ivec2 drawable{0};     // pixels
  glm::ivec2 window{0};       // window units
  bool cursorLocked = false;  // relative mouse motion: the deltas go along with the position
};

// True when the event was a key, mouse or touch event (and has been dealt with).
bool handleSdlInput(Input& input, const SDL_Event& ev, const SdlView& view);

}  // namespace cb
