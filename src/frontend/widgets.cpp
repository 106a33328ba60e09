#include "frontend/frontend.h"
#include "platform/core/registry.h"

namespace cb {

void registerWidgetTypes(Registry& reg) {}

}  // namespace cb
