#include "platform/vehicle/bus_vehicle.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/audio/sound.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/touch_controls.h"

namespace cb {

namespace {
btVector3 bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
glm::vec3 gl(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }

// Picks by magnitude and keeps the sign: 0.5 and -0.8 give -0.8. On a tie the first argument
// stays, so 1 against -1 gives 1.
float strongest(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }
}  // namespace

// ---------------------------------------------------------------------------------------------
// VehicleControls

DriveInput VehicleControls::readKeyboard(const Input& in) {
  DriveInput d;
  // The player's bindings (the settings' controls page); the defaults are arrows or WASD, space.
  const ControlMap& map = in.controls();
  auto held = [&](Control c) {
    return in.keyHeld(map.key(c)) || (!map.alt(c).empty() && in.keyHeld(map.alt(c)));
  };
  if (held(Control::Throttle)) d.throttle += 1;
  if (held(Control::Reverse)) d.throttle -= 1;
  if (held(Control::Right)) d.steer += 1;
  if (held(Control::Left)) d.steer -= 1;
  if (held(Control::Brake)) d.brake = 1;
  // A game controller: left stick steers, right trigger is the throttle, left the brake.
  d.steer = strongest(std::clamp(d.steer, -1.f, 1.f), in.padStick("lx"));
  d.throttle = strongest(std::clamp(d.throttle, -1.f, 1.f), std::max(0.f, in.padValue("rt")));
  d.brake = std::max(d.brake, std::max(0.f, in.padValue("lt")));
  return d;
}

// Sources are not summed: two at half throttle still give half. Each is clamped before it
// competes, so an out-of-range request cannot drown out the others.
DriveInput VehicleControls::combined() const {
  DriveInput out;
  auto add = [&out](const DriveInput& d) {
    out.throttle = strongest(out.throttle, std::clamp(d.throttle, -1.f, 1.f));
    out.steer = strongest(out.steer, std::clamp(d.steer, -1.f, 1.f));
    out.brake = std::max(out.brake, std::clamp(d.brake, 0.f, 1.f));
    out.handbrake = out.handbrake || d.handbrake;
  };
  // The keyboard slot is left for last. It is read live when an Input is attached and otherwise
  // taken from its stored request, never both. Coming last, it also loses ties against the other
  // sources.
  for (size_t i = 0; i < requests_.size(); ++i)
    if (i != size_t(DriveSource::Keyboard)) add(requests_[i]);
  add(keyboard_ ? readKeyboard(*keyboard_) : requests_[size_t(DriveSource::Keyboard)]);
  return out;
}

bool VehicleControls::playerDriving() const {
  for (DriveSource src : {DriveSource::Script, DriveSource::Bot}) {
    const DriveInput& d = requests_[size_t(src)];
    if (d.throttle != 0 || d.steer != 0 || d.brake != 0 || d.handbrake) return false;
  }
  return true;
}

DriveInput VehicleControls::combined(float speed, float vmax) const {
  DriveInput out = combined();
  if (!assists_.any() || !playerDriving()) return out;
  out.steer = std::clamp(out.steer * assists_.sensitivity, -1.f, 1.f);
  if (assists_.steerAssist) {
    // Half the travel at full speed: a small push is a lane change, not a swerve.
    float t = std::clamp(std::fabs(speed) / std::max(0.1f, vmax), 0.f, 1.f);
    out.steer *= 1.f - 0.5f * t;
  }
  if (assists_.autoThrottle && out.throttle == 0 && out.brake == 0 && !out.handbrake && speed > -0.5f) {
    float want = DriveAssists::kGentleKmh / 3.6f;
    out.throttle = std::clamp((want - speed) * 0.25f, 0.f, 0.6f);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// The raycast vehicle with a friction model of our own: Bullet's stock one shakes a heavy
// vehicle at rest (each wheel's rolling impulse tries to stop the whole chassis) and can throw
// a huge forward impulse when a side impulse is exactly zero. Here every wheel's impulses are
// shared by the wheels on the ground and clamped to the tyre's grip.

class BusRaycaster : public btVehicleRaycaster {
 public:
  BusRaycaster(btDynamicsWorld* world, const btRigidBody* chassis) : world_(world), chassis_(chassis) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    struct Callback : btCollisionWorld::ClosestRayResultCallback {
      const btCollisionObject* me;
      Callback(const btVector3& a, const btVector3& b, const btCollisionObject* m)
          : ClosestRayResultCallback(a, b), me(m) {}
      bool needsCollision(btBroadphaseProxy* p) const override {
        auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
        if (o == me || !o->hasContactResponse()) return false;
        return (p->m_collisionFilterGroup & m_collisionFilterMask) &&
               (m_collisionFilterGroup & p->m_collisionFilterMask);
      }
      // Bullet's ray against a convex shape is iterative: on the city's big ground and pavement
      // boxes it reads the height a few centimetres off, at random (and GJK loses a 3 km box
      // altogether), which no kerb step could be told from. A box is met exactly here.
      btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        const btCollisionShape* shape = r.m_collisionObject->getCollisionShape();
        btTransform at = r.m_collisionObject->getWorldTransform();
        if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE && r.m_localShapeInfo) {
          auto* compound = static_cast<const btCompoundShape*>(shape);
          int child = r.m_localShapeInfo->m_triangleIndex;
          if (child >= 0 && child < compound->getNumChildShapes()) {
            at = at * compound->getChildTransform(child);
            shape = compound->getChildShape(child);
          }
        }
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
          btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
          btTransform inv = at.inverse();
          btVector3 a = inv * m_rayFromWorld, d = inv * m_rayToWorld - a;
          btScalar enter = 0, leave = 1;
          int axis = -1;
          for (int k = 0; k < 3; ++k) {
            if (std::fabs(d[k]) < btScalar(1e-9)) {
              if (std::fabs(a[k]) > half[k]) return m_closestHitFraction;  // beside it: a miss
              continue;
            }
            btScalar t0 = (-half[k] - a[k]) / d[k], t1 = (half[k] - a[k]) / d[k];
            if (t0 > t1) std::swap(t0, t1);
            if (t0 > enter) enter = t0, axis = k;
            leave = std::min(leave, t1);
          }
          if (enter > leave || axis < 0) return m_closestHitFraction;  // a miss, or starts inside
          btVector3 n(0, 0, 0);
          n[axis] = d[axis] > 0 ? -1 : 1;
          r.m_hitFraction = enter;
          r.m_hitNormalLocal = at.getBasis() * n;
          normalInWorld = true;
        }
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
      }
    } cb(from, to, chassis_);
    if (auto* h = chassis_->getBroadphaseHandle()) {
      cb.m_collisionFilterGroup = h->m_collisionFilterGroup;
      cb.m_collisionFilterMask = h->m_collisionFilterMask;
    }
    world_->rayTest(from, to, cb);
    if (!cb.hasHit()) return nullptr;
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
    result.m_distFraction = cb.m_closestHitFraction;
    return const_cast<btCollisionObject*>(cb.m_collisionObject);
  }

 private:
  btDynamicsWorld* world_;
  const btRigidBody* chassis_;
};

