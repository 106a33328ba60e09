#pragma once
#include <map>

union SDL_Event;
struct _SDL_GameController;  // NOLINT(bugprone-reserved-identifier): SDL's own name for it

namespace cb {

class Input;

// Game controllers through SDL's game-controller interface, fed into Input as pad buttons and
// axes. Pads plugged in before or after start-up are opened as they appear; an unplugged pad's
// buttons go up and its sticks go to rest. Needs no display: the window hands its controller
// events to handle(); without a window, pump() reads them itself.
class SdlPads {
 public:
  explicit SdlPads(Input& input);
  ~SdlPads();
  SdlPads(const SdlPads&) = delete;
  SdlPads& operator=(const SdlPads&) = delete;

  bool ok() const { return ok_; }  // the controller subsystem started
  int connected() const { return int(pads_.size()); }

  // True when the event was a controller's (and has been dealt with).
  bool handle(const SDL_Event& ev);
  // Reads the pending controller events (and only those) from SDL's queue.
  void pump();
  // Every open pad rumbles (strength 0..1) for `ms` milliseconds; a pad without motors keeps still.
  void rumble(float strength, int ms);

 private:
  void open(int deviceIndex);
  Input& input_;
  bool ok_ = false;
  std::map<int, _SDL_GameController*> pads_;  // by joystick instance id
};

}  // namespace cb
