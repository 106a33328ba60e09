/*
 * Makes Loading and Controls available by name, tying each string to a field or method, so the
 * strings must match those the content uses.
 */
#include "frontend/controls.h"
#include "frontend/frontend.h"
#include "frontend/loading.h"
#include "platform/core/registry.h"

namespace cb {

void registerStartTypes(Registry& reg) {
  // Wait is also the target of the 3 s timer in onBegin().
  reg.type<Loading>("Loading")
      .field("Rate_panel", &Loading::Rate_panel)
      .field("sound", &Loading::sound)
      .action("Wait", &Loading::Wait)
      .action("Rate", &Loading::Rate)
      .action("No", &Loading::No);
  // OnClaimPrizeCalendar is not an action: the listener added in onShown() calls it.
  reg.type<Controls>("Controls")
      .field("control_panel", &Controls::control_panel)
      .field("daily_reward", &Controls::daily_reward)
      .field("calendar_canvas", &Controls::calendar_canvas)
      .action("Control", &Controls::Control)
      .action("Left", &Controls::Left)
      .action("Right", &Controls::Right)
      .action("No", &Controls::No)
      .action("Rate", &Controls::Rate)
      .action("CloseCalendar", &Controls::CloseCalendar)
      .action("CloseWindow", &Controls::CloseWindow)
      .action("LogControl", &Controls::LogControl);
}

}  // namespace cb
