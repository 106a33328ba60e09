/*
 * Passes on the text size and the driving assists every frame, but reloads the bindings only when
 * their saved text changes, so unusable bindings are warned about once per change and not every
 * frame.
 */
#include "runtime/access.h"

#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/bus_vehicle.h"
#include "state/access.h"

namespace cb {

void AccessSettings::frameStart() {
  PrefsStore& p = engine_.prefs();
  ui_.setTextScale(float(access::uiScalePercent(engine_)) / 100.f);

  std::string keys = p.getString(keys::KeyMap), pads = p.getString(keys::PadMap);
  // loaded_ forces the first load even if the saved text equals the still empty copies.
  if (!loaded_ || keys != keys_ || pads != pads_) {
    loaded_ = true;
    keys_ = keys;
    pads_ = pads;
    if (int bad = input_.controls().load(keys, pads))
      engine_.log().warn("controls: " + std::to_string(bad) +
                         " binding(s) in the save data left at the default");
  }

  DriveAssists a;
  a.sensitivity = float(access::steerSensitivityPercent(p)) / 100.f;
  a.steerAssist = p.getInt(keys::SteerAssist) == 1;
  a.autoThrottle = p.getInt(keys::AutoThrottle) == 1;
  vehicles_.setAssists(a);
}

}  // namespace cb
