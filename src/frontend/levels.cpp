#include "frontend/levels.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/prefs/prefs_store.h"
#include "state/keys.h"

namespace cb {

// Hides the covers at positions 10 .. 10 + upTo; positions the page lacks are skipped.
void Levels::uncover(Entity& page, int upTo) {
  upTo = std::min(upTo, int(page.children().size()));  // a damaged save cannot spin here
  for (int k = 0; k <= upTo; ++k)
    if (Entity* cover = page.child(10 + k)) cover->setActive(false);
}

void Levels::onBegin() {
  // Level 1 is always open: a damaged save's negative count reads as a new player's.
  int c = std::max(engine().prefs().getInt(keys::Levels_cmp), 0);
  uncover(*set1, c);
  if (c >= 10) uncover(*set2, c - 10);
}

void Levels::Previous() {
  set1->setActive(false);
  set2->setActive(true);
  prev_btn->setActive(false);
  nxt_btn->setActive(true);
}

void Levels::Next() {
  set1->setActive(true);
  set2->setActive(false);
  prev_btn->setActive(true);
  nxt_btn->setActive(false);
}

void registerLevels(Registry& reg) {
  reg.type<Levels>("Levels")
      .field("set1", &Levels::set1)
      .field("set2", &Levels::set2)
      .field("nxt_btn", &Levels::nxt_btn)
      .field("prev_btn", &Levels::prev_btn)
      .action("Previous", &Levels::Previous)
      .action("Next", &Levels::Next);
}

}  // namespace cb
