// The bus conductor: out and calling when the doors open, back in his seat when the close
// button is pressed. His flags are shared by every instance of his class and outlive scenes.
#include "passengers/conductor.h"
#include "platform/anim/animator.h"
#include "platform/audio/sound.h"
#include "platform/core/engine.h"
#include "platform/prefs/prefs_store.h"
#include "state/keys.h"

namespace cb {

void Conductor::onBegin() {
  animator = entity().get<Animator>();
  animator.label = "the conductor's Animator";
  // A fresh scene puts him in his seat; a conductor left out by the scene before must not
  // sit out this one too.
  flags.chk = false;
  level_ = engine().prefs().getInt(keys::Levels);
}

void Conductor::set(std::initializer_list<AnimSet> params) {
  for (const auto& p : params) animator->setBool(p.name, p.value);
}

void Conductor::sound(bool on) {
  if (auto* s = entity().get<SoundSource>()) s->setEnabled(on);
}

void Conductor::onLateFrame() {
  PrefsStore& prefs = engine().prefs();
  // The next level runs in the same scene: he starts it in his seat, ready for its doors.
  if (int level = prefs.getInt(keys::Levels); level != level_) {
    level_ = level;
    seatNow();
  }
  if (prefs.getInt(keys::DoorClose) == 1 && !flags.door_chk) start(wait1());
  chked();
}

void Conductor::chked() {
  if (engine().prefs().getInt(keys::DoorOpen) == 1 && !flags.chk) {
    if (table.logBeforeStart) log("0000");
    start(wait());
  }
}

Sequence Conductor::wait() {
  PrefsStore& prefs = engine().prefs();
  const ConductorTimes& t = table.times;
  flags.chk = true;
  if (!table.logBeforeStart) log("0000");
  prefs.setInt(keys::DoorOpen, 0);
  co_await seconds(t.rise);
  set({{"Stand", true}, {"Sit", false}});
  co_await seconds(t.stand);
  if (table.walksOut) {
    set({{"Stand", false}, {"idle", true}});
    co_await seconds(t.idleOut);
    set({{"walk", true}, {"idle", false}});
    co_await seconds(t.walkOut);
    set({{"walk", false}, {"idle", true}});
    setLocalTurn(entity(), table.outTurn);
    co_await seconds(t.turnOut);
  } else {
    setLocalTurn(entity(), table.outTurn);
    co_await seconds(t.turnOut);
    set({{"Stand", false}, {"idle", true}});
    co_await seconds(t.idleOut);
  }
  set({{"StairDown", true}, {"idle", false}});
  co_await seconds(t.stairDown);
  set({{"StairDown", false}, {"idle", true}});
  co_await seconds(t.atFoot);
  setLocalTurn(entity(), table.callTurn);
  co_await seconds(t.faceStop);
  set({{"call", true}, {"idle", false}});
  sound(true);
  co_await seconds(t.call);
  sound(false);
  flags.call = true;
  prefs.setInt(keys::CallPass, 1);
  co_await seconds(t.afterCall);
  set({{"call", false}, {"idle", true}});
  co_await seconds(t.settle);
}

namespace {
// Counts a return sequence while it exists, however it ends: at its last step, cancelled, or
// with his entity switched off mid-way.
struct Returning {
  int& n;
  explicit Returning(int& count) : n(count) { ++n; }
  ~Returning() { --n; }
  Returning(const Returning&) = delete;
  Returning& operator=(const Returning&) = delete;
};
}  // namespace

Sequence Conductor::wait1() {
  Returning counted(returning_);
  PrefsStore& prefs = engine().prefs();
  const ConductorTimes& t = table.times;
  log("StairAgain");
  flags.door_chk = true;
  prefs.setInt(keys::DoorClose, 0);
  co_await seconds(t.toDoor);
  set({{"walk", true}, {"idle", false}});
  co_await seconds(t.walkIn);
  entity().setLocalPosition(target->localPosition());
  setLocalTurn(entity(), table.doorTurn);
  co_await seconds(t.atDoor);
  set({{"walk", false}, {"idle", true}});
  co_await seconds(t.beforeClimb);
  set({{"StairUp", true}, {"idle", false}});
  co_await seconds(t.climb);
  set({{"StairUp", false}, {"idle", true}});
  entity().setLocalPosition(table.seatPos.vec());
  setLocalTurn(entity(), table.seatTurn);
  co_await seconds(t.sitDown);
  set({{"Sit", true}, {"idle", false}});
  seatedAgain();
}

void Conductor::seatedAgain() {
  PrefsStore& prefs = engine().prefs();
  prefs.setInt(keys::calinder, 1);
  prefs.setInt(keys::DoorOpen, 0);
  prefs.setInt(keys::closebtn, 1);
  prefs.setInt(keys::CallPass, 0);
  flags.chk = false;
}

void Conductor::seatNow() {
  bool out = flags.chk || returning_ > 0;
  // A call still under way would call the next level's passengers before the bus is there.
  cancelSequences();  // ends the returns too, and their count with them
  if (!out) return;
  sound(false);
  set({{"Stand", false},
       {"idle", false},
       {"walk", false},
       {"StairDown", false},
       {"StairUp", false},
       {"call", false}});
  entity().setLocalPosition(table.seatPos.vec());
  setLocalTurn(entity(), table.seatTurn);
  set({{"Sit", true}});
  // Only his seat: "calinder" and "closebtn" would hand a stop back at the level start
  // (controls, door camera, bus released). The stale call keys go.
  flags.chk = false;
  PrefsStore& prefs = engine().prefs();
  if (prefs.getInt(keys::DoorOpen) != 0) prefs.setInt(keys::DoorOpen, 0);
  if (prefs.getInt(keys::CallPass) != 0) prefs.setInt(keys::CallPass, 0);
}

}  // namespace cb
