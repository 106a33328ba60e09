#pragma once
// The game's state that outlives a scene: the conductors' flags and the store's bus on show.
// A test that builds a runtime holds one of these, so it starts from what a fresh run of the
// game has and leaves nothing behind for the next test.
#include "frontend/store.h"
#include "level/gameplay.h"
#include "state/conductor_flags.h"

namespace cbtest {

struct FreshGlobals {
  FreshGlobals() { reset(); }
  ~FreshGlobals() { reset(); }
  FreshGlobals(const FreshGlobals&) = delete;
  FreshGlobals& operator=(const FreshGlobals&) = delete;

  static void reset() {
    cb::CalinderFlags::chk = cb::CalinderFlags::call = cb::CalinderFlags::door_chk = false;
    cb::Calinder1Flags::chk = cb::Calinder1Flags::call = cb::Calinder1Flags::door_chk = false;
    cb::Store::counter = 1;
  }
};

// A level controller standing in for the game scene's, in charge while it lives (its
// destructor hands the charge back).
struct StandInLevel {
  cb::GamePlay level;
  StandInLevel() { cb::GamePlay::instance = &level; }
};

}  // namespace cbtest
