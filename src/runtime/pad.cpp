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
  // Other scenes have none of these buttons: a pad press there is not worth a warning.
  auto tap = [this](const char* path) { return ui_.pressable(path) && ui_.press(path); };
  if (input_.padPressed("a") && !ui_.padPressTaken()) tap("/HUD/btn_open");
  if (input_.padPressed("b")) tap("/HUD/btn_close");
  if (input_.padPressed("y")) tap("/HUD/camera_btn");
  if (input_.padPressed("x")) ui_.hold("/HUD/horn_btn", true);
  if (input_.padReleased("x")) ui_.hold("/HUD/horn_btn", false);
  if (input_.padPressed("start")) {
    bool resumed = false;
    for (const char* r : kResume)
      if (!resumed) resumed = tap(r);
    if (!resumed) tap("/HUD/pause");
  }
}

}  // namespace cb