class BusRaycastVehicle : public btRaycastVehicle {
 public:
  BusRaycastVehicle(const btVehicleTuning& t, btRigidBody* chassis, btVehicleRaycaster* r)
      : btRaycastVehicle(t, chassis, r) {}

  float grip = 1.f;
  float rollingImpulsePerKg = 0.f;  // rolling resistance, as impulse per kg per step

  // True only for a dynamic body in the world. The inverse mass check also protects the division
  // in updateFriction.
  bool driving() const {
    const btRigidBody* b = getRigidBody();
    return b->isInWorld() && !b->isStaticOrKinematicObject() && b->getInvMass() > 0;
  }

  void updateAction(btCollisionWorld*, btScalar step) override {
    if (!driving()) {
      // A chassis that is static, kinematic or out of the world gets no impulses, but its wheels
      // still follow its pose.
      for (int i = 0; i < getNumWheels(); ++i) updateWheelTransform(i, false);
      return;
    }
    updateVehicle(step);
  }

  // Called from updateVehicle after the suspension pass, so each wheel's contact and suspension
  // force are this step's. Impulses are applied inside the loop and change the chassis velocity at
  // once, so a later wheel sees what the earlier ones did.
  void updateFriction(btScalar dt) override {
    btRigidBody* chassis = getRigidBody();
    int n = getNumWheels(), onGround = 0;
    for (int i = 0; i < n; ++i) onGround += m_wheelInfo[i].m_raycastInfo.m_isInContact ? 1 : 0;
    if (onGround == 0) return;
    // The mass each grounded wheel answers for: 10000 kg on four wheels gives 2500 kg each, on two
    // wheels 5000. Without the split every wheel would try to stop the whole bus.
    btScalar share = (btScalar(1) / chassis->getInvMass()) / btScalar(onGround);
    btVector3 up = chassis->getCenterOfMassTransform().getBasis().getColumn(getUpAxis());
    for (int i = 0; i < n; ++i) {
      btWheelInfo& w = m_wheelInfo[i];
      if (!w.m_raycastInfo.m_isInContact) continue;
      const btVector3& normal = w.m_raycastInfo.m_contactNormalWS;
      // The wheel's basis keeps the axle negated in its right column.
      btVector3 axle = -w.m_worldTransform.getBasis().getColumn(getRightAxis());
      // Flattens the axle onto the ground plane so that side and forward impulses act along the
      // surface. An axle almost parallel to the normal leaves nearly nothing to normalize, and
      // that wheel is skipped.
      axle -= normal * normal.dot(axle);
      if (axle.length2() < 1e-8f) continue;
      axle.normalize();
      // On level ground an up normal crossed with an axle along +X gives -Z, the same forward as
      // in forwardSpeed.
      btVector3 fwd = normal.cross(axle).normalized();
      btVector3 rel = w.m_raycastInfo.m_contactPointWS - chassis->getCenterOfMassPosition();
      btVector3 v = chassis->getVelocityInLocalPoint(rel);
      btScalar vf = v.dot(fwd), vs = v.dot(axle);

      // The impulse that would cancel this wheel's sideways slip: 0.2 m/s with a share of 2500 kg
      // asks for 500 N s against the slide.
      btScalar side = -vs * share;
      // m_brake is already an impulse for this step, so it adds directly to the rolling
      // resistance. The clamp below keeps braking from exceeding what stops the wheel's share, so
      // brakes cannot push the bus backwards.
      btScalar stopLimit = w.m_brake + rollingImpulsePerKg * share;
      btScalar resist = std::clamp(-vf * share, -stopLimit, stopLimit);
      btScalar forward = w.m_engineForce * dt + resist;

      // The tyre's grip bounds both together; this is also the clamp on the forward impulse.
      btScalar limit = grip * w.m_wheelsSuspensionForce * dt;
      btScalar mag = std::sqrt(forward * forward + side * side);
      // Scales both parts alike, which keeps the direction of the push. With forward 3000, side
      // 4000 and a limit of 2500, the length is 5000 and they become 1500 and 2000. A wheel
      // carrying no load has a limit of 0 and gives no impulse.
      if (mag > limit && mag > 0) {
        forward *= limit / mag;
        side *= limit / mag;
      }
      if (forward != 0) chassis->applyImpulse(fwd * forward, rel);
      if (side != 0) {
        // Moves the point of attack towards the height of the centre of mass. At m_rollInfluence 0
        // a side impulse cannot tip the bus, at 1 it acts at the contact point with its full roll.
        btVector3 relSide = rel - up * (up.dot(rel) * (1 - w.m_rollInfluence));
        chassis->applyImpulse(axle * side, relSide);
      }
    }
  }
};

