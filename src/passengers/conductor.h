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

// How long each step of his call and of his return lasts, in seconds, in the order he takes
// them. A step of the walk out that he does not take lasts 0.
struct ConductorTimes {
  // The call, from the door opening until the waiting passengers may board.
  double rise;       // before he stands
  double stand;      // getting up
  double idleOut;    // standing before the walk out (walker) or after turning (the other)
  double walkOut;    // the walk to the door (walker only)
  double turnOut;    // turning to the stairs
  double stairDown;  // stepping down
  double atFoot;     // at the foot of the stairs
  double faceStop;   // turning to the stop
  double call;       // calling, with his sound on
  double afterCall;  // the call is over (passengers called): back to idle
  double settle;     // standing by before the sequence ends
  // The return, from the close press until he sits down again.
  double toDoor;       // before he walks back to the door
  double walkIn;       // the walk back to the foot of the stairs
  double atDoor;       // turned to face in
  double beforeClimb;  // before stepping up
  double climb;        // climbing the stairs
  double sitDown;      // seated again
  // From the door opening to the passengers called, and from the close press to his seat.
  double callSeconds() const {
    return rise + stand + idleOut + walkOut + turnOut + stairDown + atFoot + faceStop + call;
  }
  double returnSeconds() const { return toDoor + walkIn + atDoor + beforeClimb + climb + sitDown; }
};

// One conductor: what sets him apart, all of it in his row of the table (passengers.cpp).
struct ConductorTable {
  const char* name;
  bool logBeforeStart;  // "0000" goes out just before the call sequence starts
  bool walksOut;        // a short walk to the door before stepping down
  ConductorTimes times;
  Vec3d outTurn;   // facing the stairs
  Vec3d callTurn;  // facing the stop while calling
  Vec3d doorTurn;  // at the foot of the stairs, facing in
  Vec3d seatPos;   // his seat in the crew frame (the generator places the frame)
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
