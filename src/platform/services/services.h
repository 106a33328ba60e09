#pragma once
#include "platform/services/ad_mediation.h"
#include "platform/services/web_links.h"

namespace cb {

class Registry;

// Component types of the platform stand-ins (none yet: the calls are services).
void registerServiceTypes(Registry& reg);

}  // namespace cb
