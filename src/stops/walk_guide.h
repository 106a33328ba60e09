#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace cb {

class Text;

// Level 1 on foot: a pill that says how far the bus's door is, and a pin over the door that
// bobs so the eye finds it. Only reads the walker and the marker, and writes a label.
class WalkGuide : public Component {
 public:
  Ref<Entity> walker;
  Ref<Entity> marker;     // the ring at the door
  Ref<Text> label;        // "WALK TO YOUR BUS — N m"
  Ref<Entity> pin;        // over the door
  float pinHeight = 3.f;  // metres over the ring
  float bob = 0.25f;      // metres up and down

  void onLateFrame() override;
  int shownMetres() const { return metres_; }

 private:
  int metres_ = -1;
};

}  // namespace cb
