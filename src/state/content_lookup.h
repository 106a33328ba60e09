#pragma once
// Looking up what a component needs of its scene: a component on an entity, a child, a tagged
// entity, and switching a needed component on or off. Shared by the stops and the level
// controller. Every missing piece of content is a ContentError naming what was needed.
#include <string>

#include "platform/anim/animator.h"
#include "platform/audio/sound.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/physics/physics.h"

namespace cb::content {

// The component `T` on `e` itself; `what` names the entity for the message.
template <class T>
T& need(Entity& e, const char* kind, const std::string& what) {
  if (T* t = e.get<T>()) return *t;
  throw ContentError(what + " (" + e.path() + ") has no " + kind);
}

inline Entity& child(Entity& e, int index, const std::string& what) {
  if (Entity* c = e.child(index)) return *c;
  throw ContentError(what + " (" + e.path() + ") has no child " + std::to_string(index));
}

inline void setCamera(Entity& e, bool on, const std::string& what) {
  need<Camera>(e, "Camera", what).setEnabled(on);
}
inline void setSound(Entity& e, bool on, const std::string& what) {
  need<SoundSource>(e, "SoundSource", what).setEnabled(on);
}
inline void setKinematic(Entity& e, bool on, const std::string& what) {
  need<RigidBody>(e, "RigidBody", what).setKinematic(on);
}

// The first active entity with the tag into `ref`. When none is active the last one found is
// kept (a stop entered again after its marker was hidden still runs); a tag never found leaves
// `ref` empty, so its first use reports the tag.
inline void findTag(Engine& engine, Ref<Entity>& ref, const char* tag) {
  if (Entity* e = engine.findWithTag(tag)) ref = e;
}

}  // namespace cb::content
