#pragma once
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace cb {

class Registry;

// The two pages of level buttons. Each page's children from position 10 on are the lock covers
// of its ten levels; the covers of the levels the player has reached come off at the start.
class Levels : public Component {
 public:
  Ref<Entity> set1, set2;          // levels 1-10 and 11-20
  Ref<Entity> nxt_btn, prev_btn;   // each leads to the other page

  void onBegin() override;
  void Previous();  // to the second page
  void Next();      // to the first page

 private:
  static void uncover(Entity& page, int upTo);
};

void registerLevels(Registry& reg);

}  // namespace cb