// Owns the raycaster and the vehicle, while world and chassis are borrowed. The vehicle holds a
// raw pointer to the raycaster, so it is declared after it and is destroyed first.
struct BusVehicleState {
  PhysicsWorld* world = nullptr;
  btRigidBody* chassis = nullptr;
  std::unique_ptr<BusRaycaster> raycaster;
  std::unique_ptr<BusRaycastVehicle> vehicle;
};

// ---------------------------------------------------------------------------------------------
// BusVehicle

BusVehicle::BusVehicle() : s_(std::make_unique<BusVehicleState>()) {
  ground_.fill(std::numeric_limits<float>::quiet_NaN());
}

// Defined here because destroying the state needs the complete BusVehicleState type.
BusVehicle::~BusVehicle() = default;

// A centre of mass of exactly zero counts as unset; an authored one is kept. build() later
// subtracts the result from the wheel positions.
void BusVehicle::onCreate() {
  // A low centre of mass keeps the bus on its wheels in corners.
  if (auto* rb = entity().get<RigidBody>(); rb && rb->centerOfMass == glm::vec3(0.f))
    rb->centerOfMass = glm::vec3(0.f, centerOfMassHeight, axleZ);
}

void BusVehicle::onBegin() { build(); }

// Does nothing once the vehicle exists, and returns without one while the body, the world or the
// native body is missing. onPhysicsStep calls it again each step, so a body that arrives late is
// still picked up.
void BusVehicle::build() {
  if (s_->vehicle) return;
  body_ = entity().get<RigidBody>();
  world_ = engine().service<PhysicsWorld>();
  if (!body_ || !world_ || !body_->native()) return;
  s_->world = world_;
  s_->chassis = body_->native();
  s_->chassis->setActivationState(DISABLE_DEACTIVATION);
  s_->raycaster = std::make_unique<BusRaycaster>(world_->native(), s_->chassis);

  float mass = std::max(1.f, body_->mass);
  btRaycastVehicle::btVehicleTuning tuning;
  tuning.m_suspensionStiffness = suspensionStiffness;
  // Damping per unit of mass: near critical for the four wheels together, so it settles at once.
  float omega = std::sqrt(4.f * suspensionStiffness);
  // Bullet scales suspension forces by the chassis mass, so four wheels act as a spring of 4 x
  // stiffness. Critical damping for that is 2 x omega in total, or 0.5 x omega per wheel:
  // compression at 0.45 lies just under it and rebound at 0.6 just over.
  tuning.m_suspensionCompression = 0.45f * omega;
  tuning.m_suspensionDamping = 0.6f * omega;
  tuning.m_maxSuspensionTravelCm = suspensionTravel * 100.f;
  tuning.m_frictionSlip = tyreGrip;
  // The default (6000 N) cannot carry a bus: allow several times a wheel's share of the weight.
  tuning.m_maxSuspensionForce = mass * 9.81f * 1.5f;
  s_->vehicle = std::make_unique<BusRaycastVehicle>(tuning, s_->chassis, s_->raycaster.get());
  auto* v = s_->vehicle.get();
  // Right is x, up is y and forward is z as axis indices; the friction pass reads its columns
  // through them.
  v->setCoordinateSystem(0, 1, 2);
  v->grip = tyreGrip;
  // Rolling resistance of 1.2 % of the weight, turned into an impulse for one fixed step.
  v->rollingImpulsePerKg = 0.012f * 9.81f * float(Time::kFixedStep);

  glm::vec3 com = body_->centerOfMass;
  float halfTrack = track * 0.5f;
  // The front axle has the smaller z because the bus faces -Z. With axleZ 0.5 and wheelbase 6 the
  // axles sit at -2.5 and 3.5.
  float frontZ = axleZ - wheelbase * 0.5f, rearZ = axleZ + wheelbase * 0.5f;
  glm::vec3 points[4] = {{-halfTrack, connectionHeight, frontZ},
                         {halfTrack, connectionHeight, frontZ},
                         {-halfTrack, connectionHeight, rearZ},
                         {halfTrack, connectionHeight, rearZ}};
  for (int i = 0; i < 4; ++i) {
    // A Bullet body's origin is its centre of mass, hence the shift by `com`. The last argument
    // marks the first two wheels as front wheels.
    btWheelInfo& w = v->addWheel(bt(points[i] - com), btVector3(0, -1, 0), btVector3(1, 0, 0), suspensionRest,
                                 wheelRadius, tuning, i < 2);
    w.m_rollInfluence = rollInfluence;
  }
  // Puts the suspension at rest length and computes the wheel poses, so wheelTransform has usable
  // values before the first step.
  v->resetSuspension();
  for (int i = 0; i < 4; ++i) v->updateWheelTransform(i, false);
}

