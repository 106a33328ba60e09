/*
 * Opens game controllers through SDL and forwards their buttons and axes to Input under short
 * names. pads_ owns the open handles, keyed by joystick instance id; device events add and remove
 * entries, and the destructor closes what is left. Events come either one at a time through
 * handle() or through pump(), which fetches them from SDL's queue and passes them to handle().
 * Input does not learn which pad an event came from, so all pads act as one.
 */
#include "platform/input/sdl_pads.h"
#include <algorithm>

#include <SDL.h>

#include "platform/input/input.h"

namespace cb {

namespace {

// These strings must agree with the button names in ControlMap's table and its list of allowed
// buttons. A button without a name gives null, and handle() then drops the event.
const char* buttonName(Uint8 b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return "a";
    case SDL_CONTROLLER_BUTTON_B: return "b";
    case SDL_CONTROLLER_BUTTON_X: return "x";
    case SDL_CONTROLLER_BUTTON_Y: return "y";
    case SDL_CONTROLLER_BUTTON_BACK: return "back";
    case SDL_CONTROLLER_BUTTON_GUIDE: return "guide";
    case SDL_CONTROLLER_BUTTON_START: return "start";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "ls";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "rs";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "lb";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "rb";
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "up";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "down";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "right";
    default: return nullptr;
  }
}

// Input looks the left stick up as "lx" and "ly" for its named axes, so those spellings must
// match.
const char* axisName(Uint8 a) {
  switch (a) {
    case SDL_CONTROLLER_AXIS_LEFTX: return "lx";
    case SDL_CONTROLLER_AXIS_LEFTY: return "ly";
    case SDL_CONTROLLER_AXIS_RIGHTX: return "rx";
    case SDL_CONTROLLER_AXIS_RIGHTY: return "ry";
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return "lt";
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return "rt";
    default: return nullptr;
  }
}

}  // namespace

SdlPads::SdlPads(Input& input) : input_(input) {
  ok_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!ok_) return;
  // Pads already plugged in also arrive as "added" events; opening them here as well is
  // harmless (the same pad is not opened twice).
  for (int i = 0; i < SDL_NumJoysticks(); ++i) open(i);
}

// The pads are closed before the subsystem goes down, and it is quit only if this object's own
// init succeeded, because SDL counts inits and quits.
SdlPads::~SdlPads() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
  if (ok_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlPads::open(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  // The device index shifts as pads come and go, while the instance id stays with a pad as long as
  // it is connected, so the id is the key. A negative id means SDL could not give one.
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (id < 0 || pads_.count(id)) return;
  if (SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex)) pads_[id] = pad;
}

bool SdlPads::handle(const SDL_Event& ev) {
  switch (ev.type) {
    // For an added pad `which` is a device index; for a removed one it is the instance id, so that
    // can be looked up in pads_ directly.
    case SDL_CONTROLLERDEVICEADDED: open(ev.cdevice.which); return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (auto it = pads_.find(ev.cdevice.which); it != pads_.end()) {
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
        // An unplugged pad sends no more button events, so without this a button held at that
        // moment would stay down.
        input_.padReleaseAll();
      }
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (const char* n = buttonName(ev.cbutton.button))
        input_.padButton(n, ev.type == SDL_CONTROLLERBUTTONDOWN);
      return true;
    case SDL_CONTROLLERAXISMOTION:
      // Each side is divided by its own limit, so both ends reach exactly -1 and 1.
      if (const char* n = axisName(ev.caxis.axis)) {
        // Sticks run -32768..32767, triggers 0..32767.
        float v = ev.caxis.value >= 0 ? float(ev.caxis.value) / 32767.f : float(ev.caxis.value) / 32768.f;
        input_.padAxis(n, v);
      }
      return true;
    // Claims the rest of SDL's controller event range, such as a remap, and leaves everything else
    // to the caller. The bounds are the same as in pump().
    default: return ev.type >= SDL_CONTROLLERAXISMOTION && ev.type <= SDL_CONTROLLERDEVICEREMAPPED;
  }
}

// Takes only controller events off the queue, so keyboard, window and other events stay there for
// whoever polls them.
void SdlPads::pump() {
  if (!ok_) return;
  SDL_PumpEvents();
  SDL_Event ev;
  while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERDEVICEREMAPPED) > 0)
    handle(ev);
}

}  // namespace cb

namespace cb {

void SdlPads::rumble(float strength, int ms) {
  // Clamping first keeps the product within 16 bits: 0.5 gives 32767 and anything from 1 up gives
  // 65535.
  auto level = Uint16(std::clamp(strength, 0.f, 1.f) * 65535.f);
  // Both motors of every open pad get the same level. A negative duration is raised to 0, as the
  // unsigned conversion would turn it into a huge one.
  for (auto& [id, pad] : pads_) SDL_GameControllerRumble(pad, level, level, Uint32(std::max(ms, 0)));
}

}  // namespace cb
