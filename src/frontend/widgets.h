#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/ui/ui.h"

namespace cb {

class Registry;
class SoundSource;
class Text;
struct Material;

// A panel slide: while switched on, every physics step smooths the panel's anchored position
// towards its class's target. It never switches itself off, and `Speed` is kept across
// switch-offs, so a later switch-on carries on from the velocity it had.
class MovePanel : public Component {
 public:
  RectTransform* ModePanel = nullptr;  // the panel's own rectangle, taken at onBegin
  glm::vec3 newPos{0.f};
  glm::vec3 Speed{0.f};
  float SmoothTime = 0.5f;

  void onCreate() override;
  void onBegin() override;
  void onPhysicsStep() override;

 protected:
  explicit MovePanel(glm::vec3 target) : newPos(target) {}
};

// The six slides differ only in their target (interface units, relative to the panel's parent).
struct SlideTarget {
  const char* name;
  glm::vec3 newPos;
};
inline constexpr SlideTarget kSlideTargets[] = {
    {.name = "MovePanelBottomToTop", .newPos = {0.f, -1080.f, 0.f}},
    {.name = "MovePanelLeft", .newPos = {2160.f, 0.f, 0.f}},
    {.name = "MovePanelLeftToRight", .newPos = {0.f, 0.f, 0.f}},
    {.name = "MovePanelRight", .newPos = {0.f, 0.f, 0.f}},
    {.name = "MovePanelRightToLeft", .newPos = {-2160.f, 0.f, 0.f}},
    {.name = "MovePanelTopToBottom", .newPos = {0.f, 1080.f, 0.f}},
};

class MovePanelBottomToTop : public MovePanel {
 public:
  MovePanelBottomToTop() : MovePanel(kSlideTargets[0].newPos) {}
};
class MovePanelLeft : public MovePanel {
 public:
  MovePanelLeft() : MovePanel(kSlideTargets[1].newPos) {}
};
class MovePanelLeftToRight : public MovePanel {
 public:
  MovePanelLeftToRight() : MovePanel(kSlideTargets[2].newPos) {}
};
class MovePanelRight : public MovePanel {
 public:
  MovePanelRight() : MovePanel(kSlideTargets[3].newPos) {}
};
class MovePanelRightToLeft : public MovePanel {
 public:
  MovePanelRightToLeft() : MovePanel(kSlideTargets[4].newPos) {}
};
class MovePanelTopToBottom : public MovePanel {
 public:
  MovePanelTopToBottom() : MovePanel(kSlideTargets[5].newPos) {}
};

// Typewriter text: each time the label is shown it types its text again, one character every
// `letterPause` seconds; hidden, the label is empty until it is shown again.
class AutoTypeText : public Component {
 public:
  float letterPause = 0.2f;  // authored
  std::string sound;         // authored: the typing clip; only tested for presence
  std::string word;          // the full text, taken at the first showing

  void onShown() override;
  void onHidden() override;
  Sequence TypeText();

 private:
  Text* label();
  bool taken_ = false;
};

// Blinking material: red at 0.1 s, then blue and red again every second, one call pending.
class ColorChange : public Component {
 public:
  Material* blue = nullptr;  // authored
  Material* red = nullptr;   // authored

  void onBegin() override;
  void Wait();
  void Wait1();
};

// Constant spin about the entity's own z axis, in degrees per frame.
class Rotation : public Component {
 public:
  float rotate_value = 0.f;  // authored

  void onFrame() override;
};

// Frame-rate label, drawn in the overlay.
class Fps : public Component {
 public:
  std::string label;
  float count = 0.f;
  OverlayStyle guiStyle;

  void onBegin() override;
  void onOverlay() override;
  Sequence Measure();
};

// The music volume slider's receiver.
class VolumeValueChange : public Component {
 public:
  Ref<Entity> sound;                // authored: carries the music's sound source
  Ref<Slider> slider;               // authored, optional: the slider, set to the stored volume
  SoundSource* audioSrc = nullptr;  // the sound source of this entity, taken at onBegin
  float musicVolume = 1.0f;

  void onBegin() override;
  void onFrame() override;
  void SetVolume(float vol);
};

// Every button press clicks: plays its entity's sound source (the "click" clip) unless the
// player has switched the sound effects off ("Sound" = 1).
class ClickSound : public Component {
 public:
  ~ClickSound() override;
  void onBegin() override;
  void clicked();
  int clicks() const { return clicks_; }  // presses heard with the sound on

 private:
  static inline ClickSound* current_ = nullptr;
  int clicks_ = 0;
};

// Components of the game with nothing to do.
class Fail : public Component {
 public:
  void onBegin() override {}
  void onFrame() override {}
};
class CustomizationUI : public Component {
 public:
  void onBegin() override {}
  void onFrame() override {}
};

}  // namespace cb