// Signed speed in m/s along the chassis's -Z: a level bus with velocity (0, 0, -5) reads 5, and
// reversing reads negative. Zero while the body is not in the world.
float BusVehicle::forwardSpeed() const {
  if (!s_->chassis || !body_ || !body_->inWorld()) return 0.f;
  btVector3 fwd = -s_->chassis->getWorldTransform().getBasis().getColumn(2);
  return float(s_->chassis->getLinearVelocity().dot(fwd));
}

float BusVehicle::speedKmh() const { return std::fabs(forwardSpeed()) * 3.6f; }

// Falls back to the bus's own matrix for a bad index or an unbuilt vehicle. Elements are copied
// one by one because btScalar may be double; both sides are column-major.
glm::mat4 BusVehicle::wheelTransform(int i) const {
  if (!s_->vehicle || i < 0 || i >= s_->vehicle->getNumWheels()) return entity().worldMatrix();
  btScalar m[16];
  s_->vehicle->getWheelInfo(i).m_worldTransform.getOpenGLMatrix(m);
  glm::mat4 out;
  for (int k = 0; k < 16; ++k) glm::value_ptr(out)[k] = float(m[k]);
  return out;
}

bool BusVehicle::grounded() const {
  if (!s_->vehicle) return false;
  for (int i = 0; i < s_->vehicle->getNumWheels(); ++i)
    if (s_->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact) return true;
  return false;
}

