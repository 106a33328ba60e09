#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/prefs/prefs_store.h"
#include "state/keys.h"

namespace cb {

// The music volume the slider stored, if it ever stored one. The float slot of "Music" is
// told apart from a missing one, so a volume slid to nothing stays nothing at the next start;
// an edited save's value outside 0..1 is brought inside it.
inline std::optional<float> storedMusicVolume(const PrefsStore& p) {
  if (!p.has(keys::Music, PrefsStore::Type::Float)) return std::nullopt;
  float v = p.getFloat(keys::Music);
  if (!std::isfinite(v)) return std::nullopt;
  return std::clamp(v, 0.f, 1.f);
}

}  // namespace cb
