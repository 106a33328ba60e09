#include "frontend/levels.h"

#include <algorithm>
#include <utility>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/prefs/prefs_store.h"
#include "state/access.h"
#include "state/keys.h"
#include "state/stars.h"

namespace cb {

// Hides the covers at positions 10 .. 10 + upTo; positions the page lacks are skipped.
void Levels::uncover(Entity& page, int upTo) {
  upTo = std::min(upTo, int(page.children().size()));  // a damaged save cannot spin here
  for (int k = 0; k <= upTo; ++k)
    if (Entity* cover = page.child(10 + k)) cover->setActive(false);
}

void Levels::markTiles(Entity& page, int first, int completed) {
  PrefsStore& p = engine().prefs();
  for (int k = 0; k < 10; ++k) {
    Entity* tile = page.child(k);
    if (!tile) continue;
    int n = first + k;
    bool done = n <= completed;
    // A level completed before stars were kept shows one.
    int plain = p.getInt(starsKey(n));
    int stars = std::clamp(plain, done ? 1 : 0, 3);
    // The relaxed clock's stars show only where they beat the plain clock's, marked as theirs.
    int eased = std::clamp(p.getInt(keys::relaxedStarsKey(n)), 0, 3);
    bool relaxed = eased > std::clamp(plain, 0, 3);
    if (Entity* row = tile->childByName("stars"))
      for (int s = 0; s < int(row->children().size()); ++s) {
        Entity* slot = row->child(s);
        if (Entity* lit = slot->child(0)) lit->setActive(!relaxed && s < stars);
        if (Entity* alt = slot->childByName("relaxed")) alt->setActive(relaxed && s < eased);
      }
    if (Entity* mark = tile->childByName("relaxed")) mark->setActive(relaxed);
    if (Entity* mark = tile->childByName("done")) mark->setActive(done);
    if (Entity* next = tile->childByName("next"))
      next->setActive(n - 1 == completed);  // no overflow on an edited save
  }
}

void Levels::onBegin() {
  // Level 1 is always open: a damaged save's negative count reads as a new player's.
  int c = std::max(engine().prefs().getInt(keys::Levels_cmp), 0);
  uncover(*set1, c);
  if (c >= 10) uncover(*set2, c - 10);
  markTiles(*set1, 1, c);
  markTiles(*set2, 11, c);
  if (dot1) dot1->setActive(set1->activeSelf());
  if (dot2) dot2->setActive(set2->activeSelf());
}

void Levels::showPage(int page) {
  bool second = page == 2;
  set1->setActive(!second);
  set2->setActive(second);
  prev_btn->setActive(!second);
  nxt_btn->setActive(second);
  if (dot1) dot1->setActive(!second);
  if (dot2) dot2->setActive(second);
}

void Levels::onPhysicsStep() {
  if (int page = std::exchange(pending_, 0)) showPage(page);
}

// Leaving the panel in the step of a page press: the press still counts.
void Levels::onHidden() { onPhysicsStep(); }

void Levels::Previous() { pending_ = 2; }
void Levels::Next() { pending_ = 1; }

void registerLevels(Registry& reg) {
  reg.type<Levels>("Levels")
      .field("set1", &Levels::set1)
      .field("set2", &Levels::set2)
      .field("nxt_btn", &Levels::nxt_btn)
      .field("prev_btn", &Levels::prev_btn)
      .field("dot1", &Levels::dot1)
      .field("dot2", &Levels::dot2)
      .action("Previous", &Levels::Previous)
      .action("Next", &Levels::Next);
}

}  // namespace cb