void BusVehicle::onPhysicsStep() {
  build();
  if (!s_->vehicle) return;
  DriveInput in;
  if (hasOverride_)
    in = override_;
  else if (auto* c = engine().service<VehicleControls>()) {
    in = c->combined(forwardSpeed(), maxSpeedKmh / 3.6f);
    returnQuick_ = c->assists().steerAssist && c->playerDriving();
  }
  in.throttle = std::clamp(in.throttle, -1.f, 1.f);
  in.steer = std::clamp(in.steer, -1.f, 1.f);
  in.brake = std::clamp(in.brake, 0.f, 1.f);
  if (!driverSeated) in = DriveInput{};
  drive(in, float(Time::kFixedStep));
  // The wheels act before the world steps (not as a Bullet action after it), so the chassis
  // velocity read after a step is the integrated one: a bus at rest reads zero.
  s_->vehicle->updateAction(world_->native(), btScalar(Time::kFixedStep));
  meetKerbs();
}

// A raycast wheel reads the ground under its hub and nothing in front of it: left alone it would
// step up a kerb as if the kerb were not there. So where the ground under a wheel rises by a
// kerb's height in one step, the edge takes its toll: the wheel's share of the bus loses part of
// its speed into the kerb (more the higher the step is against the wheel), the corner of the bus
// is thrown up, and the tyre thumps. A slow bus climbs on under its engine; a fast one is checked
// hard, and a wheel that runs along a kerb's face at a slant scarcely feels it.
void BusVehicle::meetKerbs() {
  auto* v = s_->vehicle.get();
  btRigidBody* chassis = s_->chassis;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  if (!v->driving()) {
    ground_.fill(nan);
    return;
  }
  float share = (btScalar(1) / chassis->getInvMass()) / 4.f;
  float loudest = 0;
  for (int i = 0; i < 4; ++i) {
    const btWheelInfo::RaycastInfo& ri = v->getWheelInfo(i).m_raycastInfo;
    float last = ground_[size_t(i)];
    ground_[size_t(i)] = ri.m_isInContact ? float(ri.m_contactPointWS.y()) : nan;
    float rise = ground_[size_t(i)] - last;
    if (!(rise > kerbStep)) continue;  // also false with either in the air
    btVector3 at = ri.m_contactPointWS;
    btVector3 rel = at - chassis->getCenterOfMassPosition();
    btVector3 vel = chassis->getVelocityInLocalPoint(rel);
    vel.setY(0);
    if (vel.length2() < 1e-6f) continue;
    btVector3 way = vel.normalized();
    // The kerb's face, from a ray just under its top along the way the wheel went.
    btVector3 n = -way;
    btVehicleRaycaster::btVehicleRaycasterResult face;
    btVector3 from = at - way * 0.6f, to = at + way * 0.3f;
    from.setY(last + rise * 0.5f);
    to.setY(last + rise * 0.5f);
    if (s_->raycaster->castRay(from, to, face) && std::fabs(face.m_hitNormalInWorld.y()) < 0.5f) {
      n = face.m_hitNormalInWorld;
      n.setY(0);
      n.normalize();
    }
    float into = float(-vel.dot(n));
    if (into <= 0) continue;
    ++kerbStrikes_;
    float h = std::min(rise, wheelRadius * 0.9f);
    float lost = std::min(1.f, kerbDrag * h / std::max(0.1f, wheelRadius));
    chassis->applyImpulse(n * (share * into * lost), rel);
    chassis->applyImpulse(btVector3(0, 1, 0) * (share * std::min(into, 3.f) * h / wheelRadius), rel);
    loudest = std::max(loudest, into);
  }
  if (loudest <= 0) return;
  log("kerb");
  if (SoundSource* thump = kerbSound ? kerbSound->get<SoundSource>() : nullptr) {
    if (kerbVolume_ < 0) kerbVolume_ = thump->volume;
    thump->setVolume(kerbVolume_ * std::clamp(0.35f + loudest / 4.f, 0.35f, 1.f));
    thump->setPitch(std::clamp(0.9f + loudest / 20.f, 0.9f, 1.2f));
    thump->play();
  }
}

