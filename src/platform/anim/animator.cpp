/*
 * Runs an entity's animation controller: boolean parameters pick a state, and the state drives
 * root motion, transform tweens and a figure pose. AnimSystem calls advance() once per frame on
 * the active animators of both the current and the kept scene. Each step picks the state first,
 * then moves the entity, advances the clocks, writes the tweens and computes the pose, so a new
 * state takes effect in the step that enters it. The controller is looked up lazily through
 * resolve(), which must succeed before def_, values_ or current_ are used.
 */
#include <algorithm>
#include <cmath>

#include "platform/anim/animator.h"
#include "platform/core/errors.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"

namespace cb {

namespace {
constexpr double kEps = 1e-6;

// Each curve maps 0 to 0 and 1 to 1, and the clamp makes an overrun tween land exactly on its end
// value. At t = 0.25, Smooth gives 0.15625, Out 0.4375 and In 0.0625.
float ease(AnimTween::Ease e, float t) {
  t = std::clamp(t, 0.f, 1.f);
  switch (e) {
    case AnimTween::Ease::Linear: return t;
    case AnimTween::Ease::Smooth: return t * t * (3 - 2 * t);
    case AnimTween::Ease::Out: return 1 - (1 - t) * (1 - t);
    case AnimTween::Ease::In: return t * t;
  }
  return t;
}

std::string where(const Component& c) {
  std::string s = c.entity().path();
  const std::string& file = c.entity().scene().sourceFile;
  return file.empty() ? s : file + ": " + s;
}
}  // namespace

// --- parameters

static std::string defaultAnimatorsFile(const std::string& contentDir) {
#ifdef CB_SOURCE_CONTENT_DIR
  std::string dir = contentDir.empty() ? std::string(CB_SOURCE_CONTENT_DIR) : contentDir;
#else
  // This fallback is relative, so it depends on the process's working directory.
  std::string dir = contentDir.empty() ? std::string("content") : contentDir;
#endif
  return dir + "/animators.json";
}

// Const so that readers such as getBool() can trigger the lookup, hence the mutable members and
// the const_cast. A failed lookup leaves def_ null, so the next call tries again and throws again.
bool Animator::resolve() const {
  if (def_) return true;
  // Scenes built without an AnimSystem (game tests) still get the game's controllers.
  if (AnimLibrary::global().empty()) AnimLibrary::global().load(defaultAnimatorsFile(""));
  def_ = AnimLibrary::global().find(controller);
  if (!def_) {
    std::string known;
    for (auto& n : AnimLibrary::global().names()) known += (known.empty() ? "" : ", ") + n;
    throw ContentError(
        where(*this) + ": Animator.controller: expected the name of an animation controller (" +
        (known.empty() ? std::string("none are loaded") : known) + "), got \"" + controller + "\"");
  }
  // One slot per parameter in the controller's order, so an index from parameterIndex() is valid
  // here too.
  values_.clear();
  for (auto& [n, v] : def_->parameters) values_.push_back(v ? 1 : 0);
  auto* self = const_cast<Animator*>(this);
  self->enter(def_->stateIndex(def_->defaultState), 0);
  // The pose is set here so that pose() is meaningful before the first advance().
  self->pose_ = poseFor(def_->states[size_t(self->current_)].pose, 0, 0);
  return true;
}

void Animator::warnUnknown(const std::string& name) const {
  warnOnce(name, "controller \"" + controller + "\" has no parameter \"" + name + "\"");
}

// The seen keys are kept per animator, so two animators with the same mistake each log it once.
void Animator::warnOnce(const std::string& key, const std::string& text) const {
  if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
  warned_.push_back(key);
  engine().log().warn("Animator " + entity().path() + ": " + text);
}

void Animator::setBool(const std::string& name, bool value) {
  resolve();
  int i = def_->parameterIndex(name);
  if (i < 0) return warnUnknown(name);
  values_[size_t(i)] = value ? 1 : 0;
}

bool Animator::getBool(const std::string& name) const {
  resolve();
  int i = def_->parameterIndex(name);
  if (i < 0) {
    warnUnknown(name);
    return false;
  }
  return values_[size_t(i)] != 0;
}

bool Animator::hasParameter(std::string_view name) const {
  resolve();
  return def_->parameterIndex(name) >= 0;
}

const std::string& Animator::state() const {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string none;
  if (!def_ || current_ < 0) return none;
  return def_->states[size_t(current_)].name;
}

PoseKind Animator::poseKind() const {
  if (!def_ || current_ < 0) return PoseKind::None;
  return def_->states[size_t(current_)].pose;
}

const AnimController* Animator::definition() const { return def_; }

void Animator::onCreate() { resolve(); }

// An empty list holds, which makes a transition unconditional. An unknown parameter fails the test
// whether true or false is wanted, and does so without a warning.
bool Animator::holds(const std::vector<AnimCondition>& when) const {
  for (auto& c : when) {
    int i = def_->parameterIndex(c.parameter);
    if (i < 0 || (values_[size_t(i)] != 0) != c.value) return false;
  }
  return true;
}

// --- states

void Animator::play(std::string_view stateName) {
  resolve();
  int i = def_->stateIndex(stateName);
  if (i < 0) {
    engine().log().warn("Animator " + entity().path() + ": controller \"" + controller +
                        "\" has no state \"" + std::string(stateName) + "\"");
    return;
  }
  // Forgets the exit block, so the "any" list may choose that state again on the next step.
  exited_ = -1;
  enter(i, 0);
}

// The rest transform is captured the first time a state tweens the entity and is then reused, so
// repeated tweens don't drift. The returned pointer lasts only until a later call adds an entry,
// because the vector may reallocate.
const Animator::Rest* Animator::restOf(Entity* e) {
  for (auto& r : rest_)
    if (r.e == e) return &r;
  rest_.push_back({e, e->localPosition(), e->localScale(), e->localRotation()});
  return &rest_.back();
}

void Animator::enter(int index, float blend) {
  // pose_ may itself be half blended, so interrupting a blend continues from the pose on show
  // instead of jumping.
  blendFrom_ = pose_;
  blendTime_ = blend;
  blendElapsed_ = 0;
  current_ = index;
  stateTime_ = 0;
  tweens_.clear();
  const AnimState& s = def_->states[size_t(index)];
  for (auto& tw : s.tweens) {
    Entity* target = tw.child.empty() ? &entity() : entity().find(tw.child);
    if (!target) {
      // The leading slash keeps a child's key apart from a parameter of the same name in the
      // shared warned_ list.
      warnOnce("/" + tw.child,
               "state \"" + s.name + "\" tweens a child \"" + tw.child + "\" that does not exist");
      continue;
    }
    const Rest* rest = restOf(target);
    TweenRun run;
    run.target = target;
    run.tween = &tw;
    // Without a from value the tween starts at the present transform, so a door reversed halfway
    // turns back from where it is.
    run.p0 = tw.hasFromPosition ? rest->p + tw.fromPosition : target->localPosition();
    run.r0 = tw.hasFromRotation ? rest->r * eulerToQuat(tw.fromRotation) : target->localRotation();
    run.s0 = tw.hasFromScale ? rest->s * tw.fromScale : target->localScale();
    tweens_.push_back(run);
  }
}

void Animator::applyTweens(const AnimState&) {
  for (auto& run : tweens_) {
    const AnimTween& tw = *run.tween;
    float t = tw.duration <= 0 ? 1.f : ease(tw.ease, float(run.elapsed / tw.duration));
    const Rest* rest = restOf(run.target);
    if (tw.hasPosition) run.target->setLocalPosition(glm::mix(run.p0, rest->p + tw.position, t));
    if (tw.hasRotation)
      run.target->setLocalRotation(glm::slerp(run.r0, rest->r * eulerToQuat(tw.rotation), t));
    if (tw.hasScale) run.target->setLocalScale(glm::mix(run.s0, rest->s * tw.scale, t));
  }
  // Finished tweens hold their end value and need no more writes.
  std::erase_if(tweens_,
                [](const TweenRun& r) { return r.tween->duration <= 0 || r.elapsed >= r.tween->duration; });
}

void Animator::updatePose(const AnimState& s, double dt) {
  double t = stateTime_;
  if (!s.loop && s.clip > 0) t = std::min(t, double(s.clip));
  Pose target = poseFor(s.pose, cyclePhase_, t);
  // A blend time of 0 skips this branch, which also avoids dividing by zero. With a blend of 0.2
  // s, a first step of 0.05 s gives k = 0.25 and a weight of 0.15625.
  if (blendElapsed_ < blendTime_) {
    blendElapsed_ = std::min(blendTime_, blendElapsed_ + float(dt));
    float k = blendElapsed_ / blendTime_;
    pose_ = blendPoses(blendFrom_, target, k * k * (3 - 2 * k));
  } else {
    pose_ = target;
  }
}

void Animator::advance(double dt) {
  resolve();
  const AnimController& d = *def_;
  double sdt = dt * playbackSpeed;

  // Transitions: the state's own first, then the "any" priority list.
  bool moved = false;
  {
    const AnimState& cur = d.states[size_t(current_)];
    for (auto& t : cur.transitions) {
      // The tolerance absorbs rounding in the summed frame times, which could otherwise delay the
      // exit by a frame.
      if (t.exit && stateTime_ < cur.clip - kEps) continue;
      if (stateTime_ < t.after - kEps) continue;
      if (!holds(t.when)) continue;
      int to = d.stateIndex(t.to);
      exited_ = t.exit ? current_ : -1;
      enter(to, t.blend >= 0 ? t.blend : d.states[size_t(to)].blend);
      moved = true;
      break;
    }
  }
  if (!moved) {
    // A state its clip has ended stays out of the list until its own entry stops holding.
    if (exited_ >= 0) {
      // Example: a one-shot state is chosen while a parameter is true and exits at its clip's end.
      // With the parameter still true it would restart at once, so it stays blocked until no entry
      // leading to it holds.
      bool still = false;
      for (auto& t : d.any) still = still || (d.stateIndex(t.to) == exited_ && holds(t.when));
      if (!still) exited_ = -1;
    }
    for (auto& t : d.any) {
      int target = d.stateIndex(t.to);
      if (target == exited_ || stateTime_ < t.after - kEps || !holds(t.when)) continue;
      if (target != current_) enter(target, t.blend >= 0 ? t.blend : d.states[size_t(target)].blend);
      // Stops even when the entry names the current state; otherwise a lower entry could override
      // a higher one that still holds.
      break;
    }
  }

  const AnimState& s = d.states[size_t(current_)];

  // Root motion: a one-shot clip moves only while it plays.
  double active = sdt;
  // Cuts the last step to what remains of the clip: at 0.95 s of a 1 s clip, a 0.1 s step moves
  // for only 0.05 s.
  if (!s.loop && s.clip > 0) active = std::clamp(double(s.clip) - stateTime_, 0.0, sdt);
  rootVelocity_ = glm::vec3(0.f);
  if (active > 0 && (s.speed != 0 || s.climb != 0)) {
    glm::vec3 fwd = entity().worldRotation() * forwardAxis;
    if (d.flat) fwd.y = 0;
    float len = glm::length(fwd);
    // A flattened facing that points straight up or down has almost no length, so it gives no
    // forward motion instead of a division by zero.
    fwd = len > 1e-4f ? fwd / len : glm::vec3(0.f);
    glm::vec3 vel = fwd * (s.speed * playbackSpeed) + kUp * (s.climb * playbackSpeed);
    rootVelocity_ = vel;
    // vel already includes playbackSpeed and active is in scaled time, so dividing avoids applying
    // the speed twice. At 1.4 m/s, speed 2 and dt 0.1, vel is 2.8, active 0.2 and the move 0.28 m.
    glm::vec3 delta = vel * float(active / std::max(playbackSpeed, 1e-6f));
    if (applyRootMotion) moveBy(delta, dt);
  }

  // enter() leaves the phase alone, so changing from walking to stairs continues the same stride.
  if (s.loop || s.clip <= 0 || stateTime_ < s.clip) cyclePhase_ = std::fmod(cyclePhase_ + sdt / s.cycle, 1.0);
  stateTime_ += sdt;
  for (auto& run : tweens_) run.elapsed += sdt;
  applyTweens(s);
  updatePose(s, sdt);
}

// A character controller walks the capsule through the world (it slides, steps and falls);
// kinematic and plain entities just follow the transform.
void Animator::moveBy(const glm::vec3& delta, double dt) {
  if (auto* mover = engine().service<RootMotionMover>())
    if (mover->moveCharacter(entity(), delta, dt)) return;
  auto* cc = entity().get<CharacterController>();
  // move() takes a velocity, hence the division by dt and the check that dt is positive.
  if (cc && cc->activeAndEnabled() && dt > 0) {
    cc->move(delta / float(dt), float(dt));
    return;
  }
  entity().setWorldPosition(entity().worldPosition() + delta);
}

// --- the system

AnimSystem::AnimSystem(Engine& engine, const std::string& contentDir) : engine_(engine) {
  // Loading comes before registration, so if it throws, the engine is not left pointing at a
  // half-built system.
  if (AnimLibrary::global().empty()) AnimLibrary::global().load(defaultAnimatorsFile(contentDir));
  engine_.provide<AnimSystem>(this);
  engine_.addSystem(this);
}

AnimSystem::~AnimSystem() {
  engine_.removeSystem(this);
  // Withdraws the service only if it is still this one, leaving a replacement in place.
  if (engine_.service<AnimSystem>() == this) engine_.provide<AnimSystem>(nullptr);
}

void AnimSystem::sceneLoaded(Scene& scene) {
  for (Animator* a : scene.all<Animator>()) (void)a->hasParameter("");  // resolves the controller or throws
}

void AnimSystem::afterFrame() {
  double dt = engine_.time().deltaTime;
  for (Scene* s : {engine_.scene(), &engine_.keptScene()}) {
    if (!s) continue;
    auto list = s->all<Animator>();
    for (size_t i = 0; i < list.size(); ++i) {
      Animator* a = list[i];
      // Checked as each animator's turn comes, so one disabled by an earlier animator in this
      // frame is skipped.
      if (!a->activeAndEnabled()) continue;
      engine_.guarded([a, dt] { a->advance(dt); });
    }
  }
}

void registerAnimTypes(Registry& reg) {
  // Exposes just the authored settings; parameter values and the current state are run-time data
  // set through code.
  reg.type<Animator>("Animator")
      .field("controller", &Animator::controller)
      .field("applyRootMotion", &Animator::applyRootMotion)
      .field("playbackSpeed", &Animator::playbackSpeed)
      .field("forwardAxis", &Animator::forwardAxis);
}

}  // namespace cb
