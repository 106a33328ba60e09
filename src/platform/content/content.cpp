/*
 * Turns JSON files of scenes, prefabs and materials into live scenes, and stops at the first
 * mistake with a ContentError that names the file and the place in it. ContentLibrary reads the
 * files and keeps shared materials and prefab trees between loads; a SceneBuilder serves a single
 * build. The builder expands each top-level entity into a plain tree, creates its entities and
 * components, and looks up references between entities only after the last one exists. Expansion
 * tags nodes with their origin, so a message can point at the file somebody wrote although the
 * tree was merged from several.
 */
#include "platform/content/content.h"

#include <algorithm>
#include <cstdio>

#include <fstream>

#include "platform/core/errors.h"

namespace cb {

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {
// A whole file in one string of its own size (a stringstream holds up to twice the
// file while it grows, and its str() is one more copy); "" when nothing can be read.
std::string readText(std::ifstream& in) {
  std::string text;
  if (!in) return text;
  in.seekg(0, std::ios::end);
  auto end = in.tellg();
  in.seekg(0, std::ios::beg);
  if (end > 0) {
    text.resize(size_t(end));
    in.read(text.data(), std::streamsize(text.size()));
    // Fewer bytes than measured may arrive, so the string is cut to what was read and no zero
    // padding reaches the parser.
    text.resize(size_t(std::max<std::streamsize>(in.gcount(), 0)));
  }
  return text;
}

// A value for a message, at most 60 bytes: a longer dump keeps 57 and gets three dots. Invalid
// UTF-8 is replaced, since the dump would otherwise throw and hide the real error.
std::string brief(const json& j) {
  std::string s = j.dump(-1, ' ', false, json::error_handler_t::replace);
  if (s.size() > 60) s = s.substr(0, 57) + "...";
  return s;
}

std::string jsonKind(const json& j) {
  switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    // Signed, unsigned and floating-point numbers are separate types in the library but one kind
    // to somebody editing the file.
    default: return "a number";
  }
}

// Each character is handled once, so an escape is not escaped again: "a/b~c" gives "a~1b~0c".
std::string escapeKey(const std::string& k) {  // JSON pointer escaping
  std::string out;
  for (char c : k) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

// The parser quotes what it last read, which in a damaged file can be any bytes: shown as \xNN
// so that the message stays one readable line of text.
std::string printable(const std::string& s) {
  std::string out;
  // Taken as unsigned, a byte such as 0xE9 stays 233 and prints as two hex digits; a negative char
  // would be widened and print as eight.
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7f) {
      out += char(c);
    } else {
      // Room for the backslash, the x, two digits and the closing zero.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

// Where a node of an expanded tree came from, for messages.
struct Origin {
  std::string file;
  std::string path;
};

// The key under which expand stores a node's file and path. It lives among the node's real
// properties, so code that walks those must let it pass.
constexpr const char* kOrigin = "$origin";

// The file name "?" marks a node without a tag; addComponent tests for it and uses the entity's
// origin instead.
Origin originOf(const json& node) {
  if (node.is_object() && node.contains(kOrigin)) return {node[kOrigin]["file"], node[kOrigin]["path"]};
  return {"?", ""};
}

[[noreturn]] void failAt(const std::string& file, const std::string& path, const std::string& what) {
  throw ContentError(file + ": " + (path.empty() ? "/" : path) + ": " + what);
}

}  // namespace

// `fail` must not return: the code after a failed check goes on as if the check had held. It gets
// a path relative to the material, "" for the material itself, and the caller puts its own base in
// front. Properties absent from `j` leave `m` as it was.
void readMaterial(Material& m, const json& j,
                  const std::function<void(const std::string&, const std::string&)>& fail) {
  if (!j.is_object()) fail("", "an object describing a material");
  auto color = [&](const char* key, glm::vec4& out) {
    if (!j.contains(key)) return;
    const json& c = j[key];
    if (!c.is_array() || (c.size() != 3 && c.size() != 4))
      fail(std::string("/") + key, "an array of 3 or 4 numbers");
    for (size_t i = 0; i < c.size(); ++i) {
      if (!detail::isFloatNumber(c[i])) fail(std::string("/") + key, "an array of 3 or 4 numbers");
      out[int(i)] = c[i].get<float>();
    }
    // Three numbers mean an opaque colour, whatever alpha the material had before.
    if (c.size() == 3) out.a = 1.f;
  };
  // Walks the keys present rather than asking for known ones, so that a misspelt property is
  // reported and not ignored.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (k == "color")
      color("color", m.color);
    else if (k == "color2")
      color("color2", m.color2);
    else if (k == "texture") {
      if (!it->is_string()) fail("/texture", "a string");
      m.texture = it->get<std::string>();
    } else if (k == "emissive" || k == "tiling") {
      if (!detail::isFloatNumber(*it)) fail("/" + k, "a number");
      (k == "emissive" ? m.emissive : m.tiling) = it->get<float>();
    } else {
      fail("/" + escapeKey(k), "one of color, color2, texture, emissive, tiling (unknown property)");
    }
  }
}

json ContentLibrary::parseJson(const std::string& text, const std::string& label) {
  try {
    // The arguments after the text are: no callback, throw on errors, and accept comments in the
    // JSON.
    return json::parse(text, nullptr, true, true);
  } catch (const json::parse_error& e) {
    // The parser gives a byte offset, which is turned into a line and column by walking the text.
    // The bound on the text's size matters when the input ends too early, as the offset can then
    // lie past the last character.
    size_t line = 1, col = 1;
    for (size_t i = 0; i < e.byte && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    std::string msg = printable(e.what());
    // Drops the library's own prefix, with its error number and position, since the label already
    // carries a position. Without that phrase the message stays whole.
    if (auto p = msg.find("syntax error"); p != std::string::npos) msg = msg.substr(p);
    throw ContentError(label + ":" + std::to_string(line) + ":" + std::to_string(col) +
                       ": expected valid JSON (" + msg + ")");
  } catch (const json::exception& e) {
    // A number too big for a double ("1e999") is not a syntax error but is broken all the same.
    throw ContentError(label + ": expected valid JSON (" + printable(e.what()) + ")");
  }
}

// `label` is only what messages call the file. Binary mode keeps the measured size and the
// parser's offsets in step with the bytes on disk.
json ContentLibrary::readJson(const fs::path& file, const std::string& label) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ContentError(label + ": cannot be read");
  return parseJson(readText(in), label);
}

ContentLibrary::ContentLibrary(fs::path dir, const Registry& registry)
    : dir_(std::move(dir)), registry_(registry) {}
ContentLibrary::~ContentLibrary() = default;

// Keeps the order of the file. Only the type of each entry is checked here; whether a scene of
// that name exists shows when it is loaded.
std::vector<std::string> ContentLibrary::buildList() const {
  std::string label = (dir_ / "build.json").string();
  json j = readJson(dir_ / "build.json", label);
  if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array())
    failAt(label, "/scenes", "expected an array of scene names");
  std::vector<std::string> out;
  for (size_t i = 0; i < j["scenes"].size(); ++i) {
    if (!j["scenes"][i].is_string()) failAt(label, "/scenes/" + std::to_string(i), "expected a scene name");
    out.push_back(j["scenes"][i]);
  }
  return out;
}

