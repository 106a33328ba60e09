#pragma once
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace cb {

// The control-layout choice of the daily-reward scene, and the daily-reward claim listener
// (also on the store's "rewardassign" entity): each claim adds its prize to "MY_REWARD_KEY".
class Controls : public Component {
 public:
  Ref<Entity> control_panel;    // authored: carries MovePanelLeftToRight and MovePanelLeft
  Ref<Entity> daily_reward;     // authored: the calendar panel
  Ref<Entity> calendar_canvas;  // authored: the calendar's canvas; its child 2 is hidden on close

  ~Controls() override;
  void onCreate() override;
  void onShown() override;
  void onHidden() override;

  void OnClaimPrizeCalendar(int day);
  void Control();
  void Left();
  void Right();
  void No();
  void Rate();
  // The calendar window's close button and close-window button.
  void CloseCalendar();
  void CloseWindow();

  // onCreate's steps: log the stored layout.
  void LogControl();

  bool listening() const { return listener_ >= 0; }

 private:
  int listener_ = -1;
};

}  // namespace cb
