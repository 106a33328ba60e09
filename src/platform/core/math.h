#pragma once
// Math conventions of the whole game.
// World: right-handed, +Y up. An entity faces its local -Z ("forward"); +X is its right.
// Euler angles are (x, y, z) in degrees, applied z first, then x, then y.
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>

namespace cb {

inline glm::quat eulerToQuat(glm::vec3 deg) {
  glm::vec3 r = glm::radians(deg);
  return glm::quat_cast(glm::eulerAngleYXZ(r.y, r.x, r.z));
}

inline glm::vec3 quatToEuler(const glm::quat& q) {
  float y, x, z;
  glm::extractEulerAngleYXZ(glm::mat4_cast(q), y, x, z);
  return glm::degrees(glm::vec3(x, y, z));
}

inline constexpr glm::vec3 kForward{0.f, 0.f, -1.f};
inline constexpr glm::vec3 kRight{1.f, 0.f, 0.f};
inline constexpr glm::vec3 kUp{0.f, 1.f, 0.f};

// Critically damped smoothing towards a target (no speed limit). `velocity` is carried between
// calls; `dt` is the elapsed time of this step. Shared by panel slides and the follow camera.
template <class V>
V smoothDamp(const V& current, const V& target, V& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.f / smoothTime;
  float x = omega * dt;
  float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  V change = current - target;
  V temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  return target + (change + temp) * e;
}

}  // namespace cb
