#pragma once
// The accessibility settings kept in the save data: their keys, spelled once, and how each reads.
// A missing key reads as the default, so a save from before these settings plays as it did.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "platform/core/engine.h"
#include "platform/input/haptics.h"
#include "platform/prefs/prefs_store.h"

namespace cb::keys {

inline constexpr const char* UiScale = "UiScale";    // text size in percent: 100, 125 or 150 (0 = 100)
inline constexpr const char* Captions = "Captions";  // 1 = captions for the sounds that carry information
inline constexpr const char* Haptics = "Haptics";    // 0 = the platform's default, 1 = off, 2 = on
inline constexpr const char* SteerSensitivity =
    "SteerSensitivity";  // percent of the steering travel, 50-150 (0 = 100)
inline constexpr const char* SteerAssist =
    "SteerAssist";  // 1 = the wheel comes back and steers less at speed
inline constexpr const char* AutoThrottle = "AutoThrottle";  // 1 = the bus holds a gentle speed by itself
inline constexpr const char* RelaxedClock = "RelaxedClock";  // 1 = each level's clock runs 1.5x as long
inline constexpr const char* KeyMap = "KeyMap";  // string: "action=Key,action=Key" for remapped actions only
inline constexpr const char* PadMap = "PadMap";  // string: "action=button,..." likewise

// The best stars of level n won on the relaxed clock, kept apart from the Parts' own.
inline std::string relaxedStarsKey(int level) { return "StarsRelaxed_" + std::to_string(level); }
// The shortest time (seconds) level n took on the relaxed clock.
inline std::string relaxedBestKey(int level) { return "BestRelaxed_" + std::to_string(level); }

}  // namespace cb::keys

namespace cb::access {

inline constexpr int kUiScales[] = {100, 125, 150};
inline constexpr float kRelaxedClock = 1.5f;

inline int uiScalePercent(const PrefsStore& p) {
  int v = p.getInt(keys::UiScale);
  for (int s : kUiScales)
    if (v == s) return s;
  return 100;  // a value from elsewhere reads as the default
}

inline int steerSensitivityPercent(const PrefsStore& p) {
  int v = p.getInt(keys::SteerSensitivity);
  return v == 0 ? 100 : std::clamp(v, 50, 150);
}

// A run's own choices over the save data's (--ui-scale, --captions), as a service.
struct RunChoices {
  int uiScale = 0;    // percent; 0: the settings' choice
  int captions = -1;  // 0 off, 1 on; -1: the settings' choice
};

inline bool captionsOn(Engine& e) {
  if (auto* r = e.service<RunChoices>(); r && r->captions >= 0) return r->captions == 1;
  return e.prefs().getInt(keys::Captions) == 1;
}

inline int uiScalePercent(Engine& e) {
  if (auto* r = e.service<RunChoices>(); r && r->uiScale > 0) return r->uiScale;
  return uiScalePercent(e.prefs());
}

inline bool hapticsOn(Engine& e) {
  int v = e.prefs().getInt(keys::Haptics);
  if (v == 1 || v == 2) return v == 2;
  auto* h = e.service<Haptics>();
  return h && h->onByDefault;
}

// A buzz of the pad or the phone, when the player wants them (a crash, the doors).
inline void buzz(Engine& e, float strength, int ms) {
  auto* h = e.service<Haptics>();
  if (h && h->rumble && hapticsOn(e)) h->rumble(strength, ms);
}

// The caption line's feed: the HUD listens while it is up; the game says what a sound meant.
struct CaptionFeed {
  std::function<void(const std::string&)> say;
};

inline void caption(Engine& e, const std::string& text) {
  if (auto* f = e.service<CaptionFeed>(); f && f->say) f->say(text);
}

// The relaxed clock's limit for a level of `limit` seconds.
inline int relaxedLimit(int limit) { return int(std::lround(float(limit) * kRelaxedClock)); }

}  // namespace cb::access
