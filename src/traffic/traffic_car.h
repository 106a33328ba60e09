#pragma once
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace cb {

class Registry;
struct RaycastHit;

// A city car that drives its lane round a closed loop of points. It keeps its distance from
// the car or bus ahead and halts before a signal's stop zone (a "Stop" trigger, switched on
// while the light is red), both seen with rays from its front bumper. The entity carries a
// kinematic RigidBody; the car moves it along the loop every physics step.
class TrafficCar : public Component {
 public:
  // --- authored
  std::vector<glm::vec3> points;        // the loop, world positions at road level, in driving order
  float startDistance = 0.f;            // metres along the loop at the start
  float speed = 9.f;                    // cruising speed, m/s
  float accel = 2.5f;                   // m/s^2
  float decel = 6.f;                    // m/s^2, comfortable braking
  float gap = 4.f;                      // bumper to obstacle when halted, m
  float length = 4.4f;                  // bumper to bumper, m
  float lookAhead = 28.f;               // how far the rays reach, m
  float cornerSpeed = 5.f;              // m/s through sharp bends
  std::vector<int> sensorLayers{8, 9};  // what it keeps its distance from (the bus, other cars)
  int zoneLayer = 17;                   // layer of the stop zones

  // --- state
  float distance() const { return s_; }
  float currentSpeed() const { return v_; }
  float loopLength() const { return total_; }
  glm::vec3 pointAt(float s) const;

  void onBegin() override;
  void onPhysicsStep() override;

 private:
  void place();
  struct Sight {
    float obstacle = 1e9f, zone = 1e9f;
    Entity* what = nullptr;  // the obstacle
  };
  Sight look(const glm::vec3& from, const glm::vec3& to) const;
  float distanceTo(const RaycastHit& hit, bool zones, Entity** what) const;

  std::vector<float> cum_;  // distance at each point
  float total_ = 0;
  float s_ = 0, v_ = 0;
  // Two vehicles on crossing paths can each wait for the other; after a while the car goes.
  Entity* waitingFor_ = nullptr;
  double waited_ = 0;
  Entity* ignoring_ = nullptr;
  double ignoreUntil_ = 0;
};

// Called by registerTrafficTypes.
void registerTrafficCarType(Registry& reg);

}  // namespace cb
