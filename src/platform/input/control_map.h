#pragma once
#include <array>
#include <string>
#include <string_view>

namespace cb {

// What a player's key or pad button does. Driving keys steer and pedal the bus; the rest press
// the on-screen buttons a finger would (so what is hidden does nothing).
enum class Control { Throttle, Reverse, Left, Right, Brake, Horn, Open, Close, Camera, Pause };
inline constexpr size_t kControlCount = 10;

struct ControlInfo {
  Control id;
  const char* name;   // in the save data
  const char* label;  // on the controls page
  const char* key;    // default key (SDL name)
  const char* alt;    // second default key, or ""
  const char* pad;    // default pad button, or "" (driving is on the stick and triggers)
};

// The player's bindings: a key (and the default's second key, until remapped) per control, a
// pad button for the button controls. A binding that another control holds is refused with
// that control's name; the keys and buttons the interface itself needs are never bound.
class ControlMap {
 public:
  static const std::array<ControlInfo, kControlCount>& table();
  static const ControlInfo& info(Control c) { return table()[size_t(c)]; }
  static bool byName(std::string_view name, Control& out);

  ControlMap() { reset(); }
  void reset();

  const std::string& key(Control c) const { return keys_[size_t(c)]; }  // canonical (lower case)
  const std::string& alt(Control c) const { return alts_[size_t(c)]; }
  const std::string& pad(Control c) const { return pads_[size_t(c)]; }
  bool usesKey(Control c, std::string_view key) const;

  // "" when bound; else why not: "TAKEN BY HORN", "RESERVED", "NOT A PAD BUTTON".
  std::string bindKey(Control c, std::string_view key);
  std::string bindPad(Control c, std::string_view button);

  // The save data's form: "name=value" pairs, comma-separated, of what differs from the
  // defaults. load() skips (and counts) entries it cannot use, so a damaged save loses only those.
  std::string savedKeys() const;
  std::string savedPads() const;
  int load(std::string_view keys, std::string_view pads);

 private:
  std::array<std::string, kControlCount> keys_, alts_, pads_;
};

}  // namespace cb
