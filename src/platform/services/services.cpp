/*
 * Binds DailyRewardsCalendar's fields and its Claim action to text keys in the registry, so
 * renaming a key breaks whatever refers to it by the old text.
 */
#include "platform/services/services.h"

#include "platform/core/registry.h"
#include "platform/services/daily_rewards_calendar.h"
#include "platform/ui/ui.h"

namespace cb {

void registerServiceTypes(Registry& reg) {
  reg.type<DailyRewardsCalendar>("DailyRewardsCalendar")
      .field("week", &DailyRewardsCalendar::week)
      .field("claim_button", &DailyRewardsCalendar::claim_button)
      .field("status", &DailyRewardsCalendar::status)
      .field("welcome", &DailyRewardsCalendar::welcome)
      .action("Claim", &DailyRewardsCalendar::Claim);
}

}  // namespace cb
