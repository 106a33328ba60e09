#pragma once
// The bus conductor: steps out and calls when the doors open, climbs back in when the close
// button is pressed, and only then hands the bus back ("calinder", "closebtn").
#include <vector>

#include "passengers/shared.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"
#include "state/conductor_flags.h"

namespace cb {

class Animator;

// The defaults are Calinder's (bus model 1's conductor).
struct ConductorTable {
  const char* name;
  bool logBeforeStart = false;  // "0000" goes out just before the call sequence starts
  double standWait = 1.5;       // getting up
  bool walksOut = false;        // a short walk to the door before stepping down
  Vec3d outTurn{0, 90, -90};    // facing the stairs
  double stairDown = 2.2;
  Vec3d callTurn{-90, 90, -90};  // facing the stop while calling
  Vec3d doorTurn{180, 90, -90};  // at the foot of the stairs, facing in
  double climb = 2.5;
  Vec3d seatPos;  // his seat in the crew frame (the generator places the frame)
  Vec3d seatTurn;
};

struct ConductorFlagRefs {
  bool& chk;
  bool& call;
  bool& door_chk;
};

class Conductor : public Component {
 public:
  Conductor(const ConductorTable& t, ConductorFlagRefs f) : table(t), flags(f) {}
  const ConductorTable& table;
  ConductorFlagRefs flags;

  Ref<Entity> target;      // foot of the door stairs, under the conductor's parent
  Ref<Animator> animator;  // the entity's own, taken at onBegin

  void onBegin() override;
  void onLateFrame() override;
  void chked();

  Sequence wait();   // the call
  Sequence wait1();  // the return

  // Puts him back in his seat at once, as his return would, if he is out (a level left
  // while he was out must not keep him out in the next one).
  void seatNow();

 private:
  void set(std::initializer_list<AnimSet> params);
  void sound(bool on);
  void seatedAgain();
  int level_ = -1;
  int returning_ = 0;  // return sequences under way
};

extern const ConductorTable kCalinder, kCalinder1;

class Calinder : public Conductor, public CalinderFlags {
 public:
  Calinder() : Conductor(kCalinder, {CalinderFlags::chk, CalinderFlags::call, CalinderFlags::door_chk}) {}
};
class Calinder1 : public Conductor, public Calinder1Flags {
 public:
  Calinder1()
      : Conductor(kCalinder1, {Calinder1Flags::chk, Calinder1Flags::call, Calinder1Flags::door_chk}) {}
};

}  // namespace cb
