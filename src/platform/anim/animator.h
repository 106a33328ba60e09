#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/anim/pose.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace cb {

class Registry;

// ---------------------------------------------------------------------------------------------
// Controllers are content (content/animators.json, format in src/platform/anim/README.md). A controller
// has boolean parameters, states and transitions:
//   - each state's own transitions are tried first, in order (conditions on parameters, an
//     optional minimum time in the state, or "exit": leave when the state's clip has ended);
//   - then the controller's "any" list, in order, as a priority list: the first entry whose
//     conditions hold names the state to be in. A state left by its "exit" transition is
//     skipped in the "any" list until its entry there has stopped holding.
// A state carries root motion (forward and climb speed, m/s), a pose for drawing and transform
// tweens (door leaves, barrier arms, panel images).
// ---------------------------------------------------------------------------------------------

struct AnimCondition {
  std::string parameter;
  bool value = true;
};

struct AnimTransition {
  std::string to;
  std::vector<AnimCondition> when;  // all must hold
  float after = 0;                  // minimum seconds in the current state
  bool exit = false;                // only once the current state's clip has ended
  float blend = -1;                 // pose blend time; < 0: the target state's own
};

// Tweens a transform from where it is when the state starts (or from `from*`) to a target,
// both relative to its rest pose (the transform when the animator first ran).
struct AnimTween {
  std::string child;  // "" = the animator's own entity, else a path below it ("leaf", "arm/tip")
  bool hasPosition = false, hasRotation = false, hasScale = false;
  glm::vec3 position{0.f};  // offset added to the rest local position (parent axes)
  glm::vec3 rotation{0.f};  // Euler degrees applied after the rest rotation
  glm::vec3 scale{1.f};     // multiplies the rest scale
  bool hasFromPosition = false, hasFromRotation = false, hasFromScale = false;
  glm::vec3 fromPosition{0.f}, fromRotation{0.f}, fromScale{1.f};
  float duration = 1;
  enum class Ease { Linear, Smooth, Out, In } ease = Ease::Smooth;
};

enum class PoseKind { None, Sit, Stand, Idle, Walk, Run, StairsUp, StairsDown, Call, Wave };
PoseKind poseKindFromName(std::string_view name, bool* ok = nullptr);
const char* poseKindName(PoseKind k);

struct AnimState {
  std::string name;
  PoseKind pose = PoseKind::None;
  float speed = 0;     // forward root motion, m/s, along the facing (flattened to the ground)
  float climb = 0;     // vertical root motion, m/s (+ up)
  float clip = 0;      // clip length in s; 0 = endless (a loop or a held pose)
  bool loop = true;    // false: root motion and the pose's own motion stop when the clip ends
  float cycle = 1;     // seconds per walk/stairs cycle (two steps)
  float blend = 0.2f;  // pose blend time into this state
  std::vector<AnimTween> tweens;
  std::vector<AnimTransition> transitions;
};

struct AnimController {
  std::string name;
  std::vector<std::pair<std::string, bool>> parameters;  // name, default value (ordered)
  std::string defaultState;
  std::vector<AnimState> states;
  std::vector<AnimTransition> any;
  bool flat = true;  // forward motion stays horizontal whatever the facing's pitch

  const AnimState* state(std::string_view n) const;
  int stateIndex(std::string_view n) const;
  int parameterIndex(std::string_view n) const;
};

// All controllers the content defines. The app loads content/animators.json once at start-up
// (AnimSystem does it when nothing has been loaded); tests may add their own.
class AnimLibrary {
 public:
  static AnimLibrary& global();

  // Reads a controllers file; throws ContentError "FILE: JSON-PATH: expected WHAT".
  void load(const std::string& path);
  // Adds the controllers of an already parsed document (`file` names it in messages). A name
  // defined again replaces the old controller for animators resolved from then on.
  void add(const nlohmann::json& doc, const std::string& file);
  const AnimController* find(std::string_view name) const;
  bool empty() const { return controllers_.empty(); }
  std::vector<std::string> names() const;
  void clear();

 private:
  std::map<std::string, std::unique_ptr<AnimController>, std::less<>> controllers_;
  std::vector<std::unique_ptr<AnimController>> retired_;  // animators may still point at them
};

