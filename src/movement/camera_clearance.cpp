/*
 * Looks for an unobstructed camera place on a boom from the pivot, trying lifts at full length
 * before shorter ones, and eases towards the result. onBegin stores the authored pose that all
 * later lengths and slopes are measured from. Each late frame then sweeps candidates from boom(),
 * moves share_ and lift_ towards the chosen one and places the camera from those two values.
 */
#include <algorithm>
#include <cmath>

#include "movement/movement.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace cb {

// Layer 11 sets bit 11 of the mask. Numbers outside 0 to 31 are skipped, since shifting a 32-bit
// value that far is undefined.
void CameraClearance::onBegin() {
  home_ = entity().localPosition();
  homeRot_ = entity().localRotation();
  mask_ = 0;
  for (int l : layers)
    if (l >= 0 && l < 32) mask_ |= 1u << l;
}

// The camera's place (in the bus's frame) on a boom from the pivot: `share` of the authored
// length, lifted by `lift` degrees above the authored slope.
glm::vec3 CameraClearance::boom(float share, float lift) const {
  // With home_ at (0, 3, 4) from the pivot the boom is 5 long; share 0.5 and lift 0 give (0, 1.5,
  // 2) from the pivot, before the height floor applies.
  glm::vec3 o = home_ - pivot;
  float len = glm::length(o), flat = std::hypot(o.x, o.z);
  if (len < 1e-3f) return home_;
  float e = std::atan2(o.y, flat) + glm::radians(lift);
  glm::vec2 dir = flat > 1e-3f ? glm::vec2(o.x, o.z) / flat : glm::vec2(0.f, 1.f);
  float l = len * share;
  glm::vec3 p = pivot + glm::vec3(dir.x * l * std::cos(e), l * std::sin(e), dir.y * l * std::cos(e));
  p.y = std::max(p.y, floorHeight);  // nearer, it still looks down over the bus
  return p;
}

float CameraClearance::floorShare() const {
  // The larger of the two limits wins: on a 12 m boom, a floorDistance of 3 gives 0.25, which
  // beats a minShare of 0.08. The clamp keeps a floor longer than the boom at full length.
  float len = glm::length(home_ - pivot);
  float byDistance = len > 1e-3f ? floorDistance / len : 0.f;
  return std::clamp(std::max(minShare, byDistance), 0.f, 1.f);
}

void CameraClearance::onLateFrame() {
  Entity& cam = entity();
  Entity* bus = cam.parent();
  auto* view = cam.get<Camera>();
  auto* world = engine().service<PhysicsWorld>();
  if (!bus || !world || !view || !view->enabled()) return;
  const RigidBody* own = bus->get<RigidBody>();
  glm::vec3 from = bus->transformPoint(pivot);
  // Tests one place; the bus's own body is passed to each cast so that it does not block its own
  // camera.
  auto clear = [&](glm::vec3 local) {
    glm::vec3 to = bus->transformPoint(local);
    if (glm::length(to - from) < 1e-3f) return true;
    glm::vec3 side = cam.right() * spread;
    for (glm::vec3 end : {to, to + side, to - side}) {
      if (world->sphereCast(from, end, radius, mask_, own)) return false;
      if (spread <= 0) break;
    }
    return true;
  };
  // Where a wall is near it rises before it comes in, and never nearer than its floor.
  float floor = floorShare();
  glm::vec3 o = home_ - pivot;
  float slope = glm::degrees(std::atan2(o.y, std::hypot(o.x, o.z)));
  float topLift = std::max(0.f, maxElevation - slope);
  // If no candidate is clear, the camera goes to its floor at the steepest lift.
  float wantShare = floor, wantLift = topLift;
  bool found = false;
  // liftStep must be above zero, as the inner loop advances by it. With a slope of 30,
  // maxElevation 75 and steps of 12, the lifts tried are 0, 12, 24 and 36.
  for (float s : {1.f, 0.8f, 0.65f, 0.5f}) {
    float share = std::max(s, floor);
    for (float a = 0; a <= topLift + 0.01f && !found; a += liftStep)
      if (clear(boom(share, std::min(a, topLift))))
        wantShare = share, wantLift = std::min(a, topLift), found = true;
    if (found || share <= floor) break;
  }
  if (!found)
    for (float a = 0; a <= topLift + 0.01f && !found; a += liftStep)
      if (clear(boom(floor, std::min(a, topLift))))
        wantShare = floor, wantLift = std::min(a, topLift), found = true;
  float dt = float(engine().time().deltaTime);
  // Away from the home place quickly, back to it slowly.
  auto ease = [dt](float& v, float want, float fast, float slow, bool towardsHome) {
    // The cap at 1 stops a long frame from overshooting. At 60 frames a second, pullIn 18 closes
    // 30% of the gap each frame and easeOut 2.5 about 4%.
    v += (want - v) * std::min(1.f, (towardsHome ? slow : fast) * dt);
  };
  ease(share_, wantShare, pullIn, easeOut, wantShare > share_);
  ease(lift_, wantLift, pullIn, easeOut, wantLift < lift_);
  // Easing only approaches its goal, so close to home the values snap and the authored rotation
  // returns in place of lookAt.
  if (share_ > 0.999f && lift_ < 0.05f && wantShare >= 1.f && wantLift <= 0.f) {
    share_ = 1.f;
    lift_ = 0.f;
    if (cam.localPosition() != home_) cam.setLocalPosition(home_);
    if (cam.localRotation() != homeRot_) cam.setLocalRotation(homeRot_);
    return;
  }
  cam.setLocalPosition(boom(std::max(share_, floor), lift_));
  cam.lookAt(bus->transformPoint(focus), kUp);
}

}  // namespace cb
