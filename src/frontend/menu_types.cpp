/*
 * Supplies an empty registerMenuTypes(), for a build without register_menu.cpp.
 */
#include "frontend/frontend.h"
#include "platform/core/registry.h"

namespace cb {

void registerMenuTypes(Registry& reg) {}

}  // namespace cb
