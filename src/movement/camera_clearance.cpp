#include <algorithm>
#include <cmath>

#include "movement/movement.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace cb {

void CameraClearance::onBegin() {
  home_ = entity().localPosition();
  homeRot_ = entity().localRotation();
  mask_ = 0;
  for (int l : layers)
    if (l >= 0 && l < 32) mask_ |= 1u << l;
}

void CameraClearance::onLateFrame() {
  Entity& cam = entity();
  Entity* bus = cam.parent();
  auto* view = cam.get<Camera>();
  auto* world = engine().service<PhysicsWorld>();
  if (!bus || !world || !view || !view->enabled()) return;
  glm::vec3 from = bus->transformPoint(pivot), to = bus->transformPoint(home_);
  float length = glm::length(to - from);
  float allowed = 1.f;
  if (length > 1e-3f) {
    const RigidBody* own = bus->get<RigidBody>();
    glm::vec3 side = cam.right() * spread;
    for (glm::vec3 end : {to, to + side, to - side}) {
      if (RaycastHit hit = world->sphereCast(from, end, radius, mask_, own))
        allowed = std::min(allowed, std::clamp(hit.distance / glm::length(end - from), minShare, 1.f));
      if (spread <= 0) break;
    }
  }
  float dt = float(engine().time().deltaTime);
  float rate = allowed < share_ ? pullIn : easeOut;
  share_ += (allowed - share_) * std::min(1.f, rate * dt);
  if (share_ > 0.999f && allowed >= 1.f) {
    share_ = 1.f;
    if (cam.localPosition() != home_) cam.setLocalPosition(home_);
    if (cam.localRotation() != homeRot_) cam.setLocalRotation(homeRot_);
    return;
  }
  cam.setLocalPosition(glm::mix(pivot, home_, share_));
  cam.lookAt(bus->transformPoint(focus), kUp);
}

}  // namespace cb