void BusVehicle::drive(const DriveInput& in, float dt) {
  auto* v = s_->vehicle.get();
  applied_ = DriveInput{};
  if (!v->driving()) {
    for (int i = 0; i < 4; ++i) {
      v->applyEngineForce(0, i);
      v->setBrake(0, i);
    }
    return;
  }
  // A sleeping chassis would ignore the wheels' impulses.
  if (s_->chassis->getActivationState() != DISABLE_DEACTIVATION)
    s_->chassis->forceActivationState(DISABLE_DEACTIVATION);
  float speed = forwardSpeed();
  float vmax = maxSpeedKmh / 3.6f, vrev = reverseSpeedKmh / 3.6f;

  // Steering: limited travel rate, and less lock as speed grows.
  // The steering assist brings the wheel back to the middle twice as fast once it is let go.
  float rate = returnQuick_ && std::fabs(in.steer) < 0.01f ? steerRate * 2.f : steerRate;
  steer_ += std::clamp(in.steer - steer_, -rate * dt, rate * dt);
  float t = std::clamp(std::fabs(speed) / std::max(0.1f, vmax), 0.f, 1.f);
  float lock = glm::radians(maxSteerDeg + (highSpeedSteerDeg - maxSteerDeg) * t);
  // Ackermann: the inner wheel turns more, so the front tyres do not scrub against each other.
  // Positive angles turn the wheels left; steer +1 is right.
  float angle = -steer_ * lock;
  if (std::fabs(angle) > 1e-4f) {
    float radius = wheelbase / std::tan(std::fabs(angle));
    float inner = std::atan(wheelbase / std::max(0.1f, radius - track * 0.5f));
    float outer = std::atan(wheelbase / (radius + track * 0.5f));
    float sign = angle > 0 ? 1.f : -1.f;
    // Wheel 0 is the left one: inner when turning left.
    v->setSteeringValue(sign * (angle > 0 ? inner : outer), 0);
    v->setSteeringValue(sign * (angle > 0 ? outer : inner), 1);
  } else {
    v->setSteeringValue(0, 0);
    v->setSteeringValue(0, 1);
  }

  float throttle = engineOn ? in.throttle : 0.f;
  float brake = in.brake;
  float force = 0;
  // Full force up to 85 % of the top speed, then tapering off to none at it.
  auto taper = [](float s, float top) { return std::clamp((top - s) / (0.15f * top), 0.f, 1.f); };
  if (throttle > 0) {
    if (speed < -0.5f)
      brake = std::max(brake, throttle);
    else
      force = throttle * engineForce * taper(std::max(0.f, speed), vmax);
  } else if (throttle < 0) {
    if (speed > 0.5f)
      brake = std::max(brake, -throttle);
    else
      force = throttle * engineForce * 0.6f * taper(std::max(0.f, -speed), vrev);
  }

  // Held at rest by the brakes when nobody drives it, so it does not creep or shake.
  bool hold = std::fabs(speed) < 0.3f && (force == 0 || brake > 0);
  if (hold) {
    brake = 1;
    force = 0;
    if (std::fabs(speed) < 0.1f) {
      btVector3 lv = s_->chassis->getLinearVelocity();
      btVector3 upAxis = s_->chassis->getWorldTransform().getBasis().getColumn(1);
      s_->chassis->setLinearVelocity(upAxis * lv.dot(upAxis));
      btVector3 av = s_->chassis->getAngularVelocity();
      s_->chassis->setAngularVelocity(av - upAxis * av.dot(upAxis));
    }
  }

  float wheelBrake = brake * brakeForce * 0.25f * dt;
  float rearHand = in.handbrake ? handbrakeForce * 0.5f * dt : 0.f;
  for (int i = 0; i < 4; ++i) {
    bool rear = i >= 2;
    v->applyEngineForce(rear ? force * 0.5f : 0.f, i);
    v->setBrake(wheelBrake + (rear ? rearHand : 0.f), i);
  }
  applied_ = in;
  applied_.throttle = throttle;
  applied_.brake = brake;
  applied_.steer = steer_;
}

