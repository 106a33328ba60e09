/*
 * Turns JSON documents of animation controllers into AnimController objects and keeps them by
 * name. AnimLibrary::load parses a file and hands it to add, where a Reader walks down from
 * controller to states, transitions and tweens, checking each value as it goes. The first fault
 * throws ContentError with the file and the path to the value, and the library is left as it was.
 * Controllers that are replaced or cleared are set aside instead of destroyed, so pointers given
 * out by find stay usable.
 */
#include <fstream>
#include <set>
#include <sstream>

#include "platform/anim/animator.h"
#include "platform/core/errors.h"

namespace cb {

namespace {

using json = nlohmann::json;

// Reads one controllers document and reports the first fault as "FILE: PATH: expected WHAT".
class Reader {
 public:
  explicit Reader(std::string file) : file_(std::move(file)) {}

  // Being noreturn, it lets the checks below carry on without an else: code after a failed check
  // is not reached. An empty path means the document itself and is shown as "/".
  [[noreturn]] void fail(const std::string& path, const std::string& expected,
                         const json* got = nullptr) const {
    std::string msg = file_ + ": " + (path.empty() ? "/" : path) + ": expected " + expected;
    if (got) {
      std::string g = got->dump();
      // Keeps the message to one readable line: a value over 60 characters is cut to 57 plus three
      // dots, which makes 60 again.
      if (g.size() > 60) g = g.substr(0, 57) + "...";
      msg += ", got " + g;
    }
    throw ContentError(msg);
  }

  // Adds one step to a JSON Pointer, escaping the two characters that have a meaning there. A
  // state named "a/b" under "/states" becomes "/states/a~1b", so its slash is not taken for
  // another level.
  static std::string key(const std::string& path, const std::string& k) {
    std::string esc;
    for (char c : k) {
      if (c == '~')
        esc += "~0";
      else if (c == '/')
        esc += "~1";
      else
        esc += c;
    }
    return path + "/" + esc;
  }

  // Turns a misspelt field into an error at that field's own path, where it would otherwise be
  // ignored and leave a default in place. Callers check object() first, because it.key() throws
  // the JSON library's own error on an array.
  void onlyKeys(const json& j, const std::string& path, std::initializer_list<const char*> allowed) const {
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool ok = false;
      for (const char* a : allowed) ok = ok || it.key() == a;
      if (!ok) {
        std::string list;
        for (const char* a : allowed) list += std::string(list.empty() ? "" : ", ") + a;
        fail(key(path, it.key()), "one of the fields " + list + " (unknown field)");
      }
    }
  }

  const json& object(const json& j, const std::string& path) const {
    if (!j.is_object()) fail(path, "an object", &j);
    return j;
  }
  float number(const json& j, const std::string& path) const {
    if (!j.is_number()) fail(path, "a number", &j);
    return j.get<float>();
  }
  // Zero passes. Fields that may run negative, such as speed and climb, go through number()
  // instead.
  float nonNegative(const json& j, const std::string& path) const {
    float v = number(j, path);
    if (v < 0) fail(path, "a number of at least 0", &j);
    return v;
  }
  bool boolean(const json& j, const std::string& path) const {
    if (!j.is_boolean()) fail(path, "true or false", &j);
    return j.get<bool>();
  }
  std::string string(const json& j, const std::string& path) const {
    if (!j.is_string()) fail(path, "a string", &j);
    return j.get<std::string>();
  }
  // The length must be exactly 3, and a bad element is reported with the path and value of the
  // whole array.
  glm::vec3 vec3(const json& j, const std::string& path) const {
    if (!j.is_array() || j.size() != 3) fail(path, "an array of 3 numbers", &j);
    glm::vec3 v;
    for (int i = 0; i < 3; ++i) {
      if (!j[size_t(i)].is_number()) fail(path, "an array of 3 numbers", &j);
      v[i] = j[size_t(i)].get<float>();
    }
    return v;
  }

