/*
 * Maps the type names used in content to component factories, and their field and action names to
 * type-erased setters and calls. Registry::type() creates or resets an entry and returns a
 * TypeBuilder, whose chained field() and action() calls fill it, each wrapping a member pointer in
 * a function that takes a plain Component. Setting a field hands the component and a JSON value to
 * bindValue(), which picks its conversion from the member's type at compile time. Wrong values end
 * in BindContext::fail(), while references wait in defer() until the whole scene is built.
 */
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/actions.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace cb {

struct Material;

// What a field binder may ask of the scene loader.
class BindContext {
 public:
  virtual ~BindContext() = default;
  // Resolve an entity path once the whole scene is built. `set` returns "" when it accepts the
  // entity, or what was expected otherwise. A path that names nothing is a content error.
  virtual void defer(const std::string& path, std::function<std::string(Entity*)> set) = 0;
  virtual Material* material(const std::string& name) = 0;  // unknown names are content errors
  // Must not return: bindValue() converts the value right after the check that calls this, so an
  // implementation has to throw or end the program.
  [[noreturn]] virtual void fail(const std::string& expected) = 0;
};

struct FieldInfo {
  std::string name;
  std::string kind;  // for messages: "an integer", "a reference to an entity", ...
  // The component must be of the type this entry was registered for, since the setter casts down
  // without a check.
  std::function<void(Component&, const nlohmann::json&, BindContext&)> set;
};

struct ActionInfo {
  std::string name;
  enum class Arg { None, Int, Float } arg = Arg::None;
  std::function<void(Component&, double)> call;
};

struct TypeInfo {
  std::string name;
  std::function<std::unique_ptr<Component>()> make;
  std::vector<FieldInfo> fields;
  std::vector<ActionInfo> actions;
  const FieldInfo* field(const std::string& n) const;
  const ActionInfo* action(const std::string& n) const;
};

namespace detail {
// These traits tell a Ref or a vector from a plain type, and `type` gives what it refers to or
// holds.
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using type = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
  using type = T;
};

// The order of the branches matters: bool is itself an integral type, and Ref<Entity> would
// otherwise match the general Ref branch. Vectors recurse, so std::vector<float> gives "an array
// of a number". The field() overloads call this for the member's type, so an unsupported one stops
// the build here; bindValue() has no such check of its own.
template <class T>
std::string kindOf() {
  if constexpr (std::is_same_v<T, bool>)
    return "true or false";
  else if constexpr (std::is_integral_v<T>)
    return "an integer";
  else if constexpr (std::is_floating_point_v<T>)
    return "a number";
  else if constexpr (std::is_same_v<T, std::string>)
    return "a string";
  else if constexpr (std::is_same_v<T, glm::vec2>)
    return "an array of 2 numbers";
  else if constexpr (std::is_same_v<T, glm::vec3>)
    return "an array of 3 numbers";
  else if constexpr (std::is_same_v<T, glm::vec4>)
    return "an array of 4 numbers";
  else if constexpr (std::is_same_v<T, Material*>)
    return "a material name";
  else if constexpr (std::is_same_v<T, Entity*> || std::is_same_v<T, Ref<Entity>>)
    return "a reference to an entity (a path string)";
  else if constexpr (IsRef<T>::value)
    return "a reference to an entity with a component (a path string)";
  else if constexpr (IsVector<T>::value)
    return "an array of " + kindOf<typename IsVector<T>::type>();
  else
    static_assert(sizeof(T) == 0, "unsupported field type");
}

// JSON numbers are doubles and 64-bit integers: one beyond a float's or the field's range would
// be converted with undefined behaviour (or wrap round), so it is refused like any wrong value.
inline bool isFloatNumber(const nlohmann::json& j) {
  if (!j.is_number()) return false;
  double v = j.get<double>();
  // 1e39 is a finite double but lies above a float's limit of about 3.4e38, so it is refused.
  // Fields of type double get the same limit.
  return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max();
}
template <class T>
bool isIntegerIn(const nlohmann::json& j) {
  // Refuses any number stored as floating point, so 2.0 does not pass for an integer.
  if (!j.is_number_integer()) return false;
  // Unsigned values are compared as uint64_t because the largest of them do not fit int64_t. For a
  // uint8_t field, 300 is above 255 and refused.
  if (j.is_number_unsigned()) return j.get<uint64_t>() <= uint64_t(std::numeric_limits<T>::max());
  int64_t v = j.get<int64_t>();
  // The v < 0 test comes before the cast because a negative number would wrap to a huge unsigned
  // one: -5 in an int field would then look too large. For unsigned fields the minimum is 0, so -1
  // already fails the first comparison.
  return v >= int64_t(std::numeric_limits<T>::min()) &&
         (v < 0 || uint64_t(v) <= uint64_t(std::numeric_limits<T>::max()));
}

// Reads `j` into `out`, or fails with what was expected.
template <class T>
void bindValue(T& out, const nlohmann::json& j, BindContext& ctx, const char* label) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) ctx.fail(kindOf<T>());
    out = j.get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    if (!isIntegerIn<T>(j)) ctx.fail(kindOf<T>());
    out = j.get<T>();
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!isFloatNumber(j)) ctx.fail(kindOf<T>());
    out = j.get<T>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) ctx.fail(kindOf<T>());
    out = j.get<std::string>();
  } else if constexpr (std::is_same_v<T, glm::vec2> || std::is_same_v<T, glm::vec3> ||
                       std::is_same_v<T, glm::vec4>) {
    constexpr int n = T::length();
    if (!j.is_array() || j.size() != size_t(n)) ctx.fail(kindOf<T>());
    for (int i = 0; i < n; ++i) {
      if (!isFloatNumber(j[i])) ctx.fail(kindOf<T>());
      out[i] = j[i].get<float>();
    }
  } else if constexpr (std::is_same_v<T, Material*>) {
    if (!j.is_string()) ctx.fail(kindOf<T>());
    out = ctx.material(j.get<std::string>());
  } else if constexpr (std::is_same_v<T, Entity*> || std::is_same_v<T, Ref<Entity>>) {
    if (!j.is_string()) ctx.fail(kindOf<T>());
    if constexpr (IsRef<T>::value) out.label = label;
    // The address is kept until the deferred call, so the component and any vector holding this
    // slot must not move or resize before then.
    T* slot = &out;
    ctx.defer(j.get<std::string>(), [slot](Entity* e) {
      *slot = e;
      return std::string();
    });
  } else if constexpr (IsRef<T>::value) {
    using C = typename IsRef<T>::type;
    if (!j.is_string()) ctx.fail(kindOf<T>());
    out.label = label;
    T* slot = &out;
    ctx.defer(j.get<std::string>(), [slot](Entity* e) {
      // Takes the entity's first component of the wanted type. A mismatch is returned as text, for
      // whoever runs the deferred call to report, because this runs after bindValue() has
      // returned.
      C* c = e->get<C>();
      if (!c) return std::string("an entity with the needed component");
      *slot = c;
      return std::string();
    });
  } else if constexpr (IsVector<T>::value) {
    if (!j.is_array()) ctx.fail(kindOf<T>());
    out.clear();
    // Sized in full before the first element is bound: reference elements hand their address to
    // defer(), and growing the vector step by step would move them. Clearing first drops the
    // defaults set by the component's constructor.
    out.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) bindValue(out[i], j[i], ctx, label);
  }
}
}  // namespace detail

