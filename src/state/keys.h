#pragma once

// Every key the game keeps in the PrefsStore, spelled once. Keys are case-sensitive and all
// hold integers unless noted; a missing key reads as 0 (or the empty string).
//
// Signal keys hand a level from one component to the next: the raiser writes 1 (or 2), the
// waiting component polls in onLateFrame, acts and writes 0. They live in the same persistent
// store, so a signal left raised at quit is still raised at the next start.
namespace cb::keys {

// --- progress and settings

inline constexpr const char* Levels =
    "Levels";  // current career level 1-20; 21 after level 20; 0 in open world
inline constexpr const char* Levels_cmp = "Levels_cmp";  // last completed level; unlocks up to one above it
inline constexpr const char* Score = "Score";            // coin balance, may go below 0
inline constexpr const char* CarSelection =
    "CarSelection";                                  // chosen bus 1-6: 1-3 body 1, 4-6 body 2; 0 = none yet
inline constexpr const char* C2 = "C2";              // 1 = bus 2 bought
inline constexpr const char* C3 = "C3";              // 1 = bus 3 bought
inline constexpr const char* C4 = "C4";              // 1 = bus 4 bought
inline constexpr const char* C5 = "C5";              // 1 = bus 5 bought
inline constexpr const char* C6 = "C6";              // 1 = bus 6 bought
inline constexpr const char* Music = "Music";        // int: 1 = music off, 2 = on; float: music volume 0-1
inline constexpr const char* Sound = "Sound";        // 1 = sound effects off, 2 = on
inline constexpr const char* Control = "Control";    // driving-control layout, 0 or 1
inline constexpr const char* Quality = "Quality";    // graphics: 0 auto, 1 low, 2 high (drawing only)
inline constexpr const char* Steering = "Steering";  // string: "steering", "tilt" or "button"
inline constexpr const char* OpenMod = "OpenMod";    // 1 = start the game scene in open-world mode
inline constexpr const char* hom = "hom";            // 1 = the menu opens on its main panel
inline constexpr const char* rate = "rate";          // 1 = rating prompt declined, never shown again
inline constexpr const char* MY_REWARD_KEY = "MY_REWARD_KEY";  // running total of daily-reward coins claimed
inline constexpr const char* dr = "dr";  // daily-reward pay-in: 1 = pay in at next store start, 2 = paid
inline constexpr const char* Ads_Removed =
    "Ads_Removed";  // non-zero = show no ads; nothing in the game writes it

// --- level signals

inline constexpr const char* Time = "Time";  // 1 = start the level-1 clock
inline constexpr const char* Comp =
    "Comp";  // 1 = parked at the drop-off (ends 1-5); 2 = doors closed after it
inline constexpr const char* Pick_chk = "Pick_chk";  // 1 = pick-up sequence over: offer the open button
inline constexpr const char* Drop_chk = "Drop_chk";  // 1 = drop-off sequence over: offer the open button
inline constexpr const char* DropPoint =
    "DropPoint";  // 1 = bus stands at the drop-off (alighting cue, with the next two)
inline constexpr const char* DoorOpen = "DoorOpen";          // 1 = doors opened: the conductor steps out
inline constexpr const char* DoorDropPass = "DoorDropPass";  // 1 = doors opened (alighting cue)
inline constexpr const char* CallPass = "CallPass";          // 1 = the conductor has called (alighting cue)
inline constexpr const char* DoorOpenBtn = "DoorOpenBtn";    // 1 = hide the door-open button
inline constexpr const char* SitPass = "SitPass";            // 1 = boarding over: offer the close button
inline constexpr const char* DropPass = "DropPass";          // 1 = alighting over: offer the close button
inline constexpr const char* DoorClose = "DoorClose";  // 1 = close pressed: the conductor climbs back in
inline constexpr const char* DoorCloseBtn = "DoorCloseBtn";  // 1 = hide the door-close button
inline constexpr const char* closebtn =
    "closebtn";  // 1 = conductor seated: play the door's closing animation
inline constexpr const char* calinder = "calinder";  // 1 = conductor seated: controls back, release the bus
inline constexpr const char* DoorCloseDrop =
    "DoorCloseDrop";  // 1 = second door closing of the level done; "Comp" = 2 follows

}  // namespace cb::keys