  // The order matters: transitions look up parameters and states by name, so both lists must be
  // filled before any transition is read. Swapping the steps would reject valid names as unknown.
  std::unique_ptr<AnimController> controller(const std::string& name, const json& j,
                                             const std::string& path) {
    object(j, path);
    onlyKeys(j, path, {"parameters", "default", "states", "any", "flat"});
    auto c = std::make_unique<AnimController>();
    c->name = name;

    if (j.contains("parameters")) {
      const json& p = j["parameters"];
      std::string pp = key(path, "parameters");
      // The array form gives names only, and each starts false; the object form gives each its
      // starting value.
      if (p.is_array()) {
        for (size_t i = 0; i < p.size(); ++i)
          c->parameters.push_back({string(p[i], pp + "/" + std::to_string(i)), false});
      } else if (p.is_object()) {
        for (auto it = p.begin(); it != p.end(); ++it)
          c->parameters.push_back({it.key(), boolean(it.value(), key(pp, it.key()))});
      } else {
        fail(pp, "an object of parameter names and default values, or an array of names", &p);
      }
      // Only the array form can trip this, since a parsed object holds each key once.
      std::set<std::string> seen;
      for (auto& [n, v] : c->parameters)
        if (!seen.insert(n).second) fail(pp, "each parameter once (\"" + n + "\" twice)");
    }
    if (j.contains("flat")) c->flat = boolean(j["flat"], key(path, "flat"));

    // The contains test has to come first: on a const json, operator[] with an absent key is
    // undefined, not an empty value.
    if (!j.contains("states")) fail(key(path, "states"), "an object of states (missing)");
    const json& st = object(j["states"], key(path, "states"));
    if (st.empty()) fail(key(path, "states"), "at least one state");
    // The JSON object iterates in key order, not file order, so a state's index says nothing about
    // its place in the file. The starting state comes from "default" alone.
    for (auto it = st.begin(); it != st.end(); ++it) {
      AnimState s;
      s.name = it.key();
      c->states.push_back(std::move(s));
    }
    // States first (names), then their bodies, so transitions can name any state.
    size_t i = 0;
    // Walks st in the same order as the loop above, so i pairs each body with its named entry. No
    // state is added here, which keeps the reference c->states[i] valid during the call.
    for (auto it = st.begin(); it != st.end(); ++it, ++i)
      state(*c, c->states[i], it.value(), key(key(path, "states"), it.key()));

    if (!j.contains("default")) fail(key(path, "default"), "the name of the starting state (missing)");
    c->defaultState = string(j["default"], key(path, "default"));
    if (c->stateIndex(c->defaultState) < 0)
      fail(key(path, "default"), "the name of one of the controller's states", &j["default"]);

    if (j.contains("any")) {
      const json& a = j["any"];
      std::string ap = key(path, "any");
      if (!a.is_array()) fail(ap, "an array of transitions", &a);
      for (size_t k = 0; k < a.size(); ++k) {
        // The null state marks a transition that belongs to no single state, which makes
        // transition() refuse "exit".
        AnimTransition t = transition(*c, nullptr, a[k], ap + "/" + std::to_string(k));
        c->any.push_back(std::move(t));
      }
    }
    return c;
  }

  // Fills an entry that already has its name; fields left out of the JSON keep AnimState's
  // defaults.
  void state(const AnimController& c, AnimState& s, const json& j, const std::string& path) {
    object(j, path);
    onlyKeys(j, path, {"pose", "speed", "climb", "clip", "loop", "cycle", "blend", "tweens", "transitions"});
    if (j.contains("pose")) {
      bool ok = false;
      std::string n = string(j["pose"], key(path, "pose"));
      s.pose = poseKindFromName(n, &ok);
      if (!ok)
        fail(key(path, "pose"),
             "a pose: none, sit, stand, idle, walk, run, stairs_up, stairs_down, call or wave", &j["pose"]);
    }
    if (j.contains("speed")) s.speed = number(j["speed"], key(path, "speed"));
    if (j.contains("climb")) s.climb = number(j["climb"], key(path, "climb"));
    if (j.contains("clip")) s.clip = nonNegative(j["clip"], key(path, "clip"));
    if (j.contains("loop")) s.loop = boolean(j["loop"], key(path, "loop"));
    if (j.contains("cycle")) {
      s.cycle = number(j["cycle"], key(path, "cycle"));
      // Stricter than clip and blend: a cycle of 0 is refused.
      if (s.cycle <= 0) fail(key(path, "cycle"), "a number above 0", &j["cycle"]);
    }
    if (j.contains("blend")) s.blend = nonNegative(j["blend"], key(path, "blend"));
    if (j.contains("tweens")) {
      const json& tw = j["tweens"];
      std::string tp = key(path, "tweens");
      if (!tw.is_array()) fail(tp, "an array of tweens", &tw);
      for (size_t k = 0; k < tw.size(); ++k) s.tweens.push_back(tween(tw[k], tp + "/" + std::to_string(k)));
    }
    // Must stay after "clip" is read, because an exit transition checks the clip length of s.
    if (j.contains("transitions")) {
      const json& tr = j["transitions"];
      std::string tp = key(path, "transitions");
      if (!tr.is_array()) fail(tp, "an array of transitions", &tr);
      for (size_t k = 0; k < tr.size(); ++k)
        s.transitions.push_back(transition(c, &s, tr[k], tp + "/" + std::to_string(k)));
    }
  }

