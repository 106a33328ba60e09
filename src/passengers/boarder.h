#pragma once
// Boarding passengers: wait at the pick-up stop until the conductor of the bus in play has
// called, walk past two waypoints (steering only: the walk clip carries them), climb in at a
// "Bus" or "Blocks" zone and hand over to an in-bus passenger.
#include <vector>

#include "passengers/shared.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace cb {

class Animator;

// A class's differences from its siblings. The defaults are CivilianFemale's, so each row names
// only what sets its class apart.
struct BoarderTable {
  const char* name;
  bool busTied = true;                       // false: obeys either conductor and has one pair of waypoints
  bool waitsStanding = false;                // the controller's seated pose is left at onBegin
  bool hasNewwait = true;                    // bus model 2's call starts Newwait (else `wait`)
  double wait[4] = {0.5, 2.0, 1.0, 0.5};     // start sequence after bus model 1's call: waits of steps 1-4
  double newwait[4] = {0.5, 2.0, 1.0, 0.5};  // the same after bus model 2's call
  Vec3d startTurn{0, 90, 0};                 // turn before steering starts, relative to the parent
  // "Bus" zone boarding
  const char* busLog = nullptr;  // logged at its first step
  double busWalk = 0.9;          // walk in through the door
  Vec3d busTurn{90, -90, 180};   // turn into the aisle, relative to `Bus`
  bool busWalksOn = true;        // walks on 0.2 s after the turn before stopping
  int busEntry = 1;              // `people` entry switched on
  // "Blocks" zone boarding
  bool blocks = true;  // false: "Blocks" zones are ignored
  Vec3d blocksTurn{-90, 90, -90};
  const char* blocksTurnLog = nullptr;  // logged right after the turn
  const char* blocksLog = "Active";     // logged with the hand-over
};

class Boarder : public Component {
 public:
  explicit Boarder(const BoarderTable& t) : table(t) {}
  const BoarderTable& table;

  Ref<Animator> animator;  // the entity's own, taken at onBegin
  bool chk = false;        // the start sequence has begun
  bool targetlook = false, targetlook1 = false;
  Ref<Entity> target, target1;        // waypoints while bus model 1 is in play
  Ref<Entity> targetnew, targetnew1;  // waypoints while bus model 2 is in play
  Entity* Bus = nullptr;              // first active entity tagged "Bus", taken at onBegin
  std::vector<Ref<Entity>> people;    // in-bus passengers: 0 by "Blocks", 1 by "Bus"
  Ref<Entity> bus1, bus2;

  void onBegin() override;
  void onLateFrame() override;
  void onZoneEnter(Entity& other) override;
  void chked();

  Sequence wait();
  Sequence Newwait();
  Sequence WaitReapear();
  Sequence WaitNewReapear();

 protected:
  Sequence startSequence(const double (&waits)[4]);
  bool model1() const { return bus1 && bus1->activeInHierarchy(); }
  bool model2() const { return bus2 && bus2->activeInHierarchy(); }
  void set(std::initializer_list<AnimSet> params);
  void climbIn();
  void capsuleOn();
  void handOver(int entry);
};

extern const BoarderTable kCivilianFemale, kCivilianFemale1, kCivilianFemale2, kCivilianFemale3,
    kCivilianFemale_New;

class CivilianFemale : public Boarder {
 public:
  CivilianFemale() : Boarder(kCivilianFemale) {}
};
class CivilianFemale1 : public Boarder {
 public:
  CivilianFemale1() : Boarder(kCivilianFemale1) {}
};
class CivilianFemale2 : public Boarder {
 public:
  CivilianFemale2() : Boarder(kCivilianFemale2) {}
};
class CivilianFemale3 : public Boarder {
 public:
  CivilianFemale3() : Boarder(kCivilianFemale3) {}
};
class CivilianFemale_New : public Boarder {
 public:
  CivilianFemale_New() : Boarder(kCivilianFemale_New) {}
};

}  // namespace cb