void ContentLibrary::loadSharedMaterials() {
  if (materialsLoaded_) return;
  // Set before the file is looked for, so that a missing materials.json is settled too and later
  // loads don't ask again.
  materialsLoaded_ = true;
  fs::path file = dir_ / "materials.json";
  if (!fs::exists(file)) return;
  std::string label = file.string();
  json j = readJson(file, label);
  if (!j.is_object()) failAt(label, "", "expected an object mapping material names to materials");
  for (auto it = j.begin(); it != j.end(); ++it) {
    auto m = std::make_shared<Material>();
    m->name = it.key();
    std::string base = "/" + escapeKey(it.key());
    // Joins the two halves of the path: "/glass" for the material and "/color" from the reader
    // give "/glass/color".
    readMaterial(*m, *it, [&](const std::string& where, const std::string& what) {
      failAt(label, base + where, "expected " + what);
    });
    materials_[it.key()] = std::move(m);
  }
}

// Null for an unknown name; the caller words the error. Finds nothing until loadSharedMaterials
// has run.
std::shared_ptr<Material> ContentLibrary::material(const std::string& name) const {
  auto it = materials_.find(name);
  return it == materials_.end() ? nullptr : it->second;
}

// Returns the unexpanded tree, read once per name. `from` is used only in messages. expand still
// holds the reference while nested prefabs are added to the cache, so the cache must leave its
// elements in place when it grows, as a std::map does.
const json& ContentLibrary::prefab(const std::string& name, const std::string& from) {
  auto it = prefabs_.find(name);
  if (it != prefabs_.end()) return it->second;
  // The name becomes part of a file path, so separators and ".." are refused to keep the lookup
  // inside the prefabs folder.
  if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos ||
      name.find('\\') != std::string::npos)
    throw ContentError(from + ": expected a prefab name without path separators, got \"" + name + "\"");
  fs::path file = dir_ / "prefabs" / (name + ".json");
  if (!fs::exists(file))
    throw ContentError(from + ": expected the name of a prefab in " + (dir_ / "prefabs").string() +
                       ", but \"" + name + "\" does not exist");
  json j = readJson(file, file.string());
  return prefabs_[name] = std::move(j);
}

