// What sets each passenger and conductor class apart from its siblings, and the content
// registration of every class under its own name.
#include "passengers/passengers.h"
#include "passengers/walks.h"
#include "platform/core/actions.h"
#include "platform/core/registry.h"

namespace cb {

// --- boarding passengers (the defaults are CivilianFemale's)
// Every class turns into the aisle as (90, -90, 180): our bus's boarding frame stands that turn
// upright, and one frame serves them all.

const BoarderTable kCivilianFemale{.name = "CivilianFemale"};
const BoarderTable kCivilianFemale1{.name = "CivilianFemale1",
                                    .wait = {1.5, 2.5, 2.0, 0.5},
                                    .newwait = {1.5, 2.5, 1.0, 0.5},
                                    .busWalk = 1.2,
                                    .blocksLog = nullptr};
// Both lists add up to 0.5 + 2.0 + 1.0 + 0.1 = 3.6 s, so the choice between them makes no
// difference to her timing. Change them together to keep it so.
const BoarderTable kCivilianFemale2{.name = "CivilianFemale2",
                                    .wait = {0.5, 2.0, 1.0, 0.1},
                                    .newwait = {0.5, 2.0, 1.0, 0.1},
                                    .busWalk = 1.2,
                                    .blocksLog = nullptr};
// Waits standing and needs no getting up: the first wait is the whole 7 s before walking.
const BoarderTable kCivilianFemale3{.name = "CivilianFemale3",
                                    .waitsStanding = true,
                                    .hasNewwait = false,
                                    .wait = {7.0, 0, 0, 0.5},
                                    .newwait = {7.0, 0, 0, 0.5},
                                    .busLog = "77777",
                                    .busWalk = 1.2,
                                    .blocksTurnLog = "88888",
                                    .blocksLog = nullptr};
// Not tied to a bus model: obeys either conductor, one pair of waypoints, no "Blocks" boarding.
const BoarderTable kCivilianFemale_New{.name = "CivilianFemale_New",
                                       .busTied = false,
                                       .hasNewwait = false,
                                       .busWalk = 1.2,
                                       .busWalksOn = false,
                                       .busEntry = 0,
                                       .blocks = false,
                                       .blocksTurn = {0, 0, 0},
                                       .blocksLog = nullptr};

// --- conductors: bus model 1's and bus model 2's; their seats come from the generator's table

const ConductorTable kCalinder{.name = "Calinder",
                               .logBeforeStart = false,
                               .walksOut = false,
                               .times = {.rise = 0.5,
                                         .stand = 1.5,
                                         .idleOut = 0.1,
                                         .walkOut = 0,
                                         .turnOut = 0.1,
                                         .stairDown = 2.2,
                                         .atFoot = 0.1,
                                         .faceStop = 0.1,
                                         .call = 1.15,
                                         .afterCall = 0.1,
                                         .settle = 1.0,
                                         .toDoor = 0.1,
                                         .walkIn = 0.5,
                                         .atDoor = 0.1,
                                         .beforeClimb = 0.15,
                                         .climb = 2.5,
                                         .sitDown = 0.1},
                               .outTurn = {0, 90, -90},
                               .callTurn = {-90, 90, -90},
                               .doorTurn = {180, 90, -90},
                               .seatPos = walks::Calinder.pos,
                               .seatTurn = walks::Calinder.turn};
// The waits add up to 10.0 s against Calinder's 10.3 s: he is slower to stand and step out but
// faster on the stairs both ways. walkOut and walksOut go together, 0.5 s with the flag on here
// and 0 with it off for Calinder. The seat values are constexpr, so they are ready whatever order
// the static tables are built in.
const ConductorTable kCalinder1{.name = "Calinder1",
                                .logBeforeStart = true,
                                .walksOut = true,
                                .times = {.rise = 0.5,
                                          .stand = 2.0,
                                          .idleOut = 0.5,
                                          .walkOut = 0.5,
                                          .turnOut = 0.1,
                                          .stairDown = 1.5,
                                          .atFoot = 0.1,
                                          .faceStop = 0.1,
                                          .call = 1.15,
                                          .afterCall = 0.1,
                                          .settle = 1.0,
                                          .toDoor = 0.1,
                                          .walkIn = 0.5,
                                          .atDoor = 0.1,
                                          .beforeClimb = 0.15,
                                          .climb = 1.5,
                                          .sitDown = 0.1},
                                .outTurn = {0, -90, 90},
                                .callTurn = {90, 90, -90},
                                .doorTurn = {0, 90, -90},
                                .seatPos = walks::Calinder1.pos,
                                .seatTurn = walks::Calinder1.turn};

// --- in-bus passengers (the defaults are BusFemale3's); the walks to the seat and down the
// aisle come from the generator's table, which places the seats and aisle poses for them

const InBusTable kBusFemale3{.name = "BusFemale3",
                             .seatDelay = walks::BusFemale3.seatDelay,
                             .seatWalk = walks::BusFemale3.seatWalk,
                             .aisleWalk = walks::BusFemale3.aisleWalk,
                             .newAisleWalk = walks::BusFemale3.newAisleWalk};
// The four values read from walks.h (delay 0, seat walk 2.1 s, aisle walks 1.5 and 2.5 s) have to
// be changed in the generator, because an edit to the header is lost at its next run. The literals
// beside them are edited here. No other in-bus table names clearsCall.
const InBusTable kBusFemale{.name = "BusFemale",
                            .sitPass = false,
                            .seatDelay = walks::BusFemale.seatDelay,
                            .seatWalk = walks::BusFemale.seatWalk,
                            .afterSit = 0,
                            .departureLog = false,
                            .departWait = 5.0,
                            .standposWait = 0.1,
                            .aisleWalk = walks::BusFemale.aisleWalk,
                            .finalWalk = 0.85,
                            .newAisleWalk = walks::BusFemale.newAisleWalk,
                            .newExitWalk = 0.8,
                            .newExitStairs = 1.0,
                            .clearsCall = true};
// departWait falls from 5.0 through 3.5 to 1.5 s across BusFemale, BusFemale1 and BusFemale2, and
// finalWalk from 0.85 through 0.8 to 0.75 s, so changing one rider shifts her timing against the
// others. Her seatDelay is 0.1 s where the other three have 0.
const InBusTable kBusFemale1{.name = "BusFemale1",
                             .sitPass = false,
                             .seatDelay = walks::BusFemale1.seatDelay,
                             .seatWalk = walks::BusFemale1.seatWalk,
                             .afterSit = 0,
                             .departureLog = false,
                             .departWait = 3.5,
                             .standposWait = 0.1,
                             .aisleWalk = walks::BusFemale1.aisleWalk,
                             .finalWalk = 0.8,
                             .newAisleWalk = walks::BusFemale1.newAisleWalk,
                             .newTriggerPause = 0.1,
                             .newExitWalk = 0.8,
                             .newExitStairs = 1.0};
// exitWalk is named only here; the other three take the default. newExitWalk and newExitStairs
// repeat the numbers of BusFemale and BusFemale1 because each table starts from the defaults, not
// from a sibling.
const InBusTable kBusFemale2{.name = "BusFemale2",
                             .sitPass = false,
                             .seatDelay = walks::BusFemale2.seatDelay,
                             .seatWalk = walks::BusFemale2.seatWalk,
                             .afterSit = 0,
                             .departureLog = false,
                             .departWait = 1.5,
                             .standposWait = 0.1,
                             .aisleWalk = walks::BusFemale2.aisleWalk,
                             .finalWalk = 0.75,
                             .newAisleWalk = walks::BusFemale2.newAisleWalk,
                             .exitWalk = 0.7,
                             .newExitWalk = 0.8,
                             .newExitStairs = 1.0};

namespace {

// Ties the field names used in content to members of Boarder. The pointers name the shared Boarder
// rather than C, so one body serves all five classes. A member can be renamed in C++ alone, but a
// changed string needs the content changed with it.
template <class C>
void boarder(Registry& reg, const char* name, bool busTied) {
  auto t = reg.type<C>(name);
  // The type of t depends on C, so the word template is needed for the compiler to read field<...>
  // as a template call and not as a comparison.
  t.template field<Ref<Entity>>("target", &Boarder::target)
      .template field<Ref<Entity>>("target1", &Boarder::target1);
  t.template field<std::vector<Ref<Entity>>>("people", &Boarder::people);
  // This is the caller's argument, not the table's flag of the same name, so the two have to be
  // kept in step by hand. With false, as for CivilianFemale_New, the four names below are not
  // registered for the class.
  if (busTied) {
    t.template field<Ref<Entity>>("targetnew", &Boarder::targetnew)
        .template field<Ref<Entity>>("targetnew1", &Boarder::targetnew1);
    t.template field<Ref<Entity>>("bus1", &Boarder::bus1).template field<Ref<Entity>>("bus2", &Boarder::bus2);
  }
}

template <class C>
void conductor(Registry& reg, const char* name) {
  reg.type<C>(name).template field<Ref<Entity>>("target", &Conductor::target);
}

// Needs no busTied switch, as all four riders take both buses along with their seat and standing
// places.
template <class C>
void inBus(Registry& reg, const char* name) {
  reg.type<C>(name)
      .template field<Ref<Entity>>("target", &InBus::target)
      .template field<Ref<Entity>>("sitpos", &InBus::sitpos)
      .template field<Ref<Entity>>("standpos", &InBus::standpos)
      .template field<Ref<Entity>>("bus1", &InBus::bus1)
      .template field<Ref<Entity>>("bus2", &InBus::bus2);
}

}  // namespace

// Each string repeats by hand the name in the class's table, and nothing here compares the two, so
// rename them together.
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
  // No fields are bound: the animator is looked up in onBegin, and chk is run-time state that
  // starts false.
  reg.type<People>("People");
  // Delayed calls carry their action's name into the trace.
  auto& names = ActionNames<InBus>::list();
  // The guard keeps a second registration from adding the name twice. It tests for an empty list,
  // not for this entry, so a further InBus action name has to be added under the same guard, or
  // whichever comes first shuts the other out.
  if (names.empty()) names.push_back({&InBus::InvokeWait, "InvokeWait"});
}

}  // namespace cb