// Gearbox and sound are updated even before the vehicle exists. The wheel entities are then placed
// in world space from the simulated poses, and empty slots are skipped.
void BusVehicle::onLateFrame() {
  updateGearbox();
  updateEngineSound();
  if (!s_->vehicle) return;
  for (size_t i = 0; i < wheels.size() && i < 4; ++i) {
    Entity* w = wheels[i];
    if (!w) continue;
    const btTransform& t = s_->vehicle->getWheelInfo(int(i)).m_worldTransform;
    w->setWorldPosition(gl(t.getOrigin()));
    btQuaternion q = t.getRotation();
    // glm::quat takes w first, whereas Bullet stores it last.
    w->setWorldRotation(glm::quat(float(q.w()), float(q.x()), float(q.y()), float(q.z())));
  }
}

void registerVehicleTypes(Registry& reg) {
  reg.type<BusVehicle>("BusVehicle")
      .field("engineOn", &BusVehicle::engineOn)
      .field("maxSpeedKmh", &BusVehicle::maxSpeedKmh)
      .field("reverseSpeedKmh", &BusVehicle::reverseSpeedKmh)
      .field("engineForce", &BusVehicle::engineForce)
      .field("brakeForce", &BusVehicle::brakeForce)
      .field("handbrakeForce", &BusVehicle::handbrakeForce)
      .field("maxSteerDeg", &BusVehicle::maxSteerDeg)
      .field("highSpeedSteerDeg", &BusVehicle::highSpeedSteerDeg)
      .field("steerRate", &BusVehicle::steerRate)
      .field("wheelbase", &BusVehicle::wheelbase)
      .field("track", &BusVehicle::track)
      .field("axleZ", &BusVehicle::axleZ)
      .field("wheelRadius", &BusVehicle::wheelRadius)
      .field("connectionHeight", &BusVehicle::connectionHeight)
      .field("suspensionRest", &BusVehicle::suspensionRest)
      .field("suspensionStiffness", &BusVehicle::suspensionStiffness)
      .field("suspensionTravel", &BusVehicle::suspensionTravel)
      .field("tyreGrip", &BusVehicle::tyreGrip)
      .field("rollInfluence", &BusVehicle::rollInfluence)
      .field("centerOfMassHeight", &BusVehicle::centerOfMassHeight)
      .field("wheels", &BusVehicle::wheels)
      .field("engineSound", &BusVehicle::engineSound)
      .field("kerbSound", &BusVehicle::kerbSound)
      .field("kerbStep", &BusVehicle::kerbStep)
      .field("kerbDrag", &BusVehicle::kerbDrag)
      .field("upshiftKmh", &BusVehicle::upshiftKmh);
  registerTouchControlTypes(reg);
}

}  // namespace cb
