#include "platform/services/daily_rewards_calendar.h"

#include "platform/i18n/i18n.h"
#include "platform/prefs/prefs_store.h"
#include "platform/services/daily_rewards.h"
#include "platform/ui/ui.h"

namespace cb {

namespace {
const glm::vec4 kTile{0.16f, 0.2f, 0.32f, 0.95f};
const glm::vec4 kTileToday{1.f, 0.78f, 0.15f, 1.f};
const glm::vec4 kTileClaimed{0.12f, 0.36f, 0.22f, 0.95f};
const glm::vec4 kInk{0.08f, 0.07f, 0.03f, 1.f};
const glm::vec4 kWhite{1.f};
}  // namespace

void DailyRewardsCalendar::onShown() {
  // A player who has never claimed a day is new here; anyone else is coming back.
  if (welcome)
    welcome->text =
        engine().hasPrefs() && engine().prefs().has(DailyRewards::kLastClaimKey, PrefsStore::Type::Int)
            ? N_("Welcome back, driver!")
            : N_("Welcome, driver!");
  refresh();
}

// The date can change under a running game (midnight, or a clock set by hand).
void DailyRewardsCalendar::onFrame() { refresh(); }

void DailyRewardsCalendar::Claim() {
  DailyRewards::of(engine()).claim();
  refresh();
}

void DailyRewardsCalendar::refresh() {
  DailyRewards& dr = DailyRewards::of(engine());
  int claimed = dr.claimedThisWeek();
  int today = dr.claimableDay();
  // Right after the seventh day's claim the new week has not begun yet: all seven stay marked.
  if (today == 0 && claimed == 0) claimed = DailyRewards::kDays;
  Entity& w = *week;
  for (int i = 0; i < int(w.children().size()) && i < DailyRewards::kDays; ++i) {
    Entity* tile = w.child(i);
    int day = i + 1;
    bool isClaimed = day <= claimed, isToday = day == today;
    if (auto* im = tile->get<Image>()) im->color = isToday ? kTileToday : isClaimed ? kTileClaimed : kTile;
    glm::vec4 ink = isToday ? kInk : kWhite;
    if (Entity* d = tile->childByName("day"))
      if (auto* t = d->get<Text>()) {
        t->text = i18n::format(i18n::tr("DAY %d"), {std::to_string(day)});
        t->color = ink;
      }
    if (Entity* p = tile->childByName("prize"))
      if (auto* t = p->get<Text>()) {
        t->text = std::to_string(dr.prize(day).amount);
        t->color = ink;
      }
    if (Entity* g = tile->childByName("glow")) g->setActive(isToday);
    if (Entity* m = tile->childByName("mark")) m->setActive(isClaimed);
  }
  if (auto* b = claim_button->get<UiControl>()) b->interactable = today != 0;
  std::string line =
      today != 0
          ? i18n::trn("Day %d: %d coin is waiting for you!", "Day %d: %d coins are waiting for you!",
                      dr.prize(today).amount, {std::to_string(today), std::to_string(dr.prize(today).amount)})
          : i18n::format(i18n::tr("Come back tomorrow for day %d!"), {std::to_string(dr.nextDay())});
  if (status->text != line) status->text = line;
}

}  // namespace cb
