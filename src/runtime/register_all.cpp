/*
 * Fills a registry by calling each module's own registration function. Runtime::init runs it on
 * the global registry before it creates the content library, so the types are in place when start
 * loads the first scene. A new module needs its call added here.
 */
#include "ads/ads.h"
#include "frontend/frontend.h"
#include "frontend/pref_toggle.h"
#include "level/gameplay.h"
#include "level/hints.h"
#include "level/minimap.h"
#include "level/route.h"
#include "movement/movement.h"
#include "passengers/passengers.h"
#include "platform/core/register_core.h"
#include "platform/services/register_services.h"
#include "runtime/runtime.h"
#include "stops/driver.h"
#include "stops/register_stops.h"
#include "traffic/traffic_light.h"

namespace cb {

// The one place that lists every module's component types. Game modules add theirs here.
void registerAllTypes(Registry& reg) {
  registerPhysicsTypes(reg);
  registerAnimTypes(reg);
  registerAudioTypes(reg);
  registerUiTypes(reg);
  // According to touch_controls.h this also registers SteeringWheel and TouchDriveControls, hence
  // no separate call for them.
  registerVehicleTypes(reg);
  registerCoreTypes(reg);
  registerTrafficTypes(reg);
  registerRouteTypes(reg);
  registerServiceTypes(reg);
  registerStopTypes(reg);
  registerLevelTypes(reg);
  registerMinimapTypes(reg);
  registerHintTypes(reg);
  registerPassengerTypes(reg);
  registerMovementTypes(reg);
  registerDriverTypes(reg);
  registerFrontendTypes(reg);
  registerPrefToggle(reg);
  registerAdsTypes(reg);
}

}  // namespace cb
