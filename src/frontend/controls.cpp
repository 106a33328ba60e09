/*
 * Serves the buttons of the control-layout and daily-reward panels, and adds claimed prizes to a
 * saved balance. The claim listener is attached while the component is shown and removed when it
 * is hidden or destroyed; listener_ holds its id, or -1 for none. Choosing a side stores 0 for
 * left or 1 for right and then loads the menu.
 */
#include "frontend/controls.h"

#include "frontend/widgets.h"
#include "platform/core/engine.h"
#include "platform/prefs/prefs_store.h"
#include "platform/services/daily_rewards.h"
#include "platform/services/web_links.h"
#include "state/coins.h"
#include "state/keys.h"

namespace cb {

namespace {
const char* kMenu = "MainMenu";
}

// A component that goes with its scene while still listening must not be called afterwards.
Controls::~Controls() {
  // The service may be absent by now, and then there is nothing to detach from.
  if (listener_ >= 0)
    if (auto* dr = engine().service<DailyRewards>()) dr->removeClaimListener(listener_);
}

void Controls::onCreate() { LogControl(); }

void Controls::LogControl() {
  int c = engine().prefs().getInt(keys::Control);
  if (c == 0)
    log("Left");
  else if (c == 1)
    log("Right");
}

void Controls::onShown() {
  if (listener_ >= 0) return;  // attached once, however often it is shown
  listener_ = DailyRewards::of(engine()).addClaimListener([this](int day) { OnClaimPrizeCalendar(day); });
}

void Controls::onHidden() {
  if (listener_ < 0) return;
  DailyRewards::of(engine()).removeClaimListener(listener_);
  // Back to -1, or onShown would take the listener for attached and claims would be missed.
  listener_ = -1;
}

void Controls::OnClaimPrizeCalendar(int day) {
  Engine& e = engine();
  DailyRewards::Prize prize = DailyRewards::of(e).prize(day);
  log(prize.unit);
  log(std::to_string(prize.amount));
  PrefsStore& p = e.prefs();
  int a = p.getInt(keys::MY_REWARD_KEY);
  // Added as long long because two ints can pass 2147483647; this total is only logged.
  log(std::to_string(static_cast<long long>(p.getInt(keys::Score)) + a));
  p.setInt(keys::MY_REWARD_KEY, addCoins(a, prize.amount));
}

void Controls::Control() {
  if (auto* m = control_panel->get<MovePanelLeftToRight>()) m->setEnabled(true);
  if (auto* m = control_panel->get<MovePanelLeft>()) m->setEnabled(false);
}

// The choice is stored before the load, so the menu scene can read the new value.
void Controls::Left() {
  engine().prefs().setInt(keys::Control, 0);
  engine().loadScene(kMenu);
  invoke(&Controls::LogControl, 0.01);
}

void Controls::Right() {
  engine().prefs().setInt(keys::Control, 1);
  engine().loadScene(kMenu);
  invoke(&Controls::LogControl, 0.01);
}

void Controls::No() { daily_reward->setActive(false); }

void Controls::Rate() { WebLinks::of(engine()).openLink(links::Store); }

// A canvas without that child throws before the menu is loaded.
void Controls::CloseCalendar() {
  if (Entity* part = calendar_canvas->child(2))
    part->setActive(false);
  else
    throw ContentError(entity().path() + ": Controls.calendar_canvas has no child at position 2");
  engine().loadScene(kMenu);
}

void Controls::CloseWindow() { CloseCalendar(); }

}  // namespace cb
