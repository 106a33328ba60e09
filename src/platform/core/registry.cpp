/*
 * Looks up registered types, and their fields and actions, by name; a miss gives nullptr and
 * leaves the reaction to the caller.
 */
#include "platform/core/registry.h"

namespace cb {

const FieldInfo* TypeInfo::field(const std::string& n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const ActionInfo* TypeInfo::action(const std::string& n) const {
  for (auto& a : actions)
    if (a.name == n) return &a;
  return nullptr;
}

Registry& Registry::global() {
  // Built at the first call, so it is ready whichever caller comes first.
  static Registry r;
  return r;
}

const TypeInfo* Registry::find(const std::string& name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second.get();
}

std::unique_ptr<Component> Registry::make(const std::string& name) const {
  const TypeInfo* t = find(name);
  return t ? t->make() : nullptr;
}

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  // The map is ordered by key, so the names come out sorted, not in registration order.
  for (auto& [n, t] : types_) out.push_back(n);
  return out;
}

const char* Registry::nameOf(const Component& c) { return c.typeName(); }

}  // namespace cb
