#pragma once
#include <functional>

#include "platform/core/engine.h"

namespace cb {

class Entity;
class UiSystem;

// A window taller than wide is covered, as the browser's page covers a phone held upright: the
// game's interface is laid out for a screen held sideways. While the cover shows in a window
// that `holds` (a player's), the game holds as a hidden page does: no game time passes and
// nothing under the cover can be pressed; `onHold` does the program's part (sound, input,
// saving). A run that takes pictures or plays a script shows the cover and goes on.
class UprightCover : public System {
 public:
  UprightCover(Engine& engine, UiSystem& ui, bool holds);
  ~UprightCover() override;
  UprightCover(const UprightCover&) = delete;
  UprightCover& operator=(const UprightCover&) = delete;

  std::function<void(bool held)> onHold;

  void frameStart() override;
  bool showing() const { return showing_; }

 private:
  Engine& engine_;
  UiSystem& ui_;
  bool holds_;
  bool showing_ = false;
  Entity* root_ = nullptr;
};

}  // namespace cb
