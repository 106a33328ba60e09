#pragma once
#include "platform/services/ad_mediation.h"
#include "platform/services/daily_rewards.h"
#include "platform/services/daily_rewards_calendar.h"
#include "platform/services/mobile_ads.h"
#include "platform/services/web_links.h"

namespace cb {

class Registry;

// Component types of the platform stand-ins: the calendar window (the ads draw themselves).
void registerServiceTypes(Registry& reg);

}  // namespace cb
