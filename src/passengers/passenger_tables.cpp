// What sets each passenger and conductor class apart from its siblings, and the content
// registration of every class under its own name.
#include "platform/core/actions.h"
#include "platform/core/registry.h"
#include "passengers/passengers.h"

namespace cb {

// --- boarding passengers
//                                  busTied standing newwait  wait (steps 1-4)       newwait              start turn
// Her turn into the aisle is her sisters' (90, -90, 180): our bus's boarding frame stands that
// one upright, and one frame serves them all.
const BoarderTable kCivilianFemale{"CivilianFemale", true, false, true, {0.5, 2.0, 1.0, 0.5}, {0.5, 2.0, 1.0, 0.5}, {0, 90, 0},
                                   // "Bus": log, walk in, turn, walks on, entry
                                   nullptr, 0.9, {90, -90, 180}, true, 1,
                                   // "Blocks": on, turn, turn log, hand-over log
                                   true, {-90, 90, -90}, nullptr, "Active"};
const BoarderTable kCivilianFemale1{"CivilianFemale1", true, false, true, {1.5, 2.5, 2.0, 0.5}, {1.5, 2.5, 1.0, 0.5}, {0, 90, 0},
                                    nullptr, 1.2, {90, -90, 180}, true, 1,
                                    true, {-90, 90, -90}, nullptr, nullptr};
const BoarderTable kCivilianFemale2{"CivilianFemale2", true, false, true, {0.5, 2.0, 1.0, 0.1}, {0.5, 2.0, 1.0, 0.1}, {0, 90, 0},
                                    nullptr, 1.2, {90, -90, 180}, true, 1,
                                    true, {-90, 90, -90}, nullptr, nullptr};
// Waits standing and needs no getting up: the first wait is the whole 7 s before walking.
const BoarderTable kCivilianFemale3{"CivilianFemale3", true, true, false, {7.0, 0, 0, 0.5}, {7.0, 0, 0, 0.5}, {0, 90, 0},
                                    "77777", 1.2, {90, -90, 180}, true, 1,
                                    true, {-90, 90, -90}, "88888", nullptr};
// Not tied to a bus model: obeys either conductor, one pair of waypoints, no "Blocks" boarding.
const BoarderTable kCivilianFemale_New{"CivilianFemale_New", false, false, false, {0.5, 2.0, 1.0, 0.5}, {0.5, 2.0, 1.0, 0.5}, {0, 90, 0},
                                       nullptr, 1.2, {90, -90, 180}, false, 0,
                                       false, {0, 0, 0}, nullptr, nullptr};

// --- conductors
//                        log early  stand  walks out  out turn       stairs  call turn       door turn       climb  seat position                          seat turn
const ConductorTable kCalinder{"Calinder", false, 1.5, false, {0, 90, -90}, 2.2, {-90, 90, -90}, {180, 90, -90}, 2.5, {0.01599999, 0.1337001, 0.02480004}, {-90, 90, -90}};
const ConductorTable kCalinder1{"Calinder1", true, 2.0, true, {0, -90, 90}, 1.5, {90, 90, -90}, {0, 90, -90}, 1.5, {-0.023, -0.142, 0.039}, {90, 90, -90}};

// --- in-bus passengers
// name, SitPass/DropPass, seat delay, seat walk, after sit, departure log, depart wait,
// standpos wait, aisle, final walk, new aisle, new trigger pause, exit walk, new exit walk,
// exit stairs, new exit stairs, exit turn, new exit turn, clears the call
const InBusTable kBusFemale3{"BusFemale3", true, 0, 2.5, 0.1, true, 5.5, 0.2, 2.0, 0.9, 4.0, 0, 0.5, 0.5, 1.7, 0.8, {0, 90, 0}, {0, -90, 0}, false};
const InBusTable kBusFemale{"BusFemale", false, 0, 2.1, 0, false, 5.0, 0.1, 1.5, 0.85, 2.5, 0, 0.5, 0.8, 1.7, 1.0, {0, 90, 0}, {0, -90, 0}, true};
const InBusTable kBusFemale1{"BusFemale1", false, 0.1, 1.1, 0, false, 3.5, 0.1, 0.5, 0.8, 1.0, 0.1, 0.5, 0.8, 1.7, 1.0, {0, 90, 0}, {0, -90, 0}, false};
const InBusTable kBusFemale2{"BusFemale2", false, 0, 1.5, 0, false, 1.5, 0.1, 1.0, 0.75, 2.2, 0, 0.7, 0.8, 1.7, 1.0, {0, 90, 0}, {0, -90, 0}, false};

namespace {

template <class C> void boarder(Registry& reg, const char* name, bool busTied) {
  auto t = reg.type<C>(name);
  t.template field<Ref<Entity>>("target", &Boarder::target).template field<Ref<Entity>>("target1", &Boarder::target1);
  t.template field<std::vector<Ref<Entity>>>("people", &Boarder::people);
  if (busTied) {
    t.template field<Ref<Entity>>("targetnew", &Boarder::targetnew).template field<Ref<Entity>>("targetnew1", &Boarder::targetnew1);
    t.template field<Ref<Entity>>("bus1", &Boarder::bus1).template field<Ref<Entity>>("bus2", &Boarder::bus2);
  }
}

template <class C> void conductor(Registry& reg, const char* name) {
  reg.type<C>(name).template field<Ref<Entity>>("target", &Conductor::target);
}

template <class C> void inBus(Registry& reg, const char* name) {
  reg.type<C>(name)
      .template field<Ref<Entity>>("target", &InBus::target)
      .template field<Ref<Entity>>("sitpos", &InBus::sitpos)
      .template field<Ref<Entity>>("standpos", &InBus::standpos)
      .template field<Ref<Entity>>("bus1", &InBus::bus1)
      .template field<Ref<Entity>>("bus2", &InBus::bus2);
}

}  // namespace

void registerPassengerTypes(Registry& reg) {
  boarder<CivilianFemale>(reg, "CivilianFemale", true);
  boarder<CivilianFemale1>(reg, "CivilianFemale1", true);
  boarder<CivilianFemale2>(reg, "CivilianFemale2", true);
  boarder<CivilianFemale3>(reg, "CivilianFemale3", true);
  boarder<CivilianFemale_New>(reg, "CivilianFemale_New", false);
  conductor<Calinder>(reg, "Calinder");
  conductor<Calinder1>(reg, "Calinder1");
  inBus<BusFemale>(reg, "BusFemale");
  inBus<BusFemale1>(reg, "BusFemale1");
  inBus<BusFemale2>(reg, "BusFemale2");
  inBus<BusFemale3>(reg, "BusFemale3");
  reg.type<People>("People");
  // Delayed calls carry their action's name into the trace.
  auto& names = ActionNames<InBus>::list();
  if (names.empty()) names.push_back({&InBus::InvokeWait, "InvokeWait"});
}

}  // namespace cb