// Builds one scene: expands prefabs into plain entity trees, creates entities and components,
// then resolves references once everything exists.
class SceneBuilder : public BindContext {
 public:
  SceneBuilder(ContentLibrary& lib, Scene& scene, std::string file)
      : lib_(lib), scene_(scene), file_(std::move(file)) {}

  // Materials come before entities because component fields ask for them by name while they are
  // being set. Each expanded tree lives for one turn of the loop, so nothing may keep a pointer
  // into it.
  void build(const json& root) {
    if (!root.is_object()) failAt(file_, "", "expected an object with \"entities\"");
    for (auto it = root.begin(); it != root.end(); ++it) {
      const std::string& k = it.key();
      if (k != "name" && k != "entities" && k != "materials" && k != "settings")
        failAt(file_, "/" + escapeKey(k),
               "expected one of name, entities, materials, settings (unknown property)");
    }
    if (root.contains("settings")) {
      if (!root["settings"].is_object())
        failAt(file_, "/settings", "expected an object, got " + jsonKind(root["settings"]));
      scene_.settings = root["settings"];
    }
    if (root.contains("materials")) {
      const json& mats = root["materials"];
      if (!mats.is_object()) failAt(file_, "/materials", "expected an object mapping names to materials");
      for (auto it = mats.begin(); it != mats.end(); ++it) {
        auto m = std::make_shared<Material>();
        m->name = it.key();
        std::string base = "/materials/" + escapeKey(it.key());
        readMaterial(*m, *it, [&](const std::string& where, const std::string& what) {
          failAt(file_, base + where, "expected " + what);
        });
        // `own_` only points; the scene's resources hold the ownership. As material() looks here
        // first, a scene's material hides a shared one of the same name.
        own_[it.key()] = m.get();
        scene_.resources.push_back(m);
      }
    }
    if (!root.contains("entities") || !root["entities"].is_array())
      failAt(file_, "/entities", "expected an array of entities");
    const json& list = root["entities"];
    for (size_t i = 0; i < list.size(); ++i) {
      json e = expand(list[i], file_, "/entities/" + std::to_string(i), 0);
      create(e, nullptr);
    }
    // Runs last so that a reference may point forwards, to an entity further down the file.
    for (auto& d : deferred_) resolve(d);
  }

  // --- BindContext
  void defer(const std::string& path, std::function<std::string(Entity*)> set) override {
    // Copies the current entity and field location, since those members will describe the last
    // field read by the time the reference is resolved.
    deferred_.push_back({path, std::move(set), current_, fieldPath_, fieldFile_});
  }
  Material* material(const std::string& name) override {
    if (auto it = own_.find(name); it != own_.end()) return it->second;
    if (auto m = lib_.material(name)) {
      // Noting a shared material here means the scene takes its share of ownership once, however
      // many fields name it.
      own_[name] = m.get();
      scene_.resources.push_back(m);
      return m.get();
    }
    SceneBuilder::fail("the name of a material defined in the scene or in materials.json, but \"" + name +
                       "\" is not one");
  }
  // Reports against the field being read, so it depends on addComponent having set the location
  // first. The value is quoted only while `value_` is set.
  [[noreturn]] void fail(const std::string& expected) override {
    std::string got = value_ ? ", got " + brief(*value_) : "";
    failAt(fieldFile_, fieldPath_, "expected " + expected + got);
  }

