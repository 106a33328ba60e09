#pragma once
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace cb {

class Text;

// The calendar window of the daily-rewards package: a row of seven day tiles (children of
// `week`, each with "day", "prize", "glow" and "mark" children), a claim button and a status
// line. The day that can be claimed today glows, claimed days carry a mark; "Claim" claims.
class DailyRewardsCalendar : public Component {
 public:
  Ref<Entity> week;          // authored: seven tiles
  Ref<Entity> claim_button;  // authored
  Ref<Text> status;          // authored
  Ref<Text> welcome;         // authored, optional: the greeting, set when the calendar shows

  void onShown() override;
  void onFrame() override;
  void Claim();

 private:
  void refresh();
};

}  // namespace cb
