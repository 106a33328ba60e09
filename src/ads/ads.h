#pragma once

namespace cb {

class Registry;

// AdsManagers (ads_managers.cpp).
void registerAdsTypes(Registry& reg);

}  // namespace cb
