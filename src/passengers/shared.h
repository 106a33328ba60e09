#pragma once
// What the passenger classes share: animation parameters set in one go, the tables' three
// numbers, and turning towards a target.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace cb {

// Sets or clears a list of animation parameters in one go: {{"Walk", true}, {"idle", false}}.
struct AnimSet {
  const char* name;
  bool value;
};

// Three numbers as the tables hold them: a position in metres or Euler degrees (x, y, z).
struct Vec3d {
  double x = 0, y = 0, z = 0;
  glm::vec3 vec() const { return {float(x), float(y), float(z)}; }
};

// Turns `e` so that its forward axis points at `target` (world up as up).
void faceTowards(Entity& e, const Entity& target);
// Local rotation from Euler degrees as the tables hold them.
inline void setLocalTurn(Entity& e, const Vec3d& deg) { e.setLocalEuler(deg.vec()); }

}  // namespace cb
