#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace cb {

class Component;
class Scene;
template <class T>
bool isA(const Component* c);
template <class C>
constexpr uint8_t hooksOf();

// A node of the scene: name, tag, physics layer, active flag, parent and ordered children,
// a transform and components. Entities are created by the scene loader (or by tests) and
// live as long as their scene; the game only switches them on and off.
class Entity {
 public:
  Entity(Scene* scene, std::string name);
  ~Entity();
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;

  std::string name;
  std::string tag;
  int layer = 0;
  bool keepAcrossLoads = false;  // survives scene loads (only for root entities)

  Scene& scene() const { return *scene_; }

  // --- activity
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool on);
  // Bumped whenever any entity goes active or inactive in the hierarchy, or any component is
  // enabled or disabled: caches of "what is switched on" check it.
  static uint64_t activityEpoch() { return activityEpoch_; }

  // --- hierarchy
  Entity* parent() const { return parent_; }
  const std::vector<Entity*>& children() const { return children_; }
  Entity* child(int index) const;  // nullptr when out of range
  Entity* childByName(std::string_view n) const;
  Entity* find(std::string_view relativePath) const;  // "a/b/c" below this entity
  std::string path() const;                           // "/root/a/b"
  void setParent(Entity* parent);                     // keeps the local transform
  // Bumped whenever any entity changes parent: caches of "the nearest X above" check it.
  static uint64_t hierarchyEpoch() { return hierarchyEpoch_; }

  // --- transform (local values relative to the parent)
  const glm::vec3& localPosition() const { return pos_; }
  const glm::quat& localRotation() const { return rot_; }
  const glm::vec3& localScale() const { return scale_; }
  void setLocalPosition(const glm::vec3& p);
  void setLocalRotation(const glm::quat& q);
  void setLocalScale(const glm::vec3& s);
  glm::vec3 localEuler() const;
  void setLocalEuler(const glm::vec3& degrees);

  const glm::mat4& worldMatrix() const;
  glm::vec3 worldPosition() const;
  glm::quat worldRotation() const;
  glm::vec3 worldEuler() const;
  void setWorldPosition(const glm::vec3& p);
  void setWorldRotation(const glm::quat& q);
  void setWorldEuler(const glm::vec3& degrees);
  glm::vec3 forward() const;  // world -Z of this entity
  glm::vec3 right() const;
  glm::vec3 up() const;
  glm::vec3 transformPoint(const glm::vec3& local) const;
  glm::vec3 inverseTransformPoint(const glm::vec3& world) const;
  void lookAt(const glm::vec3& target, const glm::vec3& up = kUp);
  // Copies `from`'s world position, then its world rotation.
  void copyWorldPose(const Entity& from);
  // Bumped whenever this entity's or an ancestor's transform is set by code.
  uint64_t transformVersion() const { return version_; }

  // --- components
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* get() const {
    for (auto& c : components_)
      if (isA<T>(c.get())) return static_cast<T*>(c.get());
    return nullptr;
  }
  template <class T>
  T* getInChildren() const {  // this entity first, then depth-first
    if (auto* t = get<T>()) return t;
    for (auto* ch : children_)
      if (auto* t = ch->getInChildren<T>()) return t;
    return nullptr;
  }
  Component* addComponent(std::unique_ptr<Component> c);
  template <class T, class... A>
  T* add(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    c->setHooks(hooksOf<T>());
    return static_cast<T*>(addComponent(std::move(c)));
  }

 private:
  friend class Scene;
  friend class Component;
  void markDirty();
  void refreshActivity(bool parentActive);

  Scene* scene_;
  Entity* parent_ = nullptr;
  std::vector<Entity*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool active_ = true;
  bool activeInHierarchy_ = false;
  bool created_ = false;

  glm::vec3 pos_{0.f};
  glm::quat rot_{1.f, 0.f, 0.f, 0.f};
  glm::vec3 scale_{1.f};
  mutable glm::mat4 world_{1.f};
  mutable bool dirty_ = true;
  uint64_t version_ = 0;
  static inline uint64_t hierarchyEpoch_ = 0;
  static inline uint64_t activityEpoch_ = 0;
};

}  // namespace cb
