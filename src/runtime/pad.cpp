#include "runtime/pad.h"

#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace cb {

namespace {
// The pause panels' resume buttons, in the order the game shows them.
constexpr const char* kResume[] = {"/HUD/pause_panel/card/resume", "/HUD/joystic_pause/card/resume",
                                   "/HUD/Pause_openWorld/card/resume"};
}  // namespace

void PadBindings::frameStart() {
  const ControlMap& map = input_.controls();
  // A control's pad button or key went down (or up) this frame. The ring's "a" press went to
  // the focused button: it does nothing else.
  auto pressed = [&](Control c) {
    const std::string& b = map.pad(c);
    bool pad = !b.empty() && input_.padPressed(b) && !(b == "a" && ui_.padPressTaken());
    return pad || input_.keyPressed(map.key(c));
  };
  auto released = [&](Control c) {
    return (!map.pad(c).empty() && input_.padReleased(map.pad(c))) || input_.keyReleased(map.key(c));
  };
  // Other scenes have none of these buttons: a press there is not worth a warning.
  auto tap = [this](const char* path) { return ui_.pressable(path) && ui_.press(path); };
  if (pressed(Control::Open)) tap("/HUD/btn_open");
  if (pressed(Control::Close)) tap("/HUD/btn_close");
  if (pressed(Control::Camera)) tap("/HUD/camera_btn");
  if (pressed(Control::Horn)) ui_.hold("/HUD/horn_btn", true);
  if (released(Control::Horn)) ui_.hold("/HUD/horn_btn", false);
  if (pressed(Control::Pause)) {
    bool resumed = false;
    for (const char* r : kResume)
      if (!resumed) resumed = tap(r);
    if (!resumed) tap("/HUD/pause");
  }
}

}  // namespace cb
