#include "ads/ads.h"
#include "platform/core/registry.h"

namespace cb {

void registerAdsTypes(Registry& reg) {}

}  // namespace cb
