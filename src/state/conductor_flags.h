#pragma once
// The conductors' flags, shared by every instance of each conductor class and alive for the
// whole run of the program (a scene load does not reset them). Read and cleared by the door,
// the level controller and the passengers, so they live with the game state below all three.

namespace cb {

struct CalinderFlags {
  static inline bool chk = false;       // out of his seat
  static inline bool call = false;      // his call is over: waiting passengers may board
  static inline bool door_chk = false;  // his return for the latest close press has started
};

// Bus model 2's conductor keeps flags of its own.
struct Calinder1Flags {
  static inline bool chk = false;
  static inline bool call = false;
  static inline bool door_chk = false;
};

}  // namespace cb