template <class C>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& t) : t_(t) {}
  template <class T>
  TypeBuilder& field(const std::string& name, T C::*member) {
    // A Ref stores only the raw character pointer, so the setter shares ownership of the text to
    // keep it alive after this call returns.
    auto label = std::make_shared<std::string>(t_.name + "." + name);
    t_.fields.push_back(
        {name, detail::kindOf<T>(), [member, label](Component& c, const nlohmann::json& j, BindContext& ctx) {
           detail::bindValue(static_cast<C&>(c).*member, j, ctx, label->c_str());
         }});
    return *this;
  }
  // A field kept in one of the component's named parts (a member struct), bound by its own name.
  template <class P, class T>
  TypeBuilder& field(const std::string& name, P C::*part, T P::*member) {
    auto label = std::make_shared<std::string>(t_.name + "." + name);
    t_.fields.push_back({name, detail::kindOf<T>(),
                         [part, member, label](Component& c, const nlohmann::json& j, BindContext& ctx) {
                           detail::bindValue((static_cast<C&>(c).*part).*member, j, ctx, label->c_str());
                         }});
    return *this;
  }
  TypeBuilder& action(const std::string& name, void (C::*fn)()) {
    // Only actions without an argument are also listed in ActionNames, as a member pointer paired
    // with its name.
    ActionNames<C>::list().push_back({fn, intern(name)});
    t_.actions.push_back(
        {name, ActionInfo::Arg::None, [fn](Component& c, double) { (static_cast<C&>(c).*fn)(); }});
    return *this;
  }
  TypeBuilder& action(const std::string& name, void (C::*fn)(int)) {
    // The fraction is cut off, so 2.9 calls the action with 2; the value must lie within int's
    // range.
    t_.actions.push_back(
        {name, ActionInfo::Arg::Int, [fn](Component& c, double a) { (static_cast<C&>(c).*fn)(int(a)); }});
    return *this;
  }
  TypeBuilder& action(const std::string& name, void (C::*fn)(float)) {
    t_.actions.push_back(
        {name, ActionInfo::Arg::Float, [fn](Component& c, double a) { (static_cast<C&>(c).*fn)(float(a)); }});
    return *this;
  }

 private:
  static const char* intern(const std::string& s);
  TypeInfo& t_;
};

// Every component type the content may name, with its authored fields and actions.
class Registry {
 public:
  static Registry& global();

  template <class C>
  TypeBuilder<C> type(const std::string& name) {
    // Registering a name again reuses the same TypeInfo object, so pointers to it held by earlier
    // components and by builders stay valid while its contents are replaced.
    auto& t = types_[name];
    if (!t) t = std::make_unique<TypeInfo>();
    t->name = name;
    t->fields.clear();  // registering again replaces the type
    t->actions.clear();
    t->make = [p = t.get()]() {
      auto c = std::make_unique<C>();
      static_cast<Component&>(*c).type_ = p;
      // hooksOf() needs the concrete class, which is no longer known once the pointer becomes a
      // plain Component, so the hooks are set here. Entity::add() does the same for components
      // added from code.
      c->setHooks(hooksOf<C>());
      return std::unique_ptr<Component>(std::move(c));
    };
    return TypeBuilder<C>(*t);
  }
  const TypeInfo* find(const std::string& name) const;
  std::unique_ptr<Component> make(const std::string& name) const;
  std::vector<std::string> names() const;
  // The first registered type whose instances `c` belongs to, by name (used by the trace).
  static const char* nameOf(const Component& c);

 private:
  std::map<std::string, std::unique_ptr<TypeInfo>> types_;
};

template <class C>
const char* TypeBuilder<C>::intern(const std::string& s) {
  // Holds the names until the program exits, so the returned pointers can be stored freely. Each
  // string has its own allocation because short strings keep their characters inside the object,
  // and a growing vector of plain strings would move them. Equal names are stored again, not
  // shared.
  static std::vector<std::unique_ptr<std::string>> pool;
  pool.push_back(std::make_unique<std::string>(s));
  return pool.back()->c_str();
}

}  // namespace cb
