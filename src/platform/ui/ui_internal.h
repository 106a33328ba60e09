#pragma once
// Shared by the UI library's own files only.
#include <string>

namespace cb {
class Component;
class Entity;

namespace ui_detail {
// Calls the action `name` of the first component of `target` that has one; "SetActive" falls
// back to switching the target itself. Throws a ContentError naming `from`.`field` otherwise.
void callAction(const Component& from, const std::string& field, Entity& target, const std::string& name,
                double arg);
// The same check without the call (empty and "SetActive" always pass).
void checkAction(const Component& from, const std::string& field, Entity& target, const std::string& name);
}  // namespace ui_detail
}  // namespace cb
