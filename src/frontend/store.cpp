#include "frontend/store.h"

#include <string>

#include "frontend/controls.h"
#include "platform/audio/sound.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/i18n/i18n.h"
#include "platform/prefs/prefs_store.h"
#include "platform/services/ad_mediation.h"
#include "platform/ui/ui.h"
#include "state/coins.h"
#include "state/keys.h"
#include "state/volume.h"

namespace cb {

Store::Store() : self_(std::make_shared<Store*>(this)) {}

Store::~Store() { *self_ = nullptr; }

Entity& Store::car(int n) const {
  const Ref<Entity>* cars[] = {&car1, &car2, &car3, &car4, &car5, &car6};
  return **cars[n - 1];
}

Entity& Store::spec(int n) const {
  const Ref<Entity>* specs[] = {&spec1, &spec2, &spec3, &spec4, &spec5, &spec6};
  return **specs[n - 1];
}

// ---------------------------------------------------------------- start

int payDailyRewards(Component& by) {
  PrefsStore& p = by.engine().prefs();
  int total = p.getInt(keys::MY_REWARD_KEY);
  // A save from before the store kept count: its total was paid in when "dr" reached 2.
  if (!p.has(kRewardCredited, PrefsStore::Type::Int) && p.getInt(keys::dr) == 2)
    p.setInt(kRewardCredited, total);
  int credited = p.getInt(kRewardCredited);
  long long owed = static_cast<long long>(total) - credited;
  if (owed <= 0) return 0;
  // Only what has been claimed since the last pay-in goes to the balance, never the total again.
  int paid = addCoins(0, owed);
  by.log(std::to_string(total));
  p.setInt(keys::Score, addCoins(p.getInt(keys::Score), paid));
  p.setInt(kRewardCredited, total);
  p.setInt(keys::dr, 2);
  return paid;
}

void Store::creditDailyRewards() {
  int before = engine().prefs().getInt(keys::Score);
  if (int paid = payDailyRewards(*this)) {
    star = paid;
    temp = addCoins(before, paid);
  }
}

void Store::onBegin() {
  creditDailyRewards();
  coin->setText(std::to_string(engine().prefs().getInt(keys::Score)));
  priceColor_ = txt->color;
  listener_ = rewardassign->get<Controls>();
  if (!listener_)
    engine().log().warn("Store.rewardassign (" + rewardassign->path() +
                        ") has no Controls: daily-reward claims here are not counted");
  AdMediation::of(engine()).showBanner();
}

// ---------------------------------------------------------------- display

void Store::display(int n) {
  const StoreBus& bus = kStoreBuses[size_t(n - 1)];
  for (int k = 1; k <= 6; ++k) {
    car(k).setActive(k == n);
    spec(k).setActive(k == n);
  }
  if (bus.nextBtn) next_btn->setActive(true);
  if (bus.prevBtn) prev_btn->setActive(true);
  PrefsStore& p = engine().prefs();
  bool owned = !bus.key || p.getInt(bus.key) == 1;
  select_btn->setActive(owned);
  buy_btn->setActive(!owned);
  txt->setText(bus.key && owned ? N_("PURCHASED") : bus.label);
  if (owned && p.getInt(keys::CarSelection) != n) p.setInt(keys::CarSelection, n);
  // A price above the balance is said before the press (which still shows the notice).
  bool short_ = !owned && p.getInt(keys::Score) < bus.price;
  txt->color = short_ ? short_color : priceColor_;
  if (buy_dim) buy_dim->setActive(short_);
  if (short_mark) short_mark->setActive(short_);
  if (lock) lock->setActive(!owned);
  if (in_use) in_use->setActive(owned && p.getInt(keys::CarSelection) == n);
  shown_ = n;
}

void Store::onPhysicsStep() {
  Engine& e = engine();
  PrefsStore& p = e.prefs();
  coin->setText(std::to_string(p.getInt(keys::Score)));
  if (counter >= 1 && counter <= 6) display(counter);
  // The ring closes here; several presses within one step still land on a bus of the ring.
  if (counter > 6) {
    counter = (counter - 1) % 6 + 1;
    log("55555");
  } else if (counter < 1) {
    counter = ((counter - 1) % 6 + 6) % 6 + 1;
  }
  if (auto music = storedMusicVolume(p))
    if (auto* s = sound->get<SoundSource>()) s->setVolume(*music);
  if (listener_ && !listener_->enabled()) listener_->setEnabled(true);
  bool video = AdMediation::of(e).isRewardedAvailable();
  if (auto* b = reward->get<cb::Button>()) b->interactable = video && !videoPending_;
  if (reward_loading) reward_loading->setActive(!video && !videoPending_);
}

// A notice belongs to the page it was shown on: leaving the store (which ends its timed hide)
// takes it away too, so it never greets the player on the next visit.
void Store::onHidden() {
  cancelSequences();
  purchase_txt->setActive(false);
  fail_txt->setActive(false);
}

void Store::Next() { ++counter; }
void Store::Previous() { --counter; }

// ---------------------------------------------------------------- buying

void Store::Buy() {
  // The bus whose page shows the button, even when a browse press of the same step has
  // already moved the ring on.
  int n = shown_ ? shown_ : counter;
  if (n < 2 || n > 6) return;
  const StoreBus& bus = kStoreBuses[size_t(n - 1)];
  PrefsStore& p = engine().prefs();
  // A second press before the page shows "PURCHASED" must not pay for the bus again.
  if (p.getInt(bus.key) == 1) return;
  int score = p.getInt(keys::Score);
  if (score >= bus.price) {
    p.setInt(bus.key, 1);
    p.setInt(keys::Score, score - bus.price);
    start(notice(*purchase_txt));
  } else {
    start(notice(*fail_txt));
  }
}

Sequence Store::notice(Entity& which) {
  // One notice at a time: a new one replaces the one on screen with its full second.
  Entity* other = &which == purchase_txt.get() ? fail_txt.get() : purchase_txt.get();
  if (other) other->setActive(false);
  which.setActive(true);
  co_await seconds(1);
  which.setActive(false);
}

void Store::Select() {
  if (!store_panel->activeSelf()) return;  // another press of the step has left the store
  // The page on screen is what the press chose: its bus (owned, or its select button would not
  // show) is the one in "CarSelection", and the ring goes back to it, so a browse press of the
  // same step does not leave another bus on show (and selected) at the next visit.
  int n = shown_ ? shown_ : ((counter - 1) % 6 + 6) % 6 + 1;
  display(n);
  if (!select_btn->activeSelf()) return;
  counter = n;
  store_panel->setActive(false);
  mod_panel->setActive(true);
}

void Store::Back_Mode() {
  if (!store_panel->activeSelf()) return;
  store_panel->setActive(false);
  main_panel->setActive(true);
}

// ---------------------------------------------------------------- rewarded video

void Store::ShowRewardedVideo() {
  if (videoPending_) return;  // one video, one reward
  videoPending_ = true;
  Engine* eng = &engine();
  AdMediation::of(*eng).showRewarded([eng, self = self_](bool completed) {
    if (Store* s = *self) {
      s->videoPending_ = false;
      s->CompleteMethod(completed);
    } else if (completed) {
      // Watched to the end after the menu was left: the coins are still the player's.
      eng->prefs().setInt(keys::Score, addCoins(eng->prefs().getInt(keys::Score), kVideoReward));
    }
  });
}

void Store::CompleteMethod(bool completed) {
  if (!completed) return;
  PrefsStore& p = engine().prefs();
  temp = addCoins(p.getInt(keys::Score), kVideoReward);
  p.setInt(keys::Score, temp);
  coin->setText(std::to_string(p.getInt(keys::Score)));
  reward_panel->setActive(false);
}

void Store::yes() { reward_panel->setActive(true); }
void Store::No() { reward_panel->setActive(false); }
void Store::Claim() { engine().prefs().setInt(keys::dr, 1); }

void registerStore(Registry& reg) {
  reg.type<Store>("Store")
      .field("sound", &Store::sound)
      .field("car1", &Store::car1)
      .field("car2", &Store::car2)
      .field("car3", &Store::car3)
      .field("car4", &Store::car4)
      .field("car5", &Store::car5)
      .field("car6", &Store::car6)
      .field("spec1", &Store::spec1)
      .field("spec2", &Store::spec2)
      .field("spec3", &Store::spec3)
      .field("spec4", &Store::spec4)
      .field("spec5", &Store::spec5)
      .field("spec6", &Store::spec6)
      .field("txt", &Store::txt)
      .field("coin", &Store::coin)
      .field("next_btn", &Store::next_btn)
      .field("prev_btn", &Store::prev_btn)
      .field("buy_btn", &Store::buy_btn)
      .field("select_btn", &Store::select_btn)
      .field("reward", &Store::reward)
      .field("reward_panel", &Store::reward_panel)
      .field("purchase_txt", &Store::purchase_txt)
      .field("fail_txt", &Store::fail_txt)
      .field("store_panel", &Store::store_panel)
      .field("mod_panel", &Store::mod_panel)
      .field("main_panel", &Store::main_panel)
      .field("rewardassign", &Store::rewardassign)
      .field("lock", &Store::lock)
      .field("in_use", &Store::in_use)
      .field("buy_dim", &Store::buy_dim)
      .field("reward_loading", &Store::reward_loading)
      .field("short_color", &Store::short_color)
      .field("short_mark", &Store::short_mark)
      .action("Next", &Store::Next)
      .action("Previous", &Store::Previous)
      .action("Buy", &Store::Buy)
      .action("Select", &Store::Select)
      .action("Back_Mode", &Store::Back_Mode)
      .action("ShowRewardedVideo", &Store::ShowRewardedVideo)
      .action("yes", &Store::yes)
      .action("No", &Store::No)
      .action("Claim", &Store::Claim);
}

}  // namespace cb
