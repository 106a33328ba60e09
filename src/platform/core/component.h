#pragma once
#include <functional>
#include <string_view>
#include <vector>

#include "platform/core/actions.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace cb {

class Engine;
class Scene;
struct SequenceRecord;
struct TypeInfo;

// A behaviour attached to an entity. Hooks run on the engine's one thread:
//   onCreate     once, when the entity first becomes active (for a scene load: all of them
//                before any onBegin of that scene)
//   onBegin      once, before the first frame or physics step the component takes part in
//   onPhysicsStep, onFrame, onLateFrame   while active and enabled
//   onZone*, onContact   also while disabled (the entity must be active)
//   onShown / onHidden   when the effective enabled state changes
//   onOverlay    immediate-mode overlay, while active and enabled
class Component {
 public:
  Component() = default;
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Entity& entity() const { return *entity_; }
  Scene& scene() const;
  Engine& engine() const;
  const char* typeName() const;
  const TypeInfo* type() const { return type_; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool activeAndEnabled() const { return enabled_ && entity_ && entity_->activeInHierarchy(); }
  bool begun() const { return begun_; }

  virtual void onCreate() {}
  virtual void onBegin() {}
  virtual void onPhysicsStep() {}
  virtual void onFrame() {}
  virtual void onLateFrame() {}
  virtual void onZoneEnter(Entity& other) {}
  virtual void onZoneStay(Entity& other) {}
  virtual void onZoneExit(Entity& other) {}
  virtual void onContact(Entity& other) {}
  virtual void onShown() {}
  virtual void onHidden() {}
  virtual void onOverlay() {}

  // --- timed sequences: start() runs the first step before it returns.
  void start(Sequence seq);
  void cancelSequences();
  size_t sequenceCount() const { return sequences_.size(); }

  // --- delayed calls, by action (the name goes to the trace)
  template <class C> void invoke(void (C::*fn)(), double delay) {
    scheduleCall([this, fn] { (static_cast<C*>(this)->*fn)(); }, actionName(fn), delay, -1);
  }
  template <class C> void invokeRepeating(void (C::*fn)(), double first, double period) {
    scheduleCall([this, fn] { (static_cast<C*>(this)->*fn)(); }, actionName(fn), first, period);
  }
  void scheduleCall(std::function<void()> fn, const char* name, double delay, double period);
  void cancelInvokes();

  void log(std::string_view text) const;

 private:
  friend class Entity;
  friend class Scene;
  friend class Scheduler;
  friend class Engine;
  friend class Registry;

  Entity* entity_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool begun_ = false;
  bool beginQueued_ = false;
  std::vector<SequenceRecord*> sequences_;
};

}  // namespace cb
