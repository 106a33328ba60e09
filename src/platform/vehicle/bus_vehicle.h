#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/vehicle/vehicle_input.h"

namespace cb {

class Input;
class Registry;
class RigidBody;
class PhysicsWorld;

// Where a driving request comes from. Each source keeps its last request until it writes
// again (the on-screen controls and the bot write every frame; a script line holds until the
// next one); the bus reads the strongest of each value over all sources.
enum class DriveSource { Keyboard, Touch, Script, Bot };

// Help a player can ask for (the settings' controls page); none of it touches what a script or
// the bot asks: while either drives, the bus reads their requests as they are.
struct DriveAssists {
  float sensitivity = 1.f;    // the player's steering travel, 0.5 .. 1.5
  bool steerAssist = false;   // the wheel comes back to the middle quicker, and steers less at speed
  bool autoThrottle = false;  // with no pedal pressed the bus holds a gentle speed
  static constexpr float kGentleKmh = 18.f;
  bool any() const { return sensitivity != 1.f || steerAssist || autoThrottle; }
};

// The vehicle package's controls: the mobile input mode the on-screen controls use, and the
// driving requests of every source. Provided as a service: engine.service<VehicleControls>().
class VehicleControls {
 public:
  explicit VehicleControls(Input* keyboard = nullptr) : keyboard_(keyboard) {}

  MobileInput mobileInput() const { return mode_; }
  void setMobileInput(MobileInput m) { mode_ = m; }

  void set(DriveSource source, const DriveInput& in) { requests_[size_t(source)] = in; }
  void clear(DriveSource source) { requests_[size_t(source)] = DriveInput{}; }
  const DriveInput& request(DriveSource source) const { return requests_[size_t(source)]; }

  // The keyboard (arrows or WASD, space brakes) and the game controller (left stick, triggers)
  // are read from Input at every call; the other
  // sources are what they last set. Throttle and steer keep the sign of the largest magnitude,
  // brake is the largest, the handbrake is on when any source holds it.
  DriveInput combined() const;
  // The same with the player's assists applied, for a bus at `speed` m/s forward of `vmax`.
  DriveInput combined(float speed, float vmax) const;

  void setAssists(const DriveAssists& a) { assists_ = a; }
  const DriveAssists& assists() const { return assists_; }
  // Neither a script nor the bot asks for anything: the player drives.
  bool playerDriving() const;

  void setKeyboard(Input* in) { keyboard_ = in; }
  static DriveInput readKeyboard(const Input& in);

 private:
  MobileInput mode_ = MobileInput::SteeringWheel;
  std::array<DriveInput, 4> requests_{};
  DriveAssists assists_;
  Input* keyboard_ = nullptr;
};

class BusRaycastVehicle;
struct BusVehicleState;

// The bus's driving physics: a raycast vehicle on the entity's RigidBody. Tuned for a 12 m,
// ~12 t city bus; the default fields fit a body whose entity origin sits at road level
// between the axles, facing -Z. While the body is kinematic the bus applies no forces.
class BusVehicle : public Component {
 public:
  BusVehicle();
  ~BusVehicle() override;

