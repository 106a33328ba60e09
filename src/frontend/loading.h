#pragma once
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace cb {

// The start-up screen: applies the stored music volume, starts the ad-mediation package, and
// 3 s later moves on to the daily rewards, or slides in the rating prompt until the player
// has dismissed it once ("rate" = 1).
class Loading : public Component {
 public:
  Ref<Entity> Rate_panel;  // authored: carries MovePanelBottomToTop (on) and MovePanelRight (off)
  Ref<Entity> sound;       // authored: carries the music's sound source

  void onBegin() override;
  void Wait();
  void Rate();
  void No();
};

}  // namespace cb
