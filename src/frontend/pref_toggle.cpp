/*
 * Flips a stored on/off setting and keeps two face entities showing its current state.
 */
#include "frontend/pref_toggle.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/prefs/prefs_store.h"

namespace cb {

// An empty key reads as on, and Toggle then stores nothing.
bool PrefToggle::on() const { return key.empty() || engine().prefs().getInt(key) != 1; }

void PrefToggle::onLateFrame() {
  bool o = on();
  if (on_face && on_face->activeSelf() != o) on_face->setActive(o);
  // The faces are opposites, so a match with `o` means this one is out of date.
  if (off_face && off_face->activeSelf() == o) off_face->setActive(!o);
}

void PrefToggle::Toggle() {
  if (!key.empty()) engine().prefs().setInt(key, on() ? 1 : 0);
}

void registerPrefToggle(Registry& reg) {
  reg.type<PrefToggle>("PrefToggle")
      .field("key", &PrefToggle::key)
      .field("on_face", &PrefToggle::on_face)
      .field("off_face", &PrefToggle::off_face)
      .action("Toggle", &PrefToggle::Toggle);
}

}  // namespace cb
