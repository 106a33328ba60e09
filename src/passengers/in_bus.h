#pragma once
// In-bus passengers: switched on by their boarding passenger, walk to a seat and sit; at the
// drop-off stop (bus arrived, doors open, conductor called) they stand up in turn, walk out
// and are switched off when done. BusFemale3 reports the end of boarding and of alighting.
#include <vector>

#include "passengers/shared.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace cb {

class Animator;

// The defaults are BusFemale3's, the class that reports the end of boarding and alighting.
struct InBusTable {
  const char* name;
  bool sitPass = true;   // writes "SitPass" when switched on, "DropPass" once it has left
  double seatDelay = 0;  // before the walk to the seat starts (0: at once)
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

}  // namespace cb
