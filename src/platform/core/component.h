#pragma once
#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>
#include <typeinfo>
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

// The per-frame hooks the engine calls through lists of their own, so that a component that
// leaves one empty costs nothing there.
enum Hook : uint8_t {
  kHookPhysicsStep = 1,
  kHookFrame = 2,
  kHookLateFrame = 4,
  kHookOverlay = 8,
  kHookAll = 15
};
template <class C>
constexpr uint8_t hooksOf();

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

  // Dense id of this component's own class (for the per-type lists and Entity::get).
  int kind() const {
    if (kind_ < 0) kind_ = kindOf(typeid(*this));
    return kind_;
  }
  static int kindOf(const std::type_info& t);
  // Which per-frame hooks the class overrides; every one when the class was not known where
  // the component was made.
  uint8_t hooks() const { return hooks_; }
  void setHooks(uint8_t h) { hooks_ = h; }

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
  template <class C>
  void invoke(void (C::*fn)(), double delay) {
    scheduleCall([this, fn] { (static_cast<C*>(this)->*fn)(); }, actionName(fn), delay, -1);
  }
  template <class C>
  void invokeRepeating(void (C::*fn)(), double first, double period) {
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
  uint8_t hooks_ = kHookAll;
  mutable int kind_ = -1;
  std::vector<SequenceRecord*> sequences_;
};

namespace detail {
// A hook whose address still has Component's type is not overridden; one that cannot be named
// from here (declared private) is taken as overridden.
template <class C, class M>
constexpr bool keepsBase(M C::*) {
  return std::is_same_v<C, Component>;
}
}  // namespace detail

template <class C>
constexpr uint8_t hooksOf() {
  uint8_t h = 0;
  if constexpr (!requires { requires detail::keepsBase(&C::onPhysicsStep); }) h |= kHookPhysicsStep;
  if constexpr (!requires { requires detail::keepsBase(&C::onFrame); }) h |= kHookFrame;
  if constexpr (!requires { requires detail::keepsBase(&C::onLateFrame); }) h |= kHookLateFrame;
  if constexpr (!requires { requires detail::keepsBase(&C::onOverlay); }) h |= kHookOverlay;
  return h;
}

// Whether `c` is a T (T or a class derived from it), answered once per class pair: the cast is
// done for the first instance of each class and remembered.
template <class T>
bool isA(const Component* c) {
  static std::vector<int8_t> known;  // by kind: -1 not asked yet
  const int k = c->kind();
  if (size_t(k) >= known.size()) known.resize(size_t(k) + 1, -1);
  int8_t& v = known[size_t(k)];
  if (v < 0) v = dynamic_cast<const T*>(c) != nullptr;
  return v != 0;
}
template <class T>
T* as(Component* c) {
  return c && isA<T>(c) ? static_cast<T*>(c) : nullptr;
}
template <class T>
const T* as(const Component* c) {
  return c && isA<T>(c) ? static_cast<const T*>(c) : nullptr;
}

}  // namespace cb