  AnimTransition transition(const AnimController& c, const AnimState* from, const json& j,
                            const std::string& path) {
    object(j, path);
    onlyKeys(j, path, {"to", "when", "after", "exit", "blend"});
    AnimTransition t;
    if (!j.contains("to")) fail(key(path, "to"), "the name of the target state (missing)");
    t.to = string(j["to"], key(path, "to"));
    if (c.stateIndex(t.to) < 0) fail(key(path, "to"), "the name of one of the controller's states", &j["to"]);
    if (j.contains("when")) {
      const json& w = object(j["when"], key(path, "when"));
      for (auto it = w.begin(); it != w.end(); ++it) {
        std::string wp = key(key(path, "when"), it.key());
        if (c.parameterIndex(it.key()) < 0)
          fail(wp, "a parameter of the controller (\"" + it.key() + "\" is not one)");
        t.when.push_back({it.key(), boolean(it.value(), wp)});
      }
    }
    if (j.contains("after")) t.after = nonNegative(j["after"], key(path, "after"));
    if (j.contains("exit")) {
      t.exit = boolean(j["exit"], key(path, "exit"));
      if (t.exit && !from)
        fail(key(path, "exit"), "no exit on an \"any\" transition (it has no clip to wait for)", &j["exit"]);
      // An exit waits for the clip to end, so a state with a clip length of 0 cannot have one.
      if (t.exit && from && from->clip <= 0)
        fail(key(path, "exit"), "a clip length on the state (\"clip\") for an exit transition", &j["exit"]);
    }
    // Refuses a transition that has nothing to wait for. An empty "when" or an "after" of 0 does
    // not count, so "to" with "after": 0 alone fails, while 0 beside a filled "when" passes.
    if (!t.exit && t.when.empty() && t.after <= 0)
      fail(path, "a transition with a condition (\"when\", \"after\" or \"exit\")");
    if (j.contains("blend")) t.blend = nonNegative(j["blend"], key(path, "blend"));
    return t;
  }

