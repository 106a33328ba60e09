#pragma once
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/ui.h"

namespace cb {

class Registry;
class Text;

// One choice of a settings row (a text size, ON or OFF): its button's "Pick" writes `value` to
// the row's setting, and `mark` shows while the setting holds it. `setting` names one of the
// accessibility settings (state/access.h): "UiScale", "Captions", "Haptics", "SteerAssist",
// "AutoThrottle", "RelaxedClock".
class SettingChoice : public Component {
 public:
  std::string setting;
  int value = 0;
  Ref<Entity> mark;

  void onBegin() override;
  void onLateFrame() override;
  void Pick();

 private:
  const char* key_ = nullptr;
  int current() const;
};

// The steering-sensitivity slider (50-150 %): a Slider calls "Set" on this entity.
class SensitivitySlider : public Component {
 public:
  Ref<Entity> slider;
  Ref<Text> value_txt;

  void onBegin() override;
  void onLateFrame() override;
  void Set(float v);
  void Less();  // 5 % steps, for the keys and the pad's ring
  void More();

 private:
  void step(int by);
};

// The settings card's pages, one shown at a time, and the tabs' marks.
class SettingsPages : public Component {
 public:
  std::vector<Ref<Entity>> marks;  // one a page
  std::vector<Ref<Entity>> pages;

  void onBegin() override;
  void Show(int page);  // 0-based
};

// The controls page: a key and a pad button for each control (ControlMap's table, in order),
// bound by a press, refused with a word when another control holds it, reset to the defaults.
// Kept in the save data ("KeyMap", "PadMap") and read back by the input at once.
class ControlsPage : public Component {
 public:
  std::vector<Ref<Text>> key_txt, pad_txt;
  Ref<Text> note;
  // The rows, as many at a time as fit (a finger-sized row each leaves no room for all): Flip
  // shows the next ones.
  Ref<RowStack> rows;

  void onBegin() override;
  void onFrame() override;
  void BindKey(int control);
  void BindPad(int control);
  void Reset();
  void Flip();

 private:
  void show();
  void save();
  int listening_ = -1;  // the control waiting for a press
  bool pad_ = false;
  long since_ = 0;  // the frame it began: that frame's press was the one that asked
};

void registerAccessRows(Registry& reg);

}  // namespace cb
