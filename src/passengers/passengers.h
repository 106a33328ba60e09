#pragma once
// The people of the stops: boarding passengers, the two conductors, the in-bus passengers who
// sit and later alight, and the crowd that follows the conductor's call.
//
// Classes that differ only in timings, angles and flags share one implementation each; a class
// is its behaviour's table (passenger_tables.cpp) under the class's own name.
#include <vector>

#include "passengers/conductor_flags.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace cb {

class Animator;
class Registry;

// CivilianFemale..3, CivilianFemale_New, Calinder, Calinder1, BusFemale..3 and People.
void registerPassengerTypes(Registry& reg);

// Sets or clears a list of animation parameters in one go: {{"Walk", true}, {"idle", false}}.
struct AnimSet {
  const char* name;
  bool value;
};

// ---------------------------------------------------------------------------------------------
// Boarding passengers: wait at the pick-up stop until the conductor of the bus in play has
// called, walk past two waypoints (steering only: the walk clip carries them), climb in at a
// "Bus" or "Blocks" zone and hand over to an in-bus passenger.

struct BoarderTable {
  const char* name;
  bool busTied;           // false: obeys either conductor and has one pair of waypoints
  bool waitsStanding;     // the controller's seated pose is left at onBegin
  bool hasNewwait;        // bus model 2's call starts Newwait (else `wait`)
  double wait[4];         // start sequence after bus model 1's call: waits of steps 1-4
  double newwait[4];      // the same after bus model 2's call
  double startTurn[3];    // turn before steering starts, Euler degrees relative to the parent
  // "Bus" zone boarding
  const char* busLog;     // logged at its first step, or nullptr
  double busWalk;         // walk in through the door
  double busTurn[3];      // turn into the aisle, relative to `Bus`
  bool busWalksOn;        // walks on 0.2 s after the turn before stopping
  int busEntry;           // `people` entry switched on
  // "Blocks" zone boarding
  bool blocks;            // false: "Blocks" zones are ignored
  double blocksTurn[3];
  const char* blocksTurnLog;  // logged right after the turn, or nullptr
  const char* blocksLog;      // logged with the hand-over, or nullptr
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

extern const BoarderTable kCivilianFemale, kCivilianFemale1, kCivilianFemale2, kCivilianFemale3, kCivilianFemale_New;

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

// ---------------------------------------------------------------------------------------------
// The bus conductor: steps out and calls when the doors open, climbs back in when the close
// button is pressed, and only then hands the bus back ("calinder", "closebtn").

struct ConductorTable {
  const char* name;
  bool logBeforeStart;  // "0000" goes out just before the call sequence starts
  double standWait;     // getting up
  bool walksOut;        // a short walk to the door before stepping down
  double outTurn[3];    // facing the stairs
  double stairDown;
  double callTurn[3];   // facing the stop while calling
  double doorTurn[3];   // at the foot of the stairs, facing in
  double climb;
  double seatPos[3];
  double seatTurn[3];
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
  Calinder1() : Conductor(kCalinder1, {Calinder1Flags::chk, Calinder1Flags::call, Calinder1Flags::door_chk}) {}
};

// ---------------------------------------------------------------------------------------------
// In-bus passengers: switched on by their boarding passenger, walk to a seat and sit; at the
// drop-off stop (bus arrived, doors open, conductor called) they stand up in turn, walk out
// and are switched off when done. BusFemale3 reports the end of boarding and of alighting.

struct InBusTable {
  const char* name;
  bool sitPass;            // writes "SitPass" when switched on, "DropPass" once it has left
  double seatDelay;        // before the walk to the seat starts (0: at once)
  double seatWalk;
  double afterSit;         // wait after sitting down (0: ends there)
  bool departureLog;       // "DoorOpenBtn-call-DropPoint"
  double departWait;       // before standing up
  double standposWait;     // bus model 1, after taking the aisle pose
  double aisleWalk;        // bus model 1
  double finalWalk;        // bus model 1, after the stairs
  double newAisleWalk;     // bus model 2
  double newTriggerPause;  // bus model 2: waits before and after switching "BusInTrigger" (0: none)
  double exitWalk;         // layer 13 exit, before the stairs
  double newExitWalk;      // layer 14 exit
  double exitStairs;       // layer 13
  double newExitStairs;    // layer 14
  double exitTurn[3];      // layer 13, relative to the parent
  double newExitTurn[3];   // layer 14
  bool clearsCall;         // clears Calinder.call once it has left
};

class InBus : public Component {
 public:
  explicit InBus(const InBusTable& t) : table(t) {}
  const InBusTable& table;

  bool targetlook = false, targetlook1 = false;
  Ref<Entity> target;    // faced when the departure begins
  Ref<Entity> sitpos;    // seat: local pose copied
  Ref<Entity> standpos;  // aisle: world pose copied
  Ref<Entity> bus1, bus2;
  Ref<Animator> animator;  // the entity's own, taken at onCreate

  // Exit volumes are on these layers: bus model 1's and bus model 2's.
  static constexpr int kExitLayer = 13, kNewExitLayer = 14;

  void onCreate() override;
  void onLateFrame() override;
  void onZoneEnter(Entity& other) override;
  void InvokeWait();

  Sequence wait();
  Sequence Wait1();
  Sequence NewWait1();
  Sequence Wait2();
  Sequence NewWait2();

 private:
  Sequence exitSequence(double walk, double stairs, const double (&turn)[3]);
  void set(std::initializer_list<AnimSet> params);
  void openExit(bool open);
  void face(const Entity& e);
  bool model1() const { return bus1 && bus1->activeInHierarchy(); }
  bool model2() const { return bus2 && bus2->activeInHierarchy(); }
  bool warnedTrigger_ = false;
};

extern const InBusTable kBusFemale, kBusFemale1, kBusFemale2, kBusFemale3;

class BusFemale : public InBus {
 public:
  BusFemale() : InBus(kBusFemale) {}
};
class BusFemale1 : public InBus {
 public:
  BusFemale1() : InBus(kBusFemale1) {}
};
class BusFemale2 : public InBus {
 public:
  BusFemale2() : InBus(kBusFemale2) {}
};
class BusFemale3 : public InBus {
 public:
  BusFemale3() : InBus(kBusFemale3) {}
};

// ---------------------------------------------------------------------------------------------
// A waiting crowd member: scenery that gets up and walks towards the bus once bus model 1's
// conductor has called.
class People : public Component {
 public:
  bool chk = false;  // the reaction has begun (once per lifetime)
  Ref<Animator> animator;

  void onBegin() override;
  void onLateFrame() override;
  Sequence wait();

 private:
  void set(std::initializer_list<AnimSet> params);
};

// Turns `e` so that its forward axis points at `target` (world up as up).
void faceTowards(Entity& e, const Entity& target);
// Local rotation from Euler degrees as the tables hold them.
inline void setLocalTurn(Entity& e, const double (&deg)[3]) { e.setLocalEuler(glm::vec3(float(deg[0]), float(deg[1]), float(deg[2]))); }

}  // namespace cb
