#pragma once
// The people of the stops: boarding passengers, the two conductors, the in-bus passengers who
// sit and later alight, and the crowd that follows the conductor's call.
//
// Classes that differ only in timings, angles and flags share one implementation each; a class
// is its behaviour's table (passenger_tables.cpp) under the class's own name.
#include <vector>

#include "state/conductor_flags.h"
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

// Three numbers as the tables hold them: a position in metres or Euler degrees (x, y, z).
struct Vec3d {
  double x = 0, y = 0, z = 0;
  glm::vec3 vec() const { return {float(x), float(y), float(z)}; }
};

// A class's differences from its siblings. The defaults are CivilianFemale's, so each row names
// only what sets its class apart.
struct BoarderTable {
  const char* name;
  bool busTied = true;        // false: obeys either conductor and has one pair of waypoints
  bool waitsStanding = false; // the controller's seated pose is left at onBegin
  bool hasNewwait = true;     // bus model 2's call starts Newwait (else `wait`)
  double wait[4] = {0.5, 2.0, 1.0, 0.5};     // start sequence after bus model 1's call: waits of steps 1-4
  double newwait[4] = {0.5, 2.0, 1.0, 0.5};  // the same after bus model 2's call
  Vec3d startTurn{0, 90, 0};  // turn before steering starts, relative to the parent
  // "Bus" zone boarding
  const char* busLog = nullptr;  // logged at its first step
  double busWalk = 0.9;          // walk in through the door
  Vec3d busTurn{90, -90, 180};   // turn into the aisle, relative to `Bus`
  bool busWalksOn = true;        // walks on 0.2 s after the turn before stopping
  int busEntry = 1;              // `people` entry switched on
  // "Blocks" zone boarding
  bool blocks = true;            // false: "Blocks" zones are ignored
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

// The defaults are Calinder's (bus model 1's conductor).
struct ConductorTable {
  const char* name;
  bool logBeforeStart = false;  // "0000" goes out just before the call sequence starts
  double standWait = 1.5;       // getting up
  bool walksOut = false;        // a short walk to the door before stepping down
  Vec3d outTurn{0, 90, -90};    // facing the stairs
  double stairDown = 2.2;
  Vec3d callTurn{-90, 90, -90}; // facing the stop while calling
  Vec3d doorTurn{180, 90, -90}; // at the foot of the stairs, facing in
  double climb = 2.5;
  Vec3d seatPos;                // his seat in the crew frame (the generator places the frame)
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
  Calinder1() : Conductor(kCalinder1, {Calinder1Flags::chk, Calinder1Flags::call, Calinder1Flags::door_chk}) {}
};

// ---------------------------------------------------------------------------------------------
// In-bus passengers: switched on by their boarding passenger, walk to a seat and sit; at the
// drop-off stop (bus arrived, doors open, conductor called) they stand up in turn, walk out
// and are switched off when done. BusFemale3 reports the end of boarding and of alighting.

// The defaults are BusFemale3's, the class that reports the end of boarding and alighting.
struct InBusTable {
  const char* name;
  bool sitPass = true;           // writes "SitPass" when switched on, "DropPass" once it has left
  double seatDelay = 0;          // before the walk to the seat starts (0: at once)
  double seatWalk = 2.5;
  double afterSit = 0.1;         // wait after sitting down (0: ends there)
  bool departureLog = true;      // "DoorOpenBtn-call-DropPoint"
  double departWait = 5.5;       // before standing up
  double standposWait = 0.2;     // bus model 1, after taking the aisle pose
  double aisleWalk = 2.0;        // bus model 1
  double finalWalk = 0.9;        // bus model 1, after the stairs
  double newAisleWalk = 4.0;     // bus model 2
  double newTriggerPause = 0;    // bus model 2: waits before and after switching "BusInTrigger" (0: none)
  double exitWalk = 0.5;         // layer 13 exit, before the stairs
  double newExitWalk = 0.5;      // layer 14 exit
  double exitStairs = 1.7;       // layer 13
  double newExitStairs = 0.8;    // layer 14
  Vec3d exitTurn{0, 90, 0};      // layer 13, relative to the parent
  Vec3d newExitTurn{0, -90, 0};  // layer 14
  bool clearsCall = false;       // clears Calinder.call once it has left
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
  Sequence exitSequence(double walk, double stairs, const Vec3d& turn);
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
inline void setLocalTurn(Entity& e, const Vec3d& deg) { e.setLocalEuler(deg.vec()); }

}  // namespace cb
