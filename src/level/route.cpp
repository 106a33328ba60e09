/*
 * Registers Route's points and stops by name with the type registry.
 */
#include "level/route.h"

#include "platform/core/registry.h"

namespace cb {

void registerRouteTypes(Registry& reg) {
  reg.type<Route>("Route").field("points", &Route::points).field("stops", &Route::stops);
}

}  // namespace cb
