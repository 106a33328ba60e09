// Zones, contacts, layers, kinematic bodies, constraints and the character controller, on
// small scenes built in code.
#include "physics/physics_fixture.h"

#include <functional>

#include "platform/core/errors.h"
#include "platform/core/mesh_renderer.h"

using namespace cb;
using cb::test::PhysicsFixture;

namespace {

class Physics : public PhysicsFixture {};

// A kinematic mover, with its collider on a child, slides through a zone one step at a time.
TEST_F(Physics, ZoneEnterStayExitReachBothSidesOncePerEvent) {
  // The zone reaches 1 m from its centre and the shell 0.5 m, so they overlap while the mover's x
  // is between -1.5 and 1.5. The mover crosses from -5 to 5 in steps of 0.1 m.
  Entity* zone = entity("zone", {0, 0, 0});
  box(zone, {2, 2, 2}, true);
  listen(zone)->setEnabled(false);  // disabled components still hear zones
  Entity* mover = entity("mover", {-5, 0, 0});
  body(mover, 1, true);
  listen(mover);
  Entity* shell = entity("shell", {0, 0, 0}, mover);
  box(shell, {1, 1, 1});
  listen(shell);
  start();
  int inside = 0;
  for (int i = 0; i <= 100; ++i) {
    mover->setLocalPosition({-5.f + 0.1f * i, 0, 0});
    steps(1);
    float x = -5.f + 0.1f * i;
    // Counts the steps spent inside, from x = -1.4 to 1.4, so 29. The small margin leaves out the
    // two positions where the boxes just touch and rounding would decide.
    inside += std::fabs(x) < 1.5f - 1e-3f;
  }
  EXPECT_EQ(count("zone enter mover"), 1);
  EXPECT_EQ(count("mover enter zone"), 1);
  EXPECT_EQ(count("shell enter zone"), 1);
  EXPECT_EQ(count("zone exit mover"), 1);
  EXPECT_EQ(count("mover exit zone"), 1);
  EXPECT_EQ(count("shell exit zone"), 1);
  // The steps of entering and leaving may or may not count as stays, hence the tolerance of 2.
  // Both sides must still agree exactly, as the next line checks.
  EXPECT_NEAR(count("zone stay mover"), inside, 2);
  EXPECT_EQ(count("zone stay mover"), count("mover stay zone"));
  EXPECT_EQ(count("zone enter shell"), 0);  // the body's entity speaks for its colliders
  // Enter, then stays, then exit, in that order.
  auto first = [&](const std::string& ev) {
    // Position of an event's first entry in the log. One that is missing gives the log's length
    // and so sorts last.
    return std::find(events.begin(), events.end(), ev) - events.begin();
  };
  EXPECT_LT(first("zone enter mover"), first("zone stay mover"));
  EXPECT_LT(first("zone stay mover"), first("zone exit mover"));
}

// Scenery is seen by zones that ride on a body, not by zones standing on their own.
TEST_F(Physics, ZonesOnBodiesSeeSceneryAndTellTheirBody) {
  Entity* kerb = entity("kerb", {0, 0, 0});
  box(kerb, {1, 1, 1});
  listen(kerb);
  Entity* alone = entity("alone", {0, 0, 0});
  box(alone, {2, 2, 2}, true);
  listen(alone);
  Entity* bus = entity("bus", {0, 0, 0});
  body(bus, 1, true);
  listen(bus);
  Entity* door = entity("door", {0, 0, 0}, bus);
  box(door, {2, 2, 2}, true);
  listen(door);
  start();
  steps(2);
  // The two overlap, but neither belongs to a body, so nothing is reported on either side.
  EXPECT_EQ(count("alone enter kerb"), 0);
  EXPECT_EQ(count("door enter kerb"), 1);
  // The door's zone belongs to the bus's body, so its events reach the bus as well as the door.
  // The kerb, in turn, is told of the door, the entity that carries the zone.
  EXPECT_EQ(count("bus enter kerb"), 1);
  EXPECT_EQ(count("kerb enter door"), 1);
  EXPECT_EQ(count("kerb enter alone"), 0);
  EXPECT_EQ(count("door enter bus"), 0);  // a zone never sees its own body
}

// A body resting in a zone: switched off, disabled collider, or the zone switched off.
struct OffCase {
  const char* name;
  int what;  // 0 mover entity off, 1 mover collider disabled, 2 zone entity off
  // Events that must come exactly once after the switch; those in noExits must not come at all.
  std::vector<std::string> exits;
  std::vector<std::string> noExits;
};

class PhysicsOff : public PhysicsFixture, public ::testing::WithParamInterface<OffCase> {};

TEST_P(PhysicsOff, SwitchingOffMidOverlapGivesAnExit) {
  const OffCase& c = GetParam();
  Entity* zone = entity("zone", {0, 0, 0});
  Collider* zc = box(zone, {4, 4, 4}, true);
  listen(zone);
  Entity* mover = entity("mover", {0, 0, 0});
  body(mover, 1, true);
  Collider* mc = box(mover, {1, 1, 1});
  listen(mover);
  start();
  steps(3);
  ASSERT_EQ(count("zone enter mover"), 1);
  // What is switched off no longer hears its own exit, while the other side does. With only the
  // collider disabled both entities stay active, so both are told.
  if (c.what == 0) mover->setActive(false);
  if (c.what == 1) mc->setEnabled(false);
  if (c.what == 2) zone->setActive(false);
  (void)zc;
  steps(3);
  for (auto& e : c.exits) EXPECT_EQ(count(e), 1) << e;
  for (auto& e : c.noExits) EXPECT_EQ(count(e), 0) << e;
  // And back on: a new enter.
  mover->setActive(true);
  mc->setEnabled(true);
  zone->setActive(true);
  steps(2);
  EXPECT_EQ(count("zone enter mover"), 2);
}

// The names become part of the test names, where googletest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PhysicsOff,
                         ::testing::Values(OffCase{"EntityOff", 0, {"zone exit mover"}, {"mover exit zone"}},
                                           OffCase{
                                               "ColliderOff", 1, {"zone exit mover", "mover exit zone"}, {}},
                                           OffCase{"ZoneOff", 2, {"mover exit zone"}, {"zone exit mover"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Physics, ContactBeginsOnceWhenABodyLandsAndRests) {
  ground();
  Entity* crate = entity("crate", {0, 2, 0});
  body(crate, 10);
  box(crate, {1, 1, 1});
  listen(crate);
  listen(scene->findPath("/ground"));
  start();
  // Long enough to fall 1.5 m, which takes about 0.55 s, and then lie still. Resting for the
  // remaining time must not add contacts. The centre ends half a metre above the ground.
  seconds(3);
  EXPECT_EQ(count("crate contact ground"), 1);
  EXPECT_EQ(count("ground contact crate"), 1);
  EXPECT_NEAR(crate->worldPosition().y, 0.5f, 0.05f);
  // Pushed along the ground it stays one contact.
  auto* rb = crate->get<RigidBody>();
  for (int i = 0; i < 100; ++i) {
    // Sets only the sideways speed and keeps the vertical one, so that the crate goes on resting
    // under gravity. 100 steps are 2 s, at most 6 m; the check for 4 leaves room for friction.
    rb->setVelocity({3, rb->velocity().y, 0});
    steps(1);
  }
  EXPECT_GT(crate->worldPosition().x, 4.f);
  EXPECT_EQ(count("crate contact ground"), 1);
}

TEST_F(Physics, DynamicBodyHittingAKinematicCarReportsBothWays) {
  Entity* car = entity("car", {0, 0, 0});
  car->layer = 12;
  body(car, 1000, true);
  box(car, {2, 1.5f, 4});
  listen(car);
  Entity* bus = entity("bus", {0, 0, 10});
  auto* rb = body(bus, 1000);
  rb->useGravity = false;
  box(bus, {2, 2, 6});
  listen(bus);
  start();
  // The bus's front is at z = 7 and the car's near face at z = 2, so they meet after about half a
  // second of the one simulated.
  rb->setVelocity({0, 0, -10});
  seconds(1);
  EXPECT_EQ(count("bus contact car"), 1);
  EXPECT_EQ(count("car contact bus"), 1);
  EXPECT_EQ(car->worldPosition(), glm::vec3(0.f));  // kinematic: not pushed
}

// The collision matrix filters zones and contacts alike.
struct LayerCase {
  const char* name;
  int zoneLayer, bodyLayer;
  // Pairs of layers that do not meet. The order within a pair makes no difference, as the reversed
  // case shows.
  std::vector<std::array<int, 2>> ignore;
  bool expectEvents;
};

class PhysicsLayers : public PhysicsFixture, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(PhysicsLayers, MatrixDecides) {
  const LayerCase& c = GetParam();
  nlohmann::json ig = nlohmann::json::array();
  for (auto& p : c.ignore) ig.push_back({p[0], p[1]});
  // Takes the form a scene file would give it and is set before start(), so the pairs hold from
  // the first step.
  scene->settings = {{"physics", {{"ignore", ig}}}};
  Entity* zone = entity("zone", {0, 0.5f, 0});
  zone->layer = c.zoneLayer;
  box(zone, {2, 2, 2}, true);
  listen(zone);
  Entity* floor = entity("floor", {0, -3.5f, 0});
  // The floor shares the zone's layer, so the same pair decides both the trigger and the solid
  // contact. The floor's top is at y = -3, where a crate 1 m high rests at -2.5.
  floor->layer = c.zoneLayer;
  box(floor, {10, 1, 10});
  listen(floor);
  Entity* crate = entity("crate", {0, 0.5f, 0});
  crate->layer = c.bodyLayer;
  body(crate, 5);
  box(crate, {1, 1, 1});
  start();
  seconds(2);
  EXPECT_EQ(count("zone enter crate"), c.expectEvents ? 1 : 0);
  EXPECT_EQ(count("floor contact crate"), c.expectEvents ? 1 : 0);
  if (c.expectEvents)
    EXPECT_NEAR(crate->worldPosition().y, -2.5f, 0.05f);
  else
    EXPECT_LT(crate->worldPosition().y, -5.f);  // fell through the floor
}

// The second case ignores pairs that contain 12 or 13 but not the two together, so events must
// still come. The last one uses 31, the highest layer there is.
INSTANTIATE_TEST_SUITE_P(Cases, PhysicsLayers,
                         ::testing::Values(LayerCase{"SameLayer", 0, 0, {}, true},
                                           LayerCase{"OtherPairIgnored", 13, 12, {{12, 14}, {13, 13}}, true},
                                           LayerCase{"PairIgnored", 13, 12, {{12, 13}}, false},
                                           LayerCase{"PairIgnoredReversed", 13, 12, {{13, 12}}, false},
                                           LayerCase{"HighLayers", 31, 30, {{31, 30}}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Physics, BrokenLayerSettingsAreAContentErrorAndKeepTheDefaults) {
  // A pair with one number, a layer beyond 31, a number in place of the list, and a list in place
  // of the settings object.
  for (auto bad : {R"({"physics": {"ignore": [[1]]}})", R"({"physics": {"ignore": [[0, 32]]}})",
                   R"({"physics": {"ignore": 5}})", R"({"physics": []})"}) {
    EXPECT_THROW(physics.applySceneSettings(nlohmann::json::parse(bad)), ContentError) << bad;
  }
  // Settings without an ignore list leave the pair colliding. The next call gives the pair as 12,
  // 13 and the check asks for 13, 12, so the matrix has to be symmetric.
  physics.applySceneSettings(nlohmann::json::object());
  EXPECT_TRUE(physics.layersCollide(12, 13));
  physics.applySceneSettings(nlohmann::json::parse(R"({"physics": {"ignore": [[12, 13]]}})"));
  EXPECT_FALSE(physics.layersCollide(13, 12));
}

TEST_F(Physics, KinematicBodyHoldsStillAndFallsWhenReleased) {
  Entity* bus = entity("bus", {0, 10, 0});
  auto* rb = body(bus, 100, true);
  box(bus, {1, 1, 1});
  start();
  seconds(1);
  EXPECT_EQ(bus->worldPosition(), glm::vec3(0, 10, 0));
  EXPECT_TRUE(rb->isKinematic());
  rb->setKinematic(false);
  seconds(1);
  // One second of free fall is 0.5 * 9.81, about 4.9 m. Moving in fixed steps of 0.02 s ends up to
  // 0.1 m off that, which the tolerance covers.
  EXPECT_NEAR(bus->worldPosition().y, 10.f - 0.5f * 9.81f, 0.25f);
  EXPECT_LT(rb->velocity().y, -9.f);
  // Held again mid-fall: stops at once and stays.
  rb->setKinematic(true);
  // Read right after the switch: any speed left over from the fall would carry the body on from
  // here.
  float y = bus->worldPosition().y;
  seconds(0.5);
  EXPECT_FLOAT_EQ(bus->worldPosition().y, y);
}

TEST_F(Physics, CodeTeleportsADynamicBodyAndKinematicBodiesFollowTheirEntity) {
  ground();
  Entity* crate = entity("crate", {0, 0.5f, 0});
  body(crate, 10);
  box(crate, {1, 1, 1});
  Entity* lift = entity("lift", {5, 0.5f, 0});
  body(lift, 10, true);
  box(lift, {1, 1, 1});
  // Starts a quarter metre above the lift's top at y = 1 and lands within the first half second,
  // its centre at 1.25. When the lift has risen by 1 m it should be at 2.25.
  Entity* rider = entity("rider", {5, 1.5f, 0});
  body(rider, 1);
  box(rider, {0.5f, 0.5f, 0.5f});
  start();
  seconds(0.5);
  // Writing the entity's position moves the simulated body too; otherwise the next step would put
  // the crate back where physics last had it.
  crate->setWorldPosition({20, 0.5f, 3});  // like copying a parking position
  steps(1);
  EXPECT_NEAR(crate->worldPosition().x, 20.f, 1e-3f);
  for (int i = 0; i < 50; ++i) {  // the lift rises 1 m in 1 s and carries the rider
    lift->setWorldPosition({5, 0.5f + 0.02f * (i + 1), 0});
    steps(1);
  }
  EXPECT_NEAR(lift->worldPosition().y, 1.5f, 1e-4f);
  EXPECT_NEAR(rider->worldPosition().y, 2.25f, 0.1f);
}

// Passengers inside a moving bus neither push it nor are stopped by it.
TEST_F(Physics, RidersDoNotCollideWithTheBodyCarryingThem) {
  Entity* bus = entity("bus", {0, 5, 0});
  auto* rb = body(bus, 12000);
  rb->useGravity = false;
  // One solid box with the walker and the seat inside it. If they collided with it, they would be
  // pushed out and the bus would be slowed or turned.
  box(bus, {3, 3, 12});
  listen(bus);
  Entity* walker = entity("walker", {0, -1.2f, 2}, bus);
  auto* cc = walker->add<CharacterController>();
  Entity* seat = entity("seat", {0, 0, -3}, bus);
  body(seat, 1, true);
  box(seat, {0.5f, 0.5f, 0.5f});
  start();
  rb->setVelocity({0, 0, -5});
  for (int i = 0; i < 50; ++i) {
    // 1 m/s for 50 steps of 0.02 s is 1 m, so z goes from 2 to 3 in the bus's own space while the
    // bus travels 5 m the other way.
    cc->move({0, 0, 1}, float(Time::kFixedStep));  // walks down the aisle
    steps(1);
  }
  EXPECT_NEAR(rb->velocity().z, -5.f, 0.01f);
  EXPECT_NEAR(glm::length(rb->angularVelocity()), 0.f, 1e-3f);
  EXPECT_NEAR(walker->localPosition().z, 3.f, 0.05f);
  EXPECT_EQ(count("bus contact walker"), 0);
  EXPECT_EQ(count("bus contact seat"), 0);
}

// A collider whose ancestor is re-parented under a body becomes part of that body.
TEST_F(Physics, ReparentedCollidersJoinTheirNewBody) {
  Entity* cart = entity("cart", {0, 0, 0});
  auto* rb = body(cart, 10);
  rb->useGravity = false;
  box(cart, {1, 1, 1});
  Entity* prop = entity("prop", {0, 0, -5});
  // The collider sits below the entity that is moved, so the change of body has to reach further
  // down than the re-parented entity.
  Entity* shape = entity("shape", {0, 0, 0}, prop);
  box(shape, {1, 1, 1});
  start();
  steps(1);
  // Without a body above it, the collider's own entity is reported. Once it is part of the cart,
  // the hit names the cart and still gives the child's collider.
  EXPECT_EQ(physics.raycast({0, 5, -5}, {0, -5, -5}).entity, shape);
  prop->setParent(cart);
  rb->setVelocity({3, 0, 0});
  seconds(1);
  // Probes 3 m further along x, where one second at 3 m/s has taken the cart and with it the
  // shape.
  RaycastHit hit = physics.raycast({3, 5, -5}, {3, -5, -5});
  EXPECT_EQ(hit.entity, cart);
  EXPECT_EQ(hit.collider, shape->get<Collider>());
  EXPECT_NEAR(shape->worldPosition().x, 3.f, 0.1f);
}

TEST_F(Physics, FrozenBodyNeitherMovesNorTurns) {
  Entity* e = entity("driver", {0, 5, 0});
  auto* rb = body(e, 80);
  box(e, {0.5f, 1.8f, 0.5f});
  start();
  // A frozen body ignores the speeds set below and gravity too, which is why the position can be
  // compared exactly.
  rb->freezeAll();
  rb->setVelocity({3, 0, 0});
  rb->setAngularVelocity({0, 2, 0});
  seconds(1);
  EXPECT_EQ(e->worldPosition(), glm::vec3(0, 5, 0));
  EXPECT_NEAR(glm::angle(e->worldRotation()), 0.f, 1e-4f);
  // The first argument frees the position on all axes and the second keeps the rotation locked. 3
  // m/s for half a second then gives 1.5 m along x.
  rb->setFreeze(glm::bvec3(false), glm::bvec3(true));
  rb->setVelocity({3, rb->velocity().y, 0});
  seconds(0.5);
  EXPECT_NEAR(e->worldPosition().x, 1.5f, 0.05f);
  EXPECT_NEAR(rb->velocity().x, 3.f, 0.01f);
}

TEST_F(Physics, InactiveEntitiesHaveNoColliderInTheWorld) {
  Entity* g = ground();
  // Switched off before the start, so the collider has to be created when the entity is first
  // switched on. Each change is followed by a step before the ray is cast.
  g->setActive(false);
  start();
  steps(1);
  EXPECT_FALSE(physics.raycast({0, 5, 0}, {0, -5, 0}));
  g->setActive(true);
  steps(1);
  RaycastHit hit = physics.raycast({0, 5, 0}, {0, -5, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.entity, g);
  EXPECT_NEAR(hit.point.y, 0.f, 1e-4f);
  EXPECT_NEAR(hit.distance, 5.f, 1e-4f);
  // Disabling just the collider hides the ground from rays as well, with its entity still active.
  g->get<Collider>()->setEnabled(false);
  steps(1);
  EXPECT_FALSE(physics.raycast({0, 5, 0}, {0, -5, 0}));
}

TEST_F(Physics, RaycastTakesTheNearestSolidOnTheMaskedLayers) {
  Entity* near = entity("near", {0, 0, -5});
  near->layer = 3;
  box(near, {1, 1, 1});
  Entity* far = entity("far", {0, 0, -10});
  auto* rb = body(far, 1, true);
  (void)rb;
  Entity* farShell = entity("shell", {0, 0, 0}, far);
  box(farShell, {1, 1, 1});
  Entity* zone = entity("zone", {0, 0, -2});
  box(zone, {1, 1, 1}, true);
  start();
  steps(1);
  // The zone at z = -2 is closer, but rays pass through zones unless asked otherwise. The near box
  // has its face at -4.5.
  auto hit = physics.raycast({0, 0, 0}, {0, 0, -20});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.entity, near);
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  // The mask has one bit per layer. Clearing bit 3 lets the ray pass the near box and reach the
  // one behind it.
  hit = physics.raycast({0, 0, 0}, {0, 0, -20}, ~(1u << 3));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.entity, far);  // the body's entity, and the collider that was hit
  EXPECT_EQ(hit.collider, farShell->get<Collider>());
  // The last argument lets zones count as hits, so the nearest one now wins over the solid boxes.
  hit = physics.raycast({0, 0, 0}, {0, 0, -20}, kAllLayers, true);
  EXPECT_EQ(hit.entity, zone);
}

// Scenery and zones that code moves or switches are where rays find them from the next step on,
// in a small world and in one with more scenery than rays go through object by object.
class PhysicsRays : public PhysicsFixture, public ::testing::WithParamInterface<int> {};

TEST_P(PhysicsRays, FindSceneryWhereCodeLastPutIt) {
  // The rocks stand at z = 50, well away from the rays, and only make the world bigger. The
  // answers must be the same with and without them.
  for (int i = 0; i < GetParam(); ++i) box(entity("rock", {float(i) * 3.f, 0, 50}), {1, 1, 1});
  Entity* wall = entity("wall", {0, 0, -5});
  box(wall, {1, 1, 1});
  Entity* zone = entity("zone", {0, 0, -3});
  box(zone, {1, 1, 1}, true);
  start();
  steps(3);  // long enough for scenery to settle
  // Both cast the same ray anew at each call, so they show the world as it is after the latest
  // step; any also accepts zones.
  auto solid = [&] { return physics.raycast({0, 0, 0}, {0, 0, -20}); };
  auto any = [&] { return physics.raycast({0, 0, 0}, {0, 0, -20}, kAllLayers, true); };
  ASSERT_TRUE(solid());
  EXPECT_EQ(solid().entity, wall);
  EXPECT_NEAR(solid().distance, 4.5f, 1e-3f);
  EXPECT_EQ(any().entity, zone);
  wall->setWorldPosition({0, 0, -8});
  // The zone is now behind the wall, so even a ray that accepts zones meets the wall first, at 8 -
  // 0.5 = 7.5 m.
  zone->setWorldPosition({0, 0, -9});
  steps(1);
  EXPECT_NEAR(solid().distance, 7.5f, 1e-3f);
  EXPECT_EQ(any().entity, wall);
  zone->setWorldPosition({0, 0, -6});
  steps(3);
  ASSERT_TRUE(any());
  EXPECT_EQ(any().entity, zone);
  EXPECT_NEAR(any().distance, 5.5f, 1e-3f);
  wall->setActive(false);
  steps(1);
  EXPECT_FALSE(solid());
  wall->setActive(true);
  steps(1);
  EXPECT_NEAR(solid().distance, 7.5f, 1e-3f);
}

// The parameter is the number of rocks: an otherwise empty world, and one with 120.
INSTANTIATE_TEST_SUITE_P(Worlds, PhysicsRays, ::testing::Values(0, 120), [](const auto& info) {
  return info.param ? "After" + std::to_string(info.param) + "Steps" : std::string("Fresh");
});

// Every collider shape, probed by a ray from above; entities are scaled x2 in y to check scale.
struct ShapeCase {
  const char* name;
  // Sets up the collider, and whatever it takes its shape from, before the scene starts.
  std::function<void(Entity&, Collider&)> make;
  float top;  // world y where a ray straight down at x = z = 0 first hits
};

class ColliderShapes : public PhysicsFixture, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ColliderShapes, RayMeetsTheTopWhereExpected) {
  // The entity stands at y = 1 and doubles heights, so a point h above its origin in its own space
  // is expected at 1 + 2h.
  Entity* e = entity("thing", {0, 1, 0});
  e->setLocalScale({1, 2, 1});
  auto* c = e->add<Collider>();
  GetParam().make(*e, *c);
  start();
  steps(1);
  RaycastHit hit = physics.raycast({0, 20, 0}, {0, -20, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.entity, e);
  EXPECT_NEAR(hit.point.y, GetParam().top, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColliderShapes,
    ::testing::Values(ShapeCase{"Box",
                                [](Entity&, Collider& c) {
                                  // Half the height, doubled, is 1, so the top is at 2.
                                  c.size = {1, 1, 1};
                                },
                                2.f},
                      ShapeCase{"BoxWithCenter",
                                [](Entity&, Collider& c) {
                                  // The offset is scaled as well: the centre moves up by 1 to y =
                                  // 2, and the box reaches 1 further to 3.
                                  c.center = {0, 0.5f, 0};
                                },
                                3.f},
                      ShapeCase{"Sphere",
                                [](Entity&, Collider& c) {
                                  c.shape = "sphere";
                                  // The radius grows with the scale to 1, although only y is
                                  // stretched.
                                  c.radius = 0.5f;
                                },
                                2.f},
                      ShapeCase{"Capsule",
                                [](Entity&, Collider& c) {
                                  c.shape = "capsule";
                                  c.radius = 0.3f;
                                  // The height includes the round ends: half of 2, doubled, puts
                                  // the top at 3. With the caps added on top it would be 3.6.
                                  c.height = 2;
                                },
                                3.f},
                      ShapeCase{"MeshFromRenderer",
                                [](Entity& e, Collider& c) {
                                  c.shape = "mesh";
                                  auto* mr = e.add<MeshRenderer>();
                                  mr->mesh = "cylinder";
                                  // The shape follows the renderer's mesh and its size, here 1
                                  // high, which gives the same top as the box.
                                  mr->size = {2, 1, 2};
                                },
                                2.f},
                      ShapeCase{"PlaneRenderer",
                                [](Entity& e, Collider& c) {
                                  c.shape = "mesh";
                                  // A flat mesh has no thickness, so the ray meets it at the
                                  // entity's own height.
                                  e.add<MeshRenderer>()->mesh = "plane";
                                },
                                1.f},
                      ShapeCase{"CompoundOfChildren",
                                [](Entity& e, Collider& c) {
                                  c.shape = "compound";
                                  // The entity itself has no mesh; the shape comes from the child.
                                  // Its centre is at 1 + 2 = 3, and half its height, doubled, adds
                                  // 0.5.
                                  Entity* roof = e.scene().create("roof", &e);
                                  roof->setLocalPosition({0, 1, 0});
                                  roof->add<MeshRenderer>()->size = {3, 0.5f, 3};
                                },
                                3.5f},
                      ShapeCase{"Triangles",
                                [](Entity&, Collider& c) {
                                  c.shape = "mesh";
                                  // The triangle covers x = z = 0, where the ray comes down. Its
                                  // height of 0.25 doubles to 0.5 above the entity.
                                  c.vertices = {{-1, 0.25f, -1}, {1, 0.25f, -1}, {0, 0.25f, 1}};
                                  c.indices = {0, 1, 2};
                                },
                                1.5f}),
    [](const auto& info) { return std::string(info.param.name); });

// The character controller: flat walking, walls and steps.
struct WalkCase {
  const char* name;
  glm::vec3 velocity;
  float seconds;
  glm::vec3 expected;
  // Applies to x and z only; the height has its own fixed tolerance of 0.03.
  float tolerance;
};

class CharacterWalk : public PhysicsFixture, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(CharacterWalk, EndsWhereExpected) {
  const WalkCase& c = GetParam();
  ground();
  Entity* wall = entity("wall", {0, 1, -3.f});  // its face at z = -2.5
  box(wall, {4, 2, 1});
  Entity* stepBox = entity("step", {0, 0.1f, 3.5f});  // 0.2 m high, from z = 3 on
  box(stepBox, {4, 0.2f, 1});
  Entity* zone = entity("zone", {0, 1, 1.5f});
  box(zone, {4, 2, 0.5f}, true);
  listen(zone);
  Entity* walker = entity("walker", {0, 0, 0});
  auto* cc = walker->add<CharacterController>();
  start();
  // Rounded rather than cut off, because the division may end a hair below a whole number and
  // would then lose a step. 2 s are 100 steps.
  int n = int(std::lround(c.seconds / Time::kFixedStep));
  for (int i = 0; i < n; ++i) {
    cc->move(c.velocity, float(Time::kFixedStep));
    steps(1);
  }
  glm::vec3 p = walker->worldPosition();
  EXPECT_NEAR(p.x, c.expected.x, c.tolerance);
  EXPECT_NEAR(p.y, c.expected.y, 0.03f);
  EXPECT_NEAR(p.z, c.expected.z, c.tolerance);
  EXPECT_TRUE(cc->isGrounded());
  // The zone lies across the path around z = 1.5, so only walks that end beyond it are sure to
  // have gone through.
  if (c.expected.z > 1.5f) {
    EXPECT_EQ(count("zone enter walker"), 1);
  }
}

// Free walks end at speed times time: 1.2 * 2 = 2.4. At the wall the walker stops 0.3 m short of
// its face at -2.5, and one moving at a slant loses only the part of its speed that points into
// the wall.
INSTANTIATE_TEST_SUITE_P(
    Cases, CharacterWalk,
    ::testing::Values(WalkCase{"Flat", {1.2f, 0, 0}, 2.f, {2.4f, 0, 0}, 0.024f},
                      WalkCase{"Diagonal", {-0.6f, 0, 0.4f}, 2.f, {-1.2f, 0, 0.8f}, 0.012f},
                      WalkCase{"IntoAWall", {0, 0, -2}, 3.f, {0, 0, -2.2f}, 0.03f},
                      WalkCase{"SlidesAlongAWall", {1, 0, -2}, 2.f, {2, 0, -2.2f}, 0.05f},
                      WalkCase{"UpAStep", {0, 0, 1.5f}, 2.5f, {0, 0.2f, 3.7f}, 0.15f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Physics, CharacterFallsOntoTheGroundAndStands) {
  ground();
  Entity* walker = entity("walker", {0, 2, 0});
  auto* cc = walker->add<CharacterController>();
  start();
  for (int i = 0; i < 100; ++i) {
    // Asks for no movement at all, so the fall has to come from the controller and not from the
    // caller. Falling 2 m takes about 0.64 s of the 2 s simulated.
    cc->move({0, 0, 0}, float(Time::kFixedStep));
    steps(1);
  }
  EXPECT_NEAR(walker->worldPosition().y, 0.f, 0.03f);
  EXPECT_TRUE(cc->isGrounded());
}

}  // namespace
