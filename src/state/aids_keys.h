#pragma once

// Save-data keys of the player's aids: the minimap and the first-time hints. Integers; a
// missing key reads as 0, so a new player sees the map and every hint once.
namespace cb::keys {

inline constexpr const char* MinimapOff = "MinimapOff";  // 1 = the minimap is hidden
inline constexpr const char* HintsOff = "HintsOff";      // 1 = no first-time hints
// Each first-time hint, 1 once it has been shown (it is never shown again).
inline constexpr const char* HintDrive = "HintDrive";
inline constexpr const char* HintDoors = "HintDoors";
inline constexpr const char* HintSignal = "HintSignal";
inline constexpr const char* HintCamera = "HintCamera";

}  // namespace cb::keys