  AnimTween tween(const json& j, const std::string& path) {
    object(j, path);
    onlyKeys(j, path, {"child", "position", "rotation", "scale", "from", "duration", "ease"});
    AnimTween t;
    if (j.contains("child")) t.child = string(j["child"], key(path, "child"));
    // The comma keeps the flag inside the one-statement if; with a semicolon it would be set for
    // every tween. The flags tell a channel that was given from one left out, so [0, 0, 0] is a
    // valid target.
    if (j.contains("position")) t.position = vec3(j["position"], key(path, "position")), t.hasPosition = true;
    if (j.contains("rotation")) t.rotation = vec3(j["rotation"], key(path, "rotation")), t.hasRotation = true;
    if (j.contains("scale")) t.scale = vec3(j["scale"], key(path, "scale")), t.hasScale = true;
    // A "from" block alone is not enough, since it gives a start but no target.
    if (!t.hasPosition && !t.hasRotation && !t.hasScale)
      fail(path, "a tween with \"position\", \"rotation\" or \"scale\"");
    if (j.contains("from")) {
      const json& f = object(j["from"], key(path, "from"));
      std::string fp = key(path, "from");
      onlyKeys(f, fp, {"position", "rotation", "scale"});
      if (f.contains("position"))
        t.fromPosition = vec3(f["position"], key(fp, "position")), t.hasFromPosition = true;
      if (f.contains("rotation"))
        t.fromRotation = vec3(f["rotation"], key(fp, "rotation")), t.hasFromRotation = true;
      if (f.contains("scale")) t.fromScale = vec3(f["scale"], key(fp, "scale")), t.hasFromScale = true;
    }
    if (j.contains("duration")) t.duration = nonNegative(j["duration"], key(path, "duration"));
    if (j.contains("ease")) {
      std::string e = string(j["ease"], key(path, "ease"));
      if (e == "linear")
        t.ease = AnimTween::Ease::Linear;
      else if (e == "smooth")
        t.ease = AnimTween::Ease::Smooth;
      else if (e == "out")
        t.ease = AnimTween::Ease::Out;
      else if (e == "in")
        t.ease = AnimTween::Ease::In;
      else
        fail(key(path, "ease"), "one of linear, smooth, in, out", &j["ease"]);
    }
    return t;
  }

 private:
  std::string file_;
};

}  // namespace

const AnimState* AnimController::state(std::string_view n) const {
  int i = stateIndex(n);
  return i < 0 ? nullptr : &states[size_t(i)];
}

// Exact, case-sensitive match; -1 when absent. It works as soon as the names are in, which
// controller() relies on before the state bodies are read.
int AnimController::stateIndex(std::string_view n) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == n) return int(i);
  return -1;
}

int AnimController::parameterIndex(std::string_view n) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].first == n) return int(i);
  return -1;
}

// Built on the first call, so it can be used from other static initialisers whatever their order.
AnimLibrary& AnimLibrary::global() {
  static AnimLibrary lib;
  return lib;
}

void AnimLibrary::load(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw ContentError(path + ": cannot be read (the animation controllers file)");
  json doc;
  // Rethrown as ContentError, so a syntax fault and a wrong field reach the caller as the same
  // type.
  try {
    doc = json::parse(in);
  } catch (const json::parse_error& e) {
    throw ContentError(path + ": not valid JSON (" + e.what() + ")");
  }
  add(doc, path);
}

void AnimLibrary::add(const json& doc, const std::string& file) {
  Reader r(file);
  r.object(doc, "");
  // "comment" is accepted but not read.
  r.onlyKeys(doc, "", {"controllers", "comment"});
  if (!doc.contains("controllers")) r.fail("/controllers", "an object of controllers (missing)");
  const json& cs = r.object(doc["controllers"], "/controllers");
  // Parse everything before adding anything, so a broken file changes nothing.
  std::vector<std::unique_ptr<AnimController>> parsed;
  for (auto it = cs.begin(); it != cs.end(); ++it)
    parsed.push_back(r.controller(it.key(), it.value(), Reader::key("/controllers", it.key())));
  for (auto& c : parsed) {
    // operator[] makes an empty slot for a new name, so a filled slot means an older controller is
    // being replaced. It moves to retired_ first, because overwriting the slot would destroy it
    // under anyone still holding its pointer.
    auto& slot = controllers_[c->name];
    if (slot) retired_.push_back(std::move(slot));
    slot = std::move(c);
  }
}

void AnimLibrary::clear() {
  // Moving a unique_ptr leaves the controller at the same address, so pointers from find outlast
  // the clear.
  for (auto& [n, c] : controllers_) retired_.push_back(std::move(c));
  controllers_.clear();
}

// Returns null for an unknown name. After a reload, an earlier pointer still shows the old
// controller; call again to get the new one.
const AnimController* AnimLibrary::find(std::string_view name) const {
  auto it = controllers_.find(name);
  return it == controllers_.end() ? nullptr : it->second.get();
}

std::vector<std::string> AnimLibrary::names() const {
  std::vector<std::string> out;
  for (auto& [n, c] : controllers_) out.push_back(n);
  return out;
}

}  // namespace cb
