/*
 * Registers no types: the one function here does nothing.
 */
#include "frontend/frontend.h"
#include "platform/core/registry.h"

namespace cb {

void registerStartTypes(Registry& reg) {}

}  // namespace cb
