/*
 * Keeps which key and pad button drives each control, as strings in three arrays indexed by
 * Control. One static table supplies the defaults, and reset() copies them in. Rebinding goes
 * through bindKey() and bindPad(), which test everything first and change state only on success,
 * returning "" or the reason for refusal. Saving writes only what differs from the defaults, and
 * load() starts from the defaults and replays the pairs through the same two bind methods, so a
 * save must pass the same checks as a player's choice.
 */
#include "platform/input/control_map.h"

#include <algorithm>

#include "platform/i18n/i18n.h"
#include "platform/input/input.h"

namespace cb {

namespace {

// Keys and buttons the interface needs for itself: back, the ring, fullscreen.
constexpr const char* kReservedKeys[] = {"Escape", "Tab", "Return", "F11", "Left Alt", "Right Alt"};
constexpr const char* kPadButtons[] = {"a", "b", "x", "y", "start", "back", "lb", "rb", "ls", "rs"};

// Calls f(name, value) for each comma-separated item. An item without '=' gets an empty value, and
// only the first '=' splits, so "horn==" gives "horn" and "=".
template <class F>
void eachPair(std::string_view s, F f) {
  while (!s.empty()) {
    size_t comma = s.find(',');
    std::string_view item = s.substr(0, comma);
    size_t eq = item.find('=');
    f(eq == std::string_view::npos ? item : item.substr(0, eq),
      eq == std::string_view::npos ? std::string_view() : item.substr(eq + 1));
    if (comma == std::string_view::npos) break;
    s.remove_prefix(comma + 1);
  }
}

void pair(std::string& out, const char* name, const std::string& value) {
  if (!out.empty()) out.push_back(',');
  out.append(name).append("=").append(value);
}

}  // namespace

// Rows must stand in the order of the Control enum, because info() uses the enum value as an
// index. A new control needs its enum entry, a larger kControlCount and a row here; a missing row
// would leave null names.
const std::array<ControlInfo, kControlCount>& ControlMap::table() {
  static const std::array<ControlInfo, kControlCount> t{{
      {.id = Control::Throttle,
       .name = "throttle",
       .label = "ACCELERATE",
       .key = "Up",
       .alt = "W",
       .pad = ""},
      {.id = Control::Reverse, .name = "reverse", .label = "REVERSE", .key = "Down", .alt = "S", .pad = ""},
      {.id = Control::Left, .name = "left", .label = "STEER LEFT", .key = "Left", .alt = "A", .pad = ""},
      {.id = Control::Right, .name = "right", .label = "STEER RIGHT", .key = "Right", .alt = "D", .pad = ""},
      {.id = Control::Brake, .name = "brake", .label = "BRAKE", .key = "Space", .alt = "", .pad = ""},
      {.id = Control::Horn, .name = "horn", .label = "HORN", .key = "H", .alt = "", .pad = "x"},
      {.id = Control::Open, .name = "open", .label = "OPEN DOORS", .key = "O", .alt = "", .pad = "a"},
      {.id = Control::Close, .name = "close", .label = "CLOSE DOORS", .key = "C", .alt = "", .pad = "b"},
      {.id = Control::Camera, .name = "camera", .label = "CAMERA", .key = "V", .alt = "", .pad = "y"},
      {.id = Control::Pause, .name = "pause", .label = "PAUSE", .key = "P", .alt = "", .pad = "start"},
  }};
  return t;
}

// Matches case exactly. On failure `out` is left untouched, so callers must not read it.
bool ControlMap::byName(std::string_view name, Control& out) {
  for (const ControlInfo& i : table())
    if (name == i.name) {
      out = i.id;
      return true;
    }
  return false;
}

// Keys are stored in canonical form ("Up" becomes "up") because every later comparison is between
// canonical names.
void ControlMap::reset() {
  for (const ControlInfo& i : table()) {
    keys_[size_t(i.id)] = canonicalKeyName(i.key);
    alts_[size_t(i.id)] = canonicalKeyName(i.alt);
    pads_[size_t(i.id)] = i.pad;
  }
}

bool ControlMap::usesKey(Control c, std::string_view key) const {
  std::string k = canonicalKeyName(key);
  // Many controls have an empty second key; without the empty test an empty name would match them
  // all.
  return !k.empty() && (keys_[size_t(c)] == k || alts_[size_t(c)] == k);
}

std::string ControlMap::bindKey(Control c, std::string_view key) {
  std::string k = canonicalKeyName(key);
  if (k.empty()) return N_("NOT A KEY");
  // Comparing canonical names also catches aliases: "Enter" becomes "return" and is refused.
  for (const char* r : kReservedKeys)
    if (k == canonicalKeyName(r)) return N_("RESERVED");
  // The control itself is left out of the search, so it can be bound to a key it already holds,
  // such as throttle to its own "W".
  for (const ControlInfo& i : table())
    if (i.id != c && usesKey(i.id, k)) return i18n::format(i18n::tr("TAKEN BY %s"), {i18n::tr(i.label)});
  keys_[size_t(c)] = k;
  alts_[size_t(c)].clear();  // a remapped control answers to the one key chosen
  return "";
}

std::string ControlMap::bindPad(Control c, std::string_view button) {
  std::string b(button);
  std::transform(b.begin(), b.end(), b.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
  if (std::find(std::begin(kPadButtons), std::end(kPadButtons), b) == std::end(kPadButtons))
    return N_("NOT A PAD BUTTON");  // the d-pad moves the ring, the stick and triggers drive
  // A control with no default button, which means the driving ones, cannot be given one.
  if (!*info(c).pad) return N_("NOT A PAD BUTTON");
  for (const ControlInfo& i : table())
    if (i.id != c && pads_[size_t(i.id)] == b)
      return i18n::format(i18n::tr("TAKEN BY %s"), {i18n::tr(i.label)});
  pads_[size_t(c)] = b;
  return "";
}

std::string ControlMap::savedKeys() const {
  std::string out;
  // The second key is compared too: choosing "Up" for throttle leaves the first key at its default
  // but clears "W", and that has to be saved.
  for (const ControlInfo& i : table())
    if (keys_[size_t(i.id)] != canonicalKeyName(i.key) || alts_[size_t(i.id)] != canonicalKeyName(i.alt))
      pair(out, i.name, keys_[size_t(i.id)]);
  return out;
}

std::string ControlMap::savedPads() const {
  std::string out;
  for (const ControlInfo& i : table())
    if (pads_[size_t(i.id)] != i.pad) pair(out, i.name, pads_[size_t(i.id)]);
  return out;
}

int ControlMap::load(std::string_view keys, std::string_view pads) {
  reset();
  int skipped = 0;
  eachPair(keys, [&](std::string_view n, std::string_view v) {
    Control c;
    // `c` is read only after byName() has set it, thanks to the short circuit. Unknown names and
    // refused bindings both count as skipped.
    if (!byName(n, c) || !bindKey(c, v).empty()) ++skipped;
  });
  eachPair(pads, [&](std::string_view n, std::string_view v) {
    Control c;
    if (!byName(n, c) || !bindPad(c, v).empty()) ++skipped;
  });
  return skipped;
}

}  // namespace cb