 private:
  std::vector<std::string> chain_;  // prefabs being expanded, outermost first

  // `path` is the reference to follow, starting from `holder` when relative; `where` and `file`
  // say which field asked for it.
  struct Deferred {
    std::string path;
    std::function<std::string(Entity*)> set;
    Entity* holder;
    std::string where;
    std::string file;
  };

  // Turns a node (possibly a prefab instance) into a plain entity tree, each node tagged with
  // its origin for messages.
  json expand(const json& node, const std::string& file, const std::string& path, int depth) {
    // Depth counts prefabs within prefabs; children pass it on unchanged, so a deep entity tree is
    // no problem. Repeats are caught by the chain below, which leaves this limit to 33 different
    // prefabs nested in one another.
    if (depth > 32)
      failAt(file, path, "expected prefabs that do not contain themselves (nesting is over 32 deep)");
    if (!node.is_object()) failAt(file, path, "expected an entity object, got " + jsonKind(node));
    json out;
    if (node.contains("prefab")) {
      if (!node["prefab"].is_string())
        failAt(file, path + "/prefab", "expected a prefab name, got " + brief(node["prefab"]));
      std::string name = node["prefab"];
      std::string pfile = (lib_.dir() / "prefabs" / (name + ".json")).string();
      // A prefab inside itself would expand without end, and twice inside itself it doubles at
      // every level: stop at the first repeat, naming the chain.
      if (std::find(chain_.begin(), chain_.end(), name) != chain_.end()) {
        std::string loop;
        for (auto& n : chain_) loop += n + " -> ";
        failAt(file, path + "/prefab", "expected prefabs that do not contain themselves, got " + loop + name);
      }
      chain_.push_back(name);
      out = expand(lib_.prefab(name, file + ": " + path + "/prefab"), pfile, "", depth + 1);
      // Popped before the instance's own children are expanded, so an instance of a prefab may
      // have another instance of it as a child: that is not a prefab containing itself.
      chain_.pop_back();
      // The instance is layered over the prefab's root: first its plain properties, each replacing
      // the prefab's value whole, then "set", then its children. Components are added to the
      // prefab's, not put in their place.
      for (auto it = node.begin(); it != node.end(); ++it) {
        const std::string& k = it.key();
        if (k == "prefab" || k == "set" || k == "children") continue;
        if (k == "components") {  // extra components on the instance root
          if (!it->is_array()) failAt(file, path + "/components", "expected an array of components");
          for (size_t i = 0; i < it->size(); ++i) {
            json c = (*it)[i];
            if (c.is_object())
              c[kOrigin] = {{"file", file}, {"path", path + "/components/" + std::to_string(i)}};
            out["components"].push_back(c);
          }
          continue;
        }
        out[k] = *it;
      }
      // From here the root's errors point at the instance, while the nodes below it still name the
      // prefab's file.
      out[kOrigin] = {{"file", file}, {"path", path}};
      // Applied once the prefab is fully expanded, so a path can reach into nested prefabs, and
      // before the instance's own children are added, so it cannot reach those.
      if (node.contains("set")) {
        const json& set = node["set"];
        if (!set.is_object()) failAt(file, path + "/set", "expected an object mapping paths to overrides");
        for (auto it = set.begin(); it != set.end(); ++it)
          applyOverride(out, it.key(), *it, file, path + "/set/" + escapeKey(it.key()));
      }
      if (node.contains("children")) {
        const json& ch = node["children"];
        if (!ch.is_array()) failAt(file, path + "/children", "expected an array of entities");
        for (size_t i = 0; i < ch.size(); ++i)
          out["children"].push_back(expand(ch[i], file, path + "/children/" + std::to_string(i), depth));
      }
      return out;
    }
    out = node;
    out[kOrigin] = {{"file", file}, {"path", path}};
    // Anything of the wrong type is left untagged and passed on; create and addComponent report
    // it.
    if (out.contains("components") && out["components"].is_array())
      for (size_t i = 0; i < out["components"].size(); ++i)
        if (out["components"][i].is_object())
          out["components"][i][kOrigin] = {{"file", file},
                                           {"path", path + "/components/" + std::to_string(i)}};
    if (node.contains("children")) {
      const json& ch = node["children"];
      if (!ch.is_array()) failAt(file, path + "/children", "expected an array of entities");
      // The copy of the node brought the raw children along; they make way for the expanded ones.
      out["children"] = json::array();
      for (size_t i = 0; i < ch.size(); ++i)
        out["children"].push_back(expand(ch[i], file, path + "/children/" + std::to_string(i), depth));
    }
    return out;
  }

