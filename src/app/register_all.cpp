#include "app/runtime.h"
#include "stops/traffic_light.h"

namespace cb {

// The one place that lists every module's component types. Game modules add theirs here.
void registerAllTypes(Registry& reg) {
  registerPhysicsTypes(reg);
  registerAnimTypes(reg);
  registerAudioTypes(reg);
  registerUiTypes(reg);
  registerVehicleTypes(reg);
  registerCoreTypes(reg);
  registerTrafficTypes(reg);
}

}  // namespace cb
