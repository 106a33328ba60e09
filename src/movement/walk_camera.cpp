#include <algorithm>
#include <cmath>

#include "movement/movement.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace cb {

namespace {
// Where the camera sits for a pitch (degrees down) and a distance: behind the head, looking
// along the world's forward (-Z), the way up on the stick walks.
glm::vec3 place(const glm::vec3& head, float pitchDeg, float dist) {
  float p = glm::radians(pitchDeg);
  return head + glm::vec3(0.f, std::sin(p), std::cos(p)) * dist;
}
}  // namespace

void WalkCamera::onBegin() {
  mask_ = 0;
  for (int l : layers)
    if (l >= 0 && l < 32) mask_ |= 1u << l;
  pitch_ = pitch;
  dist_ = distance;
}

float WalkCamera::clearPitch(const glm::vec3& look, const glm::vec3& head, const glm::vec3* goal,
                             float& dist) const {
  auto* world = engine().service<PhysicsWorld>();
  if (!world) return pitch;
  const RigidBody* own = target->get<RigidBody>();
  auto clear = [&](float p, float d) {
    glm::vec3 at = place(look, p, d);
    return !world->sphereCast(head, at, radius, mask_, own) &&
           !(goal && world->sphereCast(*goal, at, radius * 0.5f, mask_, own));
  };
  // Climb towards overhead before closing in (a close-up of the paving shows nothing); under a
  // roof, lower and nearer.
  float want = dist;
  for (float share : {1.f, 0.8f, 0.6f, 0.45f}) {
    float d = std::max(minDistance, want * share);
    for (float p = pitch; p < maxPitch + 0.5f; p += 6.f)
      if (clear(std::min(p, maxPitch), d)) return dist = d, std::min(p, maxPitch);
    for (float p = pitch - 6.f; p >= 14.f; p -= 6.f)
      if (clear(p, d)) return dist = d, p;
  }
  glm::vec3 top = place(look, maxPitch, want);
  if (RaycastHit hit = world->sphereCast(head, top, radius, mask_, own))
    dist = std::max(minDistance, want * hit.distance / std::max(1e-3f, glm::length(top - head)));
  return maxPitch;
}

void WalkCamera::onLateFrame() {
  if (!target) return;
  auto* view = entity().get<Camera>();
  if (!view || !view->enabled()) return;
  glm::vec3 head = target->worldPosition() + kUp * headHeight;
  // With the goal near, it frames both: it looks past the middle and stands back further.
  glm::vec3 look = head, goal{0.f};
  float dist = distance;
  bool framed = false;
  if (frame) {
    glm::vec3 d = frame->worldPosition() - target->worldPosition();
    d.y = 0;
    float sep = glm::length(d);
    if (sep < frameWithin) {
      look = head + d * 0.6f;
      dist = distance + sep * frameSpread;
      goal = frame->worldPosition() + kUp * 0.6f;
      framed = true;
    }
  }
  float want = clearPitch(look, head, framed ? &goal : nullptr, dist);
  float dt = float(engine().time().deltaTime);
  // To a clearer place at once (nothing may come between), back gently once the way is clear.
  float ease = std::min(1.f, settle * dt);
  if (!framed || std::fabs(want - pitch_) < 0.5f)
    pitch_ += (want - pitch_) * ease;
  else
    pitch_ = want;
  dist_ = dist < dist_ ? dist : dist_ + (dist - dist_) * ease;
  if (engine().service<PhysicsWorld>() &&
      engine().service<PhysicsWorld>()->sphereCast(head, place(look, pitch_, dist_), radius, mask_,
                                                   target->get<RigidBody>()))
    pitch_ = want, dist_ = dist;
  entity().setWorldPosition(place(look, pitch_, dist_));
  entity().lookAt(look, kUp);
}

}  // namespace cb