  // Follows `target` by entity names from the instance root, then merges `over` into the node it
  // ends at. "body/door" goes to the child "body" and then to its child "door".
  void applyOverride(json& root, const std::string& target, const json& over, const std::string& file,
                     const std::string& path) {
    json* node = &root;
    std::string rest = target;
    while (!rest.empty()) {
      size_t slash = rest.find('/');
      std::string part = rest.substr(0, slash);
      rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
      // Empty parts and "." stay on the same node, so "" and "." both address the root and "a//b"
      // equals "a/b".
      if (part.empty() || part == ".") continue;
      json* next = nullptr;
      // Where siblings share a name, the first one is taken.
      if (node->contains("children"))
        for (auto& c : (*node)["children"])
          if (c.is_object() && c.contains("name") && c["name"] == part) {
            next = &c;
            break;
          }
      if (!next)
        failAt(file, path,
               "expected a path to an entity inside the prefab, but \"" + part + "\" is not there");
      node = next;
    }
    if (!over.is_object()) failAt(file, path, "expected an object of overrides, got " + jsonKind(over));
    for (auto it = over.begin(); it != over.end(); ++it) {
      const std::string& k = it.key();
      // Here components are an object keyed by type, not the array used in an entity. An override
      // changes a component that is there, the first of that type, and cannot add one.
      if (k == "components") {
        if (!it->is_object())
          failAt(file, path + "/components", "expected an object mapping component types to fields");
        for (auto ct = it->begin(); ct != it->end(); ++ct) {
          json* comp = nullptr;
          if (node->contains("components"))
            for (auto& c : (*node)["components"])
              if (c.is_object() && c.contains("type") && c["type"] == ct.key()) {
                comp = &c;
                break;
              }
          std::string cpath = path + "/components/" + escapeKey(ct.key());
          if (!comp)
            failAt(file, cpath,
                   "expected the type of a component on that entity, but it has no \"" + ct.key() + "\"");
          if (!ct->is_object()) failAt(file, cpath, "expected an object of fields");
          // Fields not mentioned keep the prefab's values. The origin then moves to the override,
          // so a later error in any field of this component is reported there.
          for (auto f = ct->begin(); f != ct->end(); ++f) (*comp)[f.key()] = *f;
          (*comp)[kOrigin] = {{"file", file}, {"path", cpath}};
        }
      } else if (k == "children") {
        failAt(file, path + "/children",
               "expected overrides of properties; add children on the instance itself");
      } else {
        (*node)[k] = *it;
      }
    }
  }

