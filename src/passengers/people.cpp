// A waiting crowd member: gets up and follows bus model 1's conductor's call, once.
#include "passengers/people.h"
#include "platform/anim/animator.h"
#include "state/conductor_flags.h"

namespace cb {

void People::onBegin() {
  animator = entity().get<Animator>();
  animator.label = "a crowd member's Animator";
}

void People::set(std::initializer_list<AnimSet> params) {
  for (const auto& p : params) animator->setBool(p.name, p.value);
}

// Polls the shared call flag each late frame; chk limits the reaction to one start.
void People::onLateFrame() {
  if (CalinderFlags::call && !chk) start(wait());
}

// The waits add up to 8.61 s. Each set() clears the old pose flag as it raises the next, and Walk
// is left on at the end.
Sequence People::wait() {
  // Set before the first wait, so later frames do not start a second copy.
  chk = true;
  co_await seconds(0.1);
  set({{"Stand", true}, {"Sit", false}});
  co_await seconds(2.0);
  set({{"Stand", false}, {"idle", true}});
  co_await seconds(0.5);
  set({{"Walk", true}, {"idle", false}});
  co_await seconds(1.0);
  entity().setLocalEuler({0, 90, 0});
  co_await seconds(0.1);
  co_await seconds(3.1);  // walking on
  set({{"Walk", false}, {"idle", true}});
  co_await seconds(0.1);
  co_await seconds(0.1);
  set({{"StairUp", true}, {"idle", false}});
  co_await seconds(1.5);
  set({{"StairUp", false}, {"idle", true}});
  co_await seconds(0.1);
  set({{"Walk", true}, {"idle", false}});
  co_await seconds(0.01);
}

}  // namespace cb
