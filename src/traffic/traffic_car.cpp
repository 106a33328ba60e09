/*
 * Moves a car round a closed loop by arc length: s_ is its distance along the loop and v_ its
 * speed. onBegin builds the cumulative distances that pointAt needs to turn s_ into a position.
 * Each physics step casts two rays from the front bumper, takes the lowest speed that bends,
 * obstacles and "Stop" zones allow, eases v_ towards it, advances s_ and calls place. A car with
 * fewer than two points or a loop of zero length stays where it is.
 */
#include "traffic/traffic_car.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"

namespace cb {

// s may be negative or past the end. On a square loop with 10 m sides cum_ is 0, 10, 20, 30, 40; s
// = -5 becomes 35, which falls in segment 3 at f = 0.5, halfway from the last point back to the
// first.
glm::vec3 TrafficCar::pointAt(float s) const {
  if (points.empty()) return entity().worldPosition();
  if (total_ <= 0) return points[0];
  s = std::fmod(s, total_);
  if (s < 0) s += total_;
  size_t n = points.size();
  // cum_ has n + 1 entries: the loop closes back on point 0.
  size_t i = size_t(std::upper_bound(cum_.begin(), cum_.end(), s) - cum_.begin());
  i = i == 0 ? 0 : i - 1;
  // Rounding can leave s equal to total_, which would index past the last segment.
  if (i >= n) i = n - 1;
  float segLen = cum_[i + 1] - cum_[i];
  float f = segLen > 1e-6f ? (s - cum_[i]) / segLen : 0.f;
  return glm::mix(points[i], points[(i + 1) % n], f);
}

void TrafficCar::onBegin() {
  cum_.assign(1, 0.f);
  for (size_t i = 0; i < points.size(); ++i)
    cum_.push_back(cum_.back() + glm::length(points[(i + 1) % points.size()] - points[i]));
  total_ = cum_.back();
  s_ = startDistance;
  v_ = speed;
  place();
}

void TrafficCar::place() {
  if (points.size() < 2 || total_ <= 0) return;
  glm::vec3 p = pointAt(s_);
  glm::vec3 d = pointAt(s_ + 1.5f) - pointAt(s_ - 1.5f);
  d.y = 0;
  entity().setWorldPosition(p);
  if (glm::length(d) > 1e-4f) entity().setWorldRotation(glm::quatLookAt(glm::normalize(d), kUp));
}

// Distances from `from` to the first obstacle the ray meets and to the first "Stop" zone it
// meets (a large number for none); both from one walk along the ray.
TrafficCar::Sight TrafficCar::look(const glm::vec3& from, const glm::vec3& to) const {
  Sight s;
  auto* world = engine().service<PhysicsWorld>();
  if (!world) return s;
  RayQuery q[2];
  q[0].layerMask = 0;
  for (int l : sensorLayers)
    if (l >= 0 && l < 32) q[0].layerMask |= 1u << l;
  q[1].layerMask = 1u << zoneLayer;
  q[1].hitTriggers = true;
  world->raycastMany(from, to, q, 2);
  s.obstacle = distanceTo(q[0].hit, false, &s.what);
  s.zone = distanceTo(q[1].hit, true, nullptr);
  return s;
}

float TrafficCar::distanceTo(const RaycastHit& hit, bool zones, Entity** what) const {
  if (!hit || hit.entity == &entity()) return 1e9f;
  if (zones && hit.entity->tag != "Stop") return 1e9f;
  if (!zones && hit.entity == ignoring_ && engine().time().time < ignoreUntil_) return 1e9f;
  if (what) *what = hit.entity;
  return hit.distance;
}

void TrafficCar::onPhysicsStep() {
  if (points.size() < 2 || total_ <= 0) return;
  const float dt = float(Time::kFixedStep);
  glm::vec3 pos = pointAt(s_);
  glm::vec3 fwd = pointAt(s_ + 1.5f) - pointAt(s_ - 1.5f);
  fwd.y = 0;
  fwd = glm::length(fwd) > 1e-4f ? glm::normalize(fwd) : glm::vec3(entity().forward());
  glm::vec3 front = pos + fwd * (length * 0.5f + 0.15f) + glm::vec3(0, 0.8f, 0);
  glm::vec3 ahead = pointAt(s_ + length * 0.5f + 12.f) + glm::vec3(0, 0.8f, 0);
  glm::vec3 aheadDir = glm::length(ahead - front) > 1e-3f ? glm::normalize(ahead - front) : fwd;

  Sight straight = look(front, front + fwd * lookAhead);
  // The second ray aims at the road 12 m past the bumper, so in a curve it can catch what the
  // straight ray misses.
  Sight bend = look(front, front + aheadDir * lookAhead);
  Entity* blocker = bend.obstacle < straight.obstacle ? bend.what : straight.what;
  float obst = std::min(straight.obstacle, bend.obstacle);
  float zone = std::min(straight.zone, bend.zone);

  float target = speed;
  // Sharp bend within the next 12 m: slow down for it.
  glm::vec3 later = pointAt(s_ + 14.f) - pointAt(s_ + 10.f);
  later.y = 0;
  if (glm::length(later) > 1e-3f && glm::dot(glm::normalize(later), fwd) < 0.85f)
    target = std::min(target, cornerSpeed);
  // The highest speed from which decel still stops the car in the space left, sqrt(2 * decel *
  // distance): with the defaults an obstacle at 7 m leaves 3 m and allows 6 m/s.
  target = std::min(target, std::sqrt(2.f * decel * std::max(0.f, obst - gap)));
  target = std::min(target, std::sqrt(2.f * decel * std::max(0.f, zone - 0.6f)));
  if (obst < gap) target = 0;

  // Held up by something crossing our path (not a vehicle we follow): give it a few seconds.
  bool crossing = blocker && obst < gap + 2.f && glm::dot(glm::vec3(blocker->forward()), -fwd) > -0.5f;
  // A blocker facing our way gives a dot product of -1 and is not crossing; one facing sideways
  // gives 0 and is. Time adds up only while the same blocker stays; past 4 s distanceTo ignores it
  // for 3 s, so the car can move off.
  if (crossing && blocker == waitingFor_) {
    waited_ += dt;
    if (waited_ > 4.0) {
      ignoring_ = blocker;
      ignoreUntil_ = engine().time().time + 3.0;
      waited_ = 0;
    }
  } else {
    waitingFor_ = crossing ? blocker : nullptr;
    waited_ = 0;
  }

  // Braking may use twice decel, so v_ can keep up with a falling limit; the min and max stop it
  // from overshooting target.
  if (v_ < target)
    v_ = std::min(target, v_ + accel * dt);
  else
    v_ = std::max(target, v_ - 2.f * decel * dt);
  s_ = std::fmod(s_ + v_ * dt, total_);
  place();
}

void registerTrafficCarType(Registry& reg) {
  // s_ and v_ are not registered because onBegin sets them from startDistance and speed.
  reg.type<TrafficCar>("TrafficCar")
      .field("points", &TrafficCar::points)
      .field("startDistance", &TrafficCar::startDistance)
      .field("speed", &TrafficCar::speed)
      .field("accel", &TrafficCar::accel)
      .field("decel", &TrafficCar::decel)
      .field("gap", &TrafficCar::gap)
      .field("length", &TrafficCar::length)
      .field("lookAhead", &TrafficCar::lookAhead)
      .field("cornerSpeed", &TrafficCar::cornerSpeed)
      .field("sensorLayers", &TrafficCar::sensorLayers)
      .field("zoneLayer", &TrafficCar::zoneLayer);
}

}  // namespace cb
