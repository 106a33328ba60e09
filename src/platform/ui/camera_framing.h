#pragma once
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace cb {

// Keeps a scene camera's subject in the free part of the screen beside the panels, on every
// screen shape. The subject is a sphere (`target`, `radius`, world units); the free part is
// the screen less `insets` (left, top, right, bottom) in reference pixels of a 1920 x 1080
// canvas scaled by the smaller ratio, as the interface is. At the reference shape the camera
// stays where the scene put it; elsewhere it moves (keeping its direction) as far as it must
// to show the subject at the same place and size in that free part. Drawing only: nothing of
// the game reads the camera.
class CameraFraming : public Component {
 public:
  glm::vec3 target{0.f};
  float radius = 5.f;
  glm::vec4 insets{0.f};
  glm::vec2 referenceResolution{1920.f, 1080.f};

  void onBegin() override;
  void onLateFrame() override;

 private:
  glm::vec3 solve(glm::vec2 screen) const;  // the camera position for a screen of this size
  glm::vec3 authored_{0.f};
  glm::vec3 atReference_{0.f};
  glm::ivec2 screen_{0};
};

}  // namespace cb
