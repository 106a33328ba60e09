#pragma once
#include <array>
#include <memory>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace cb {

class Registry;
class Text;
class Controls;

// One bus of the store's ring.
struct StoreBus {
  int price;              // 0: free
  const char* label;      // what the price label shows while the bus is not owned
  const char* key;        // purchase key (1 = owned); null: always owned
  bool nextBtn, prevBtn;  // the browse buttons its page shows
};
inline constexpr std::array<StoreBus, 6> kStoreBuses{{
    {.price = 0, .label = "FREE", .key = nullptr, .nextBtn = true, .prevBtn = false},
    {.price = 1000, .label = "1000", .key = "C2", .nextBtn = true, .prevBtn = true},
    {.price = 2000, .label = "2000", .key = "C3", .nextBtn = true, .prevBtn = true},
    {.price = 3000, .label = "3000", .key = "C4", .nextBtn = false, .prevBtn = true},
    {.price = 4000, .label = "4000", .key = "C5", .nextBtn = true, .prevBtn = true},
    {.price = 5000, .label = "5000", .key = "C6", .nextBtn = false, .prevBtn = true},
}};

// Where the store keeps how much of the daily-reward total it has paid into "Score".
inline constexpr const char* kRewardCredited = "MY_REWARD_CREDITED";

// Pays into "Score" the daily-reward coins claimed since the last pay-in (logging the running
// total, as the store's start always has); `by` writes the log line. The menu calls it every
// frame, so a claim shows on its coin counter at once, not only once the store has opened.
// Returns the coins paid in (0 when nothing is owed).
int payDailyRewards(Component& by);

// The bus store: six buses in a ring, bought with coins; browsing to an owned bus selects it.
// At its start it pays in the daily-reward coins not yet paid; a rewarded video is worth 50.
class Store : public Component {
 public:
  Store();
  ~Store() override;

  // The bus on show, 1-6, kept for the whole run (reopening the store shows the bus last seen).
  static inline int counter = 1;

  Ref<Entity> sound;  // carries the music's sound source
  Ref<Entity> car1, car2, car3, car4, car5, car6;
  Ref<Entity> spec1, spec2, spec3, spec4, spec5, spec6;
  Ref<Text> txt;   // price label
  Ref<Text> coin;  // coin balance
  Ref<Entity> next_btn, prev_btn, buy_btn, select_btn;
  Ref<Entity> reward;  // the rewarded-video button
  Ref<Entity> reward_panel, purchase_txt, fail_txt;
  Ref<Entity> store_panel, mod_panel, main_panel;
  Ref<Entity> rewardassign;  // carries the daily-reward claim listener
  int temp = 0, star = 0;

  // What the page says the player can do (authored, each optional).
  Ref<Entity> lock;                                // on an unowned bus
  Ref<Entity> in_use;                              // on the bus the game scene will show
  Ref<Entity> buy_dim;                             // over the buy button while the price is above the balance
  Ref<Entity> reward_loading;                      // on the video button until a video is available
  glm::vec4 short_color{0.95f, 0.3f, 0.25f, 1.f};  // the price label's colour then

  void onBegin() override;
  void onPhysicsStep() override;
  void onHidden() override;

  void Next();
  void Previous();
  void Buy();
  void Select();
  void Back_Mode();
  void ShowRewardedVideo();
  void CompleteMethod(bool completed);
  void yes();
  void No();
  void Claim();

  static constexpr int kVideoReward = 50;

 private:
  void creditDailyRewards();
  void display(int n);
  Sequence notice(Entity& which);
  Entity& car(int n) const;
  Entity& spec(int n) const;

  // The bus whose page is on screen (what a press acts on); 0 before the first step.
  int shown_ = 0;
  glm::vec4 priceColor_{1.f};
  Controls* listener_ = nullptr;
  bool videoPending_ = false;
  std::shared_ptr<Store*> self_;  // the rewarded video's answer may come after the store is gone
};

void registerStore(Registry& reg);

}  // namespace cb
