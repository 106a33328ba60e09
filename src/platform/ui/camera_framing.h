#pragma once
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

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

  // Where the subject is drawn on a screen of this size (window pixels, y down): its centre,
  // and its radius, `fill` of the free part's narrower half.
  void subjectOnScreen(glm::vec2 screen, glm::vec2& centre, float& radius) const;

 private:
  glm::vec3 solve(glm::vec2 screen) const;  // the camera position for a screen of this size
  glm::ivec2 screen_{0};
};

// Puts an interface element where a CameraFraming draws its subject, at any screen shape: its
// pivot goes to the subject's centre plus `offset` subject radii (x right, y up). The
// RectTransform still gives its size. For a mark that belongs to something in the 3D scene.
class FramingAnchor : public Component {
 public:
  Ref<CameraFraming> framing;
  glm::vec2 offset{0.f};
};

}  // namespace cb