  // Checks the node in full before making its entity, then makes the components and lastly the
  // children. A null parent puts the entity at the top of the scene.
  void create(const json& node, Entity* parent) {
    Origin o = originOf(node);
    // An absent key passes, as these properties are optional; the defaults are filled in below.
    auto need = [&](const char* key, auto check, const char* what) {
      if (node.contains(key) && !check(node[key]))
        failAt(o.file, o.path + "/" + key, std::string("expected ") + what + ", got " + brief(node[key]));
    };
    for (auto it = node.begin(); it != node.end(); ++it) {
      // "prefab" and "set" are not listed because expand has used them up on an instance. A "set"
      // on a node without a "prefab" is therefore refused here.
      static const char* known[] = {"name",     "tag",   "layer",      "active",   "keep", "position",
                                    "rotation", "scale", "components", "children", kOrigin};
      if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return it.key() == k; }) ==
          std::end(known))
        failAt(o.file, o.path + "/" + escapeKey(it.key()),
               "expected one of name, tag, layer, active, keep, position, rotation, scale, components, "
               "children, prefab, set (unknown property)");
    }
    if (!node.contains("name") || !node["name"].is_string() || node["name"].get<std::string>().empty())
      failAt(o.file, o.path + "/name", "expected a non-empty entity name");
    std::string name = node["name"];
    // The slash separates names in override and reference paths, so an entity with one in its name
    // could not be reached.
    if (name.find('/') != std::string::npos)
      failAt(o.file, o.path + "/name", "expected a name without \"/\", got \"" + name + "\"");
    auto vec3 = [](const json& j) {
      return j.is_array() && j.size() == 3 && detail::isFloatNumber(j[0]) && detail::isFloatNumber(j[1]) &&
             detail::isFloatNumber(j[2]);
    };
    need(
        "tag", [](const json& j) { return j.is_string(); }, "a string");
    need(
        "layer",
        [](const json& j) { return detail::isIntegerIn<int>(j) && j.get<int>() >= 0 && j.get<int>() <= 31; },
        "an integer from 0 to 31");
    need(
        "active", [](const json& j) { return j.is_boolean(); }, "true or false");
    need(
        "keep", [](const json& j) { return j.is_boolean(); }, "true or false");
    need("position", vec3, "an array of 3 numbers");
    need("rotation", vec3, "an array of 3 numbers");
    need("scale", vec3, "an array of 3 numbers");
    need(
        "components", [](const json& j) { return j.is_array(); }, "an array of components");
    need(
        "children", [](const json& j) { return j.is_array(); }, "an array of entities");

    Entity* e = scene_.create(name, parent);
    e->tag = node.value("tag", "");
    e->layer = node.value("layer", 0);
    e->setActive(node.value("active", true));
    e->keepAcrossLoads = node.value("keep", false);
    auto v = [](const json& j) { return glm::vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>()); };
    if (node.contains("position")) e->setLocalPosition(v(node["position"]));
    if (node.contains("rotation")) e->setLocalEuler(v(node["rotation"]));
    if (node.contains("scale")) e->setLocalScale(v(node["scale"]));

    if (node.contains("components"))
      for (auto& c : node["components"]) addComponent(e, c, o);
    if (node.contains("children"))
      for (auto& c : node["children"]) create(c, e);
  }

  void addComponent(Entity* e, const json& c, const Origin& entityOrigin) {
    Origin o = originOf(c);
    // A component that isn't an object carries no tag, so its error is placed at the entity.
    if (o.file == "?") o = entityOrigin;
    if (!c.is_object()) failAt(o.file, o.path, "expected a component object, got " + jsonKind(c));
    if (!c.contains("type") || !c["type"].is_string())
      failAt(o.file, o.path + "/type", "expected a component type name");
    std::string type = c["type"];
    const TypeInfo* info = lib_.registry_.find(type);
    if (!info) failAt(o.file, o.path + "/type", "expected a known component type, got \"" + type + "\"");
    auto comp = info->make();
    // The entity takes ownership before any field is set; `raw` is used from here on. `current_`
    // follows it so that references deferred by the fields know their holder.
    Component* raw = e->addComponent(std::move(comp));
    current_ = e;
    // The JSON library keeps object keys sorted, so fields are set in alphabetical order and not
    // in file order. A setter must not count on another field having been set.
    for (auto it = c.begin(); it != c.end(); ++it) {
      const std::string& k = it.key();
      if (k == "type" || k == kOrigin) continue;
      // These three must be set before any setter runs, because fail and defer read them.
      fieldFile_ = o.file;
      fieldPath_ = o.path + "/" + escapeKey(k);
      value_ = &*it;
      // Handled here for every component type, ahead of the lookup among the type's own fields.
      if (k == "enabled") {
        if (!it->is_boolean()) fail("true or false");
        raw->setEnabled(it->get<bool>());
        continue;
      }
      const FieldInfo* f = info->field(k);
      if (!f) {
        // The name is at fault, not the value, so the value is left out of the message.
        value_ = nullptr;
        fail("a field of " + type + " (unknown field \"" + k + "\")");
      }
      f->set(*raw, *it, *this);
    }
    // Cleared because it points into the expanded tree, which is gone before the references are
    // resolved.
    value_ = nullptr;
  }

  // "/hall/door" is looked up from the scene, "./door" or "../door" from the holder. A bare "door"
  // is refused, so that the starting point is always spelt out.
  void resolve(const Deferred& d) {
    const std::string& p = d.path;
    Entity* target = nullptr;
    if (!p.empty() && p[0] == '/')
      target = scene_.findPath(p);
    else if (p == "." || p.rfind("./", 0) == 0 || p.rfind("..", 0) == 0)
      target = d.holder->find(p);
    else
      failAt(d.file, d.where, "expected a path starting with \"/\", \"./\" or \"../\", got \"" + p + "\"");
    if (!target) failAt(d.file, d.where, "expected a path to an entity, but \"" + p + "\" names nothing");
    // The setter answers with "" on success, or with what it needed and the target lacks.
    std::string problem = d.set(target);
    if (!problem.empty()) failAt(d.file, d.where, "expected " + problem + ", but \"" + p + "\" has none");
  }

  ContentLibrary& lib_;
  Scene& scene_;
  std::string file_;
  std::map<std::string, Material*> own_;
  std::vector<Deferred> deferred_;
  Entity* current_ = nullptr;
  std::string fieldFile_, fieldPath_;
  const json* value_ = nullptr;

  friend class ContentLibrary;
};

