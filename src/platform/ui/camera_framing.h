#pragma once
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace cb {

// Keeps a scene camera's subject in the free part of the screen beside the panels, on every
// screen shape. The subject is a sphere (`target`, `radius`, world units); the free part is
// the screen less `insets` (left, top, right, bottom) in reference pixels of a 1920 x 1080
// canvas scaled by the smaller ratio, as the interface is. The camera keeps the direction the
// scene gave it and moves, whenever the screen changes shape, to where the subject's centre
// sits at `place` in the free part (-1..1 each way, 0 its middle) and its radius takes `fill`
// of the free part's narrower half. Drawing only: nothing of the game reads the camera.
// Assumes a camera without a parent.
class CameraFraming : public Component {
 public:
  glm::vec3 target{0.f};
  float radius = 5.f;
  glm::vec4 insets{0.f};
  glm::vec2 place{0.f};
  float fill = 0.9f;
  glm::vec2 referenceResolution{1920.f, 1080.f};

  void onLateFrame() override;

 private:
  glm::vec3 solve(glm::vec2 screen) const;  // the camera position for a screen of this size
  glm::ivec2 screen_{0};
};

}  // namespace cb
