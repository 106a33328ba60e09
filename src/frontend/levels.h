#pragma once
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace cb {

class Registry;

// The two pages of level buttons. Each page's children from position 10 on are the lock covers
// of its ten levels; the covers of the levels the player has reached come off at the start.
// Each level button (the page's children 0-9) shows the best stars of its level ("stars", whose
// children each light their first child), a mark once completed ("done") and, on the next
// level to play, a highlight ("next"); the page dots say which page is up. Where the stars
// won on the relaxed clock beat the plain clock's, the tile shows those instead: each star's
// "relaxed" child lit in their place, and the tile's "relaxed" badge.
class Levels : public Component {
 public:
  Ref<Entity> set1, set2;         // the first and the second ten of the kLevelCount levels
  Ref<Entity> nxt_btn, prev_btn;  // each leads to the other page
  Ref<Entity> dot1, dot2;         // optional: the page dots, shown lit for the page that is up

  void onBegin() override;
  void onPhysicsStep() override;
  void onHidden() override;
  void Previous();  // to the second page
  void Next();      // to the first page

 private:
  static void uncover(Entity& page, int upTo);
  void markTiles(Entity& page, int first, int completed);
  void showPage(int page);
  // A page switch waits for the next physics step, so a level button pressed in the same step
  // still acts on the page that was on screen.
  int pending_ = 0;
};

void registerLevels(Registry& reg);

}  // namespace cb