std::unique_ptr<Scene> ContentLibrary::loadSceneText(Engine& engine, const std::string& text,
                                                     const std::string& label) {
  // Comes before the build, since the builder can only find shared materials that are already
  // loaded.
  loadSharedMaterials();
  return buildScene(engine, parseJson(text, label), label);
}

std::unique_ptr<Scene> ContentLibrary::buildScene(Engine& engine, const json& root,
                                                  const std::string& label) {
  // Checked by hand because value() would throw the library's own type error, without file or
  // path. A root that isn't an object passes through here and is refused by build.
  if (root.is_object() && root.contains("name") && !root["name"].is_string())
    failAt(label, "/name", "expected the scene's name as a string, got " + jsonKind(root["name"]));
  auto scene = std::make_unique<Scene>(engine, root.is_object() ? root.value("name", "") : "");
  scene->sourceFile = label;
  // The builder only borrows the scene. If it throws, the half-made scene is freed with its
  // pointer.
  SceneBuilder b(*this, *scene, label);
  b.build(root);
  return scene;
}

std::unique_ptr<Scene> ContentLibrary::loadScene(Engine& engine, const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
      name.find("..") != std::string::npos)
    throw ContentError("expected a scene name, got \"" + name + "\"");
  fs::path file = dir_ / "scenes" / (name + ".json");
  if (!fs::exists(file)) throw ContentError(file.string() + ": there is no scene called \"" + name + "\"");
  loadSharedMaterials();
  // The text (a megabyte for the game scene) is let go before the scene is built from its tree.
  json root;
  {
    std::ifstream in(file, std::ios::binary);
    root = parseJson(readText(in), file.string());
  }
  auto scene = buildScene(engine, root, file.string());
  // The file's name wins over any "name" written inside it, so the scene goes by the name it was
  // asked for.
  scene->name = name;
  return scene;
}

// Reads build.json at once, so a broken list throws here and not at the first scene change. The
// factory keeps `this`, so the library must outlive the engine's use of it.
void ContentLibrary::attach(Engine& engine) {
  auto list = buildList();
  engine.setBuildList(list);
  // The engine gives each loaded scene its build position.
  engine.setSceneFactory([this](Engine& e, const std::string& name) { return loadScene(e, name); });
}

}  // namespace cb
