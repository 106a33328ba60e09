#pragma once
#include <utility>
#include <vector>

namespace cb {

// Names of a component class's actions, for delayed calls and the trace. Filled when the
// class registers its actions (see registry.h).
template <class C>
struct ActionNames {
  static std::vector<std::pair<void (C::*)(), const char*>>& list() {
    static std::vector<std::pair<void (C::*)(), const char*>> l;
    return l;
  }
};

template <class C>
const char* actionName(void (C::*fn)()) {
  for (auto& [f, n] : ActionNames<C>::list())
    if (f == fn) return n;
  return "call";
}

}  // namespace cb