  // --- authored
  bool engineOn = true;  // off: no drive, brakes still work
  float maxSpeedKmh = 60.f;
  float reverseSpeedKmh = 15.f;
  float engineForce = 15000.f;     // N at the wheels, all driven wheels together
  float brakeForce = 70000.f;      // N, all wheels together
  float handbrakeForce = 60000.f;  // N, rear wheels
  float maxSteerDeg = 36.f;        // at walking pace; less as speed grows
  float highSpeedSteerDeg = 7.f;   // at maxSpeedKmh
  float steerRate = 2.5f;          // steering travel per second (full lock = 1)
  float wheelbase = 5.9f;
  float track = 2.1f;
  float axleZ = 0.2f;  // local z of the point midway between the axles
  float wheelRadius = 0.5f;
  float connectionHeight = 0.86f;  // local y where each suspension ray starts
  float suspensionRest = 0.5f;
  float suspensionStiffness = 18.f;  // per unit of mass, so the same for any weight
  float suspensionTravel = 0.25f;    // m
  float tyreGrip = 1.0f;             // friction coefficient of the tyres
  float rollInfluence = 0.05f;       // lower keeps the bus upright in corners
  float centerOfMassHeight = 0.8f;   // used when the RigidBody leaves its centre of mass at 0
  std::vector<Entity*> wheels;       // optional wheel visuals: front left, front right, rear left, rear right
  Entity* engineSound = nullptr;     // optional: a looping SoundSource of the engine at idle; its
                                     // note and loudness follow the revs and the throttle
  Entity* kerbSound = nullptr;       // optional: a SoundSource played when a wheel meets a kerb,
                                     // louder the harder it strikes
  float kerbStep = 0.01f;            // m: ground rising more than this under a wheel in one step
                                     // is a kerb's edge
  float kerbDrag = 3.f;              // how much of a wheel's share of the speed into a kerb the
                                     // edge takes, per unit of (step height / wheel radius)
  bool engineHeard = true;           // written by the level: false while the driver is not in his
                                     // seat, when the dashboard shows the engine off (silent then)
  bool driverSeated = true;          // written by the level: false while nobody is at the wheel; the
                                     // bus then hears no request (keys, pad, touch, script) and
                                     // stands on its brakes

  // --- reading
  float speedKmh() const;      // magnitude of the forward speed
  float forwardSpeed() const;  // m/s along the bus's forward (-Z); negative when reversing
  int wheelCount() const { return 4; }
  glm::mat4 wheelTransform(int i) const;                       // world pose of wheel i, for drawing
  bool grounded() const;                                       // any wheel touches ground
  const DriveInput& appliedInput() const { return applied_; }  // after smoothing and limits
  int kerbStrikes() const { return kerbStrikes_; }             // wheels that met a kerb, ever
  // The engine as the dashboard shows it: an automatic gearbox worked out from the road speed
  // and the throttle (it changes nothing in the driving). gear() is 0 standing in neutral,
  // -1 in reverse, else 1 to the number of upshift speeds + 1.
  float rpm() const { return rpm_; }
  int gear() const { return gear_; }
  std::string gearName() const;
  static constexpr float kIdleRpm = 650.f, kShiftRpm = 2300.f, kGaugeRpm = 3400.f;
  std::vector<float> upshiftKmh{14.f, 26.f, 38.f, 50.f};  // authored

  // --- tests and the bot may drive the bus directly (overrides VehicleControls while set)
  void overrideInput(const DriveInput& in) {
    override_ = in;
    hasOverride_ = true;
  }
  void clearOverride() { hasOverride_ = false; }

  void onCreate() override;
  void onBegin() override;
  void onPhysicsStep() override;
  void onLateFrame() override;

 private:
  void build();
  void drive(const DriveInput& in, float dt);

  RigidBody* body_ = nullptr;
  PhysicsWorld* world_ = nullptr;
  std::unique_ptr<BusVehicleState> s_;
  DriveInput applied_;
  DriveInput override_;
  bool hasOverride_ = false;
  float steer_ = 0;           // smoothed, -1..1
  bool returnQuick_ = false;  // the steering assist is on and the player drives
  void meetKerbs();
  std::array<float, 4> ground_{};  // the height each wheel stood on last step (NaN: in the air)
  int kerbStrikes_ = 0;
  void updateGearbox();
  void updateEngineSound();
  float engineVolume_ = -1;  // the engine sound's authored loudness, read on first use
  float kerbVolume_ = -1;    // the kerb sound's, likewise
  float enginePitch_ = 1,
        engineLoad_ = 0;  // what the engine sound plays, following the revs and the throttle
  float rpm_ = 0;
  int gear_ = 0;
};

// Registers BusVehicle with the content registry.
void registerVehicleTypes(Registry& reg);

}  // namespace cb
