#pragma once
#include "platform/core/component.h"

namespace cb {

// A camera: switched on and off by enabling the component; the view shown is the enabled camera
// of highest depth.
class Camera : public Component {
 public:
  float fov = 60.f;  // vertical, degrees
  float nearPlane = 0.1f;
  float farPlane = 600.f;
  int depth = 0;
};

class Engine;

// The view shown: the enabled camera of highest depth (nullptr when none is on).
Camera* activeCamera(const Engine& engine);

}  // namespace cb
