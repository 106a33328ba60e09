/*
 * Translates SDL keyboard, mouse and touch events into calls on Input, converting every position
 * to drawable pixels on the way. It keeps no state: the sizes and the cursor lock come in with
 * each call, and Input queues the results for its next frame.
 */
#include "platform/input/sdl_events.h"

#include <SDL.h>

#include "platform/input/input.h"

namespace cb {

namespace {
// On a high-density display 2880 pixels over 1440 window units gives a factor of 2, so x = 100
// becomes 200. A window size of zero falls back to a factor of 1 and avoids the division.
glm::vec2 toPixels(const SdlView& v, float x, float y) {
  glm::vec2 k(v.window.x > 0 ? float(v.drawable.x) / float(v.window.x) : 1.f,
              v.window.y > 0 ? float(v.drawable.y) / float(v.window.y) : 1.f);
  return {x * k.x, y * k.y};
}
}  // namespace

bool handleSdlInput(Input& input, const SDL_Event& ev, const SdlView& view) {
  switch (ev.type) {
    case SDL_KEYDOWN:
      if (!ev.key.repeat) input.keyDown(SDL_GetKeyName(ev.key.keysym.sym));
      return true;
    case SDL_KEYUP: input.keyUp(SDL_GetKeyName(ev.key.keysym.sym)); return true;
    case SDL_MOUSEMOTION:
      // SDL can also report touches as mouse events; skipping those keeps one finger from arriving
      // as both a mouse and a touch.
      if (ev.motion.which != SDL_TOUCH_MOUSEID) {
        glm::vec2 p = toPixels(view, float(ev.motion.x), float(ev.motion.y));
        if (view.cursorLocked)
          input.mouseMove(p, toPixels(view, float(ev.motion.xrel), float(ev.motion.yrel)));
        else
          input.mouseMove(p);
      }
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT) {
        // The position is queued before the button, so the press is applied with the pointer
        // already where the click happened.
        input.mouseMove(toPixels(view, float(ev.button.x), float(ev.button.y)));
        input.mouseButton(ev.type == SDL_MOUSEBUTTONDOWN);
      }
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      TouchPhase ph = ev.type == SDL_FINGERDOWN ? TouchPhase::Began
                      : ev.type == SDL_FINGERUP ? TouchPhase::Ended
                                                : TouchPhase::Moved;
      input.touch(int(ev.tfinger.fingerId), ph,
                  {ev.tfinger.x * float(view.drawable.x), ev.tfinger.y * float(view.drawable.y)});
      return true;
    }
    default: return false;
  }
}

}  // namespace cb