// Root motion goes, in this order: to a RootMotionMover service when one is provided
// (engine.provide<RootMotionMover>(...)) and it takes the move; to the entity's enabled
// CharacterController (move() at the root velocity); otherwise to the transform (kinematic
// bodies follow it).
class RootMotionMover {
 public:
  virtual ~RootMotionMover() = default;
  virtual bool moveCharacter(Entity& e, const glm::vec3& worldDelta, double dt) = 0;
};

// The animation controller of an entity: boolean parameters choose its state; the state moves
// the entity (root motion), gives the figure its pose and tweens transforms. Disabled, it
// neither changes state nor moves anything; parameters can still be set.
class Animator : public Component {
 public:
  std::string controller;                 // authored: a controller name from content/animators.json
  bool applyRootMotion = true;            // authored
  float playbackSpeed = 1;                // authored: scales clips, cycles and root motion
  glm::vec3 forwardAxis{0.f, 0.f, -1.f};  // authored: the figure's facing in local axes

  // Case-sensitive. Setting or reading a parameter the controller does not have logs a warning
  // once per name and is otherwise ignored (reads give false).
  void setBool(const std::string& name, bool value);
  bool getBool(const std::string& name) const;
  bool hasParameter(std::string_view name) const;

  const std::string& state() const;  // current state's name ("" before the controller resolves)
  bool inState(std::string_view name) const { return state() == name; }
  double stateTime() const { return stateTime_; }  // scaled seconds in the current state
  const Pose& pose() const { return pose_; }
  PoseKind poseKind() const;
  // Root motion velocity of the current state in world axes (0 when not moving).
  glm::vec3 rootVelocity() const { return rootVelocity_; }
  const AnimController* definition() const;  // nullptr until resolved

  // One step of `dt` scaled seconds: transitions, root motion, tweens, pose. Run by AnimSystem.
  void advance(double dt);
  // Jumps to a state at once (no blend); tests and content set-up.
  void play(std::string_view stateName);

  void onCreate() override;

 private:
  bool resolve() const;  // looks the controller up; throws ContentError when unknown
  void enter(int index, float blend);
  void applyTweens(const AnimState& s);
  void updatePose(const AnimState& s, double dt);
  bool holds(const std::vector<AnimCondition>& when) const;
  void moveBy(const glm::vec3& delta, double dt);
  void warnUnknown(const std::string& name) const;
  void warnOnce(const std::string& key, const std::string& text) const;

  mutable const AnimController* def_ = nullptr;
  mutable std::vector<char> values_;
  mutable std::vector<std::string> warned_;
  int current_ = -1;
  int exited_ = -1;  // state left by its exit transition, kept from the "any" list
  double stateTime_ = 0;
  double cyclePhase_ = 0;  // 0..1 through the walk/stairs cycle
  glm::vec3 rootVelocity_{0.f};

  Pose pose_;
  Pose blendFrom_;
  float blendTime_ = 0, blendElapsed_ = 0;

  struct TweenRun {
    Entity* target = nullptr;
    const AnimTween* tween = nullptr;
    glm::vec3 p0{0.f}, s0{1.f};
    glm::quat r0{1.f, 0.f, 0.f, 0.f};
    double elapsed = 0;
  };
  struct Rest {
    Entity* e;
    glm::vec3 p, s;
    glm::quat r;
  };
  std::vector<TweenRun> tweens_;
  std::vector<Rest> rest_;
  const Rest* restOf(Entity* e);
};

// Advances every active, enabled animator once per frame (after onFrame and the sequences),
// in scaled time.
class AnimSystem : public System {
 public:
  // Loads `contentDir`/animators.json into the global library when it is still empty
  // ("" = the source tree's content folder; throws ContentError when broken), provides itself
  // as engine.service<AnimSystem>() and adds itself to the frame.
  explicit AnimSystem(Engine& engine, const std::string& contentDir = "");
  ~AnimSystem() override;
  void sceneLoaded(Scene& scene) override;  // checks every animator names a known controller
  void afterFrame() override;

 private:
  Engine& engine_;
};

// The Animator component type for the content loader.
void registerAnimTypes(Registry& reg);

// The pose of a figure in a state at a point of its cycle (0..1) and time in the state.
Pose poseFor(PoseKind kind, double phase, double timeInState);
Pose blendPoses(const Pose& a, const Pose& b, float t);

}  // namespace cb
