// Animators driven headless on small scenes: parameters choose states, states move
// characters and tween transforms, and broken controller files say where they are broken.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/anim/animator.h"
#include "platform/content/content.h"
#include "platform/core/errors.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "support/names.h"
#include "support/scratch.h"
#include "support/trace.h"

using namespace cb;

namespace {

// Builds small scenes in code or JSON, hands them to an engine and steps it in frames of a fixed
// 1/60 s, so each result depends on frame counts and not on the wall clock. Most tests set
// parameters on an Animator after the scene is running, step frames, then read back its state,
// transform or pose. Entities must be created before start(), which gives the scene away. The
// library tests at the end need no engine and look only at what loading controller JSON accepts or
// reports.
constexpr double kFrame = 1.0 / 60;

// Member order matters: anims and scene are built with a reference to engine, so engine is
// declared first and destroyed last.
class AnimTest : public ::testing::Test {
 protected:
  void SetUp() override { engine.log().setQuiet(true); }

  // The controller is only a name at this point; it is looked up when the scene is set, which is
  // why a wrong name surfaces in start() and not here. The entity belongs to the scene, so the
  // returned pointer stays good only as long as that scene lives. Yaw is in degrees about Y, and 0
  // faces world -Z.
  Animator* character(const std::string& name, const std::string& ctl, glm::vec3 pos = {}, float yaw = 0) {
    Entity* e = scene->create(name);
    e->setLocalPosition(pos);
    e->setLocalEuler({0, yaw, 0});
    auto* a = e->add<Animator>();
    a->controller = ctl;
    return a;
  }
  // Callable once per test: the scene moves into the engine and the member is null afterwards.
  // Animator and Entity pointers taken earlier stay valid, since the scene object itself does not
  // move.
  void start() {
    engine.setScene(std::move(scene));
    engine.frame(kFrame);  // frame 0 has no length
  }
  // Rounds to the nearest whole frame, so a quotient that lands just under an integer does not
  // lose one: 2.0 s gives 120 frames. A time that is no multiple of a frame can come out up to
  // half a frame short, so tests that need a tween finished add one kFrame.
  void run(double seconds) {
    int n = int(std::lround(seconds / kFrame));
    for (int i = 0; i < n; ++i) engine.frame(kFrame);
  }

  Engine engine;
  AnimSystem anims{engine};  // loads content/animators.json
  std::unique_ptr<Scene> scene = std::make_unique<Scene>(engine, "Fixture");
};

// The expected distance is 1.2 m/s times 2 s times the time scale: 2.4 m at full speed, 1.2 m at
// half, and 0.00024 m at the near-standstill of 0.0001.
struct WalkCase {
  const char* controller;
  const char* param;
  double timeScale;
  double expected;  // metres after 2 s of unscaled time
};

// Inherits the engine and scene from AnimTest and takes the row from gtest, so each row runs in an
// engine of its own.
class WalkTest : public AnimTest, public ::testing::WithParamInterface<WalkCase> {};

// Yaw 90 turns the default facing of -Z to -X, so the distance walked is -p.x, while z must keep
// its starting 2 and y must stay on the floor.
TEST_P(WalkTest, WalkingCarriesTheCharacterAlongItsFacingInScaledTime) {
  const WalkCase& c = GetParam();
  Animator* a = character("walker", c.controller, {0, 0, 2}, 90);  // facing world -X
  start();
  engine.setTimeScale(c.timeScale);
  a->setBool("Sit", false);
  a->setBool(c.param, true);
  run(2.0);
  glm::vec3 p = a->entity().worldPosition();
  // The tolerance is relative, as a fixed one would swallow the whole 0.00024 m of the slowest
  // row. One percent of 2.4 m is 0.024 m, just over the 0.02 m walked in a single frame.
  EXPECT_NEAR(-p.x, c.expected, c.expected * 0.01);
  EXPECT_NEAR(p.z, 2, 1e-4);
  EXPECT_NEAR(p.y, 0, 1e-4);
  // The velocity is per second of scaled time, so it reads 1.2 at every time scale; only the
  // distance covered shrinks.
  EXPECT_NEAR(glm::length(a->rootVelocity()), 1.2, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Speeds, WalkTest,
                         ::testing::Values(WalkCase{"passenger", "Walk", 1.0, 2.4},
                                           WalkCase{"passenger", "Walk", 0.5, 1.2},
                                           WalkCase{"conductor", "walk", 1.0, 2.4},
                                           WalkCase{"conductor", "walk", 0.0001, 0.00024}),
                         [](const auto& info) {
                           // Names within a suite must be unique and may hold only letters, digits
                           // and underscores. The controller alone would repeat, so the time scale
                           // is added to it.
                           return std::string(info.param.controller) + "AtTimeScale" +
                                  cbtest::num(info.param.timeScale);
                         });

// The parameters are set in the order listed, all before the next frame, and the state is read
// after that one frame. An empty list checks the controller's default state.
struct StateCase {
  const char* controller;
  std::vector<std::pair<const char*, bool>> set;
  const char* expected;
};

// Every case gets its own character in one shared scene, which also shows that animators with the
// same controller keep separate parameters. The row with both idle and Walk true pins down
// priority: Walk wins.
TEST_F(AnimTest, ParametersChooseTheStateCaseSensitively) {
  const std::vector<StateCase> cases = {
      {"passenger", {}, "Sit"},
      {"passenger", {{"Stand", true}, {"Sit", false}}, "Stand"},
      {"passenger", {{"Stand", false}, {"idle", true}}, "idle"},
      {"passenger", {{"Walk", true}, {"idle", false}}, "Walk"},
      {"passenger", {{"walk", true}}, "Sit"},  // the conductor's spelling means nothing here
      {"passenger", {{"idle", true}, {"Walk", true}}, "Walk"},
      {"passenger", {{"StairDown", true}, {"idle", false}}, "StairDown"},
      {"conductor", {{"walk", true}, {"idle", false}}, "walk"},
      {"conductor", {{"Walk", true}}, "Sit"},
      {"conductor", {{"call", true}, {"idle", false}}, "call"},
      {"conductor", {{"Stand", true}, {"Sit", false}}, "Stand"},
      {"walker", {{"isRunning", true}}, "run"},
      {"walker", {{"isRunning", false}}, "idle"},
      {"door", {}, "closed"},
      {"door", {{"open", true}, {"close", false}}, "open"},
      {"door", {{"close", true}, {"open", false}}, "closed"},
      {"door", {{"Open", true}}, "closed"},
      {"gate", {{"up", true}, {"down", false}}, "up"},
      {"gate", {{"up", false}, {"down", true}}, "down"},
      {"ui_in_out", {{"in", true}, {"out", false}}, "in"},
      {"ui_in_out", {{"in", false}, {"out", true}}, "out"},
  };
  // Kept in step with cases, so index i is the same row in both.
  std::vector<Animator*> as;
  for (size_t i = 0; i < cases.size(); ++i)
    as.push_back(character("c" + std::to_string(i), cases[i].controller));
  start();
  for (size_t i = 0; i < cases.size(); ++i)
    for (auto& [p, v] : cases[i].set) as[i]->setBool(p, v);
  // A single frame must be enough for every row: state changes are not held back until a blend has
  // finished.
  engine.frame(kFrame);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(std::string(cases[i].controller) + " case " + std::to_string(i));
    EXPECT_EQ(as[i]->state(), cases[i].expected);
    // Rows such as passenger with "walk" set a name the controller lacks. Those sets are ignored
    // and would read back false, so the value is compared only for parameters that exist.
    for (auto& [p, v] : cases[i].set)
      if (as[i]->hasParameter(p)) {
        EXPECT_EQ(as[i]->getBool(p), v);
      }
  }
}

// The passenger spells it "Walk", so both sets and the read use an unknown name; three uses may
// produce one warning between them.
TEST_F(AnimTest, UnknownParameterWarnsOnceAndIsIgnored) {
  cbtest::TraceFile trace("anim");
  // Opened before the first setBool, so that the warning lands in the file that is read back
  // below.
  ASSERT_TRUE(engine.trace().open(trace.path()));
  Animator* a = character("p", "passenger");
  start();
  a->setBool("walk", true);
  a->setBool("walk", false);
  EXPECT_FALSE(a->getBool("walk"));
  engine.frame(kFrame);
  int warnings = 0;
  // The comparison adds 1 for a matching record and 0 otherwise; a record without text counts as
  // an empty string.
  for (auto& j : trace.read(engine, "log"))
    warnings += j.value("text", "").find("no parameter \"walk\"") != std::string::npos;
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(a->state(), "Sit");
}

// StairUp stays true long after the clip ends, so being idle at 1.5 s shows that a parameter held
// true does not start the climb again.
TEST_F(AnimTest, StairsClimbOnceThenHoldIdleUntilTheParameterLapses) {
  Animator* a = character("p", "passenger");
  start();
  const AnimState* up = a->definition()->state("StairUp");
  a->setBool("StairUp", true);
  run(1.5);  // longer than the clip
  EXPECT_EQ(a->state(), "idle");
  // Height and distance are the state's rates times the clip length, not times the 1.5 s that ran:
  // movement ends with the clip.
  EXPECT_NEAR(a->entity().worldPosition().y, up->climb * up->clip, 1e-3);
  EXPECT_NEAR(-a->entity().worldPosition().z, up->speed * up->clip, 1e-3);
  // Lowering the parameter for a frame is what arms the climb again; raising it below then counts
  // as a new request.
  a->setBool("StairUp", false);
  a->setBool("idle", true);
  engine.frame(kFrame);
  EXPECT_EQ(a->state(), "idle");
  a->setBool("StairUp", true);
  a->setBool("idle", false);
  engine.frame(kFrame);
  EXPECT_EQ(a->state(), "StairUp");  // climbs again once asked again
  a->setBool("Walk", true);          // a walk asked for during the climb follows it
  // The climb is not cut short by Walk. One second outlasts what is left of it, so the walk has
  // taken over by the end.
  run(1.0);
  EXPECT_EQ(a->state(), "Walk");
}

// The rotation is relative to the authored pose: a door placed at yaw 30 opens by -100 to -70, and
// closing brings it back to 30 rather than to 0.
TEST_F(AnimTest, DoorOpenTweenReachesItsTargetAfterItsDuration) {
  Animator* door = character("door", "door", {2, 1, 0}, 30);
  start();
  float duration = door->definition()->state("open")->tweens[0].duration;
  door->setBool("open", true);
  door->setBool("close", false);
  run(duration / 2);
  // The easing is left open here, so halfway only has to lie clearly between the two ends, from 29
  // down to -69.
  float halfway = door->entity().localEuler().y;
  EXPECT_LT(halfway, 30 - 1);
  EXPECT_GT(halfway, 30 - 99);
  // The extra frame covers the rounding in run(), so the tween has surely reached its end.
  run(duration / 2 + kFrame);
  EXPECT_NEAR(door->entity().localEuler().y, 30 - 100, 0.05);
  EXPECT_NEAR(glm::distance(door->entity().localPosition(), glm::vec3(2, 1, 0)), 0, 1e-5);
  door->setBool("open", false);
  door->setBool("close", true);
  run(duration + kFrame);
  EXPECT_NEAR(door->entity().localEuler().y, 30, 0.05);
}

TEST_F(AnimTest, TweensReachNamedChildrenAndStartFromAuthoredValues) {
  // Controllers are found by name in the global library, so this one must be added before start()
  // sets the scene. It stays there for the rest of the process, hence a name that no content uses.
  AnimLibrary::global().add(nlohmann::json::parse(R"({"controllers": {"test_barrier": {
      "parameters": ["up"], "default": "rest",
      "states": {"rest": {}, "up": {"tweens": [
        {"child": "arm", "rotation": [0, 0, 80], "duration": 1.5, "ease": "linear"},
        {"child": "light", "scale": [1, 1, 1], "from": {"scale": [0, 0, 0]}, "duration": 0.5}]}},
      "any": [{"to": "up", "when": {"up": true}}]}}})"),
                            "test");
  Animator* gate = character("gate", "test_barrier");
  // The tweens find their targets by these names among the animator's children.
  Entity* arm = scene->create("arm", &gate->entity());
  Entity* light = scene->create("light", &gate->entity());
  start();
  gate->setBool("up", true);
  engine.frame(kFrame);
  // The light is authored at scale 1, which is also the target. Only the explicit "from" of 0
  // makes it start small, so a value under 0.1 after one frame proves that it was applied.
  EXPECT_LT(light->localScale().x, 0.1f);
  // The frame already run is taken off, making 0.75 s in total: half of 1.5 s, so 40 of the 80
  // degrees.
  run(0.75 - kFrame);
  EXPECT_NEAR(arm->localEuler().z, 40, 0.1);  // linear: halfway at half time
  run(0.75 + kFrame);
  EXPECT_NEAR(arm->localEuler().z, 80, 0.05);
  EXPECT_NEAR(light->localScale().x, 1, 1e-5);
  EXPECT_NEAR(gate->entity().localEuler().z, 0, 1e-4);  // the animator's own entity stays
}

// The parameter is set while the animator is disabled; a whole second of frames must still leave
// the state and the position exactly as they were.
TEST_F(AnimTest, DisabledAnimatorNeitherChangesStateNorMoves) {
  Animator* a = character("p", "passenger");
  start();
  a->setEnabled(false);
  a->setBool("Walk", true);
  run(1.0);
  EXPECT_EQ(a->state(), "Sit");
  EXPECT_EQ(a->entity().worldPosition(), glm::vec3(0));
}

TEST_F(AnimTest, RootMotionGoesThroughThePhysicsMoverWhenThereIsOne) {
  struct Mover : RootMotionMover {
    glm::vec3 total{0.f};
    // Receives each frame's displacement, not a velocity, so the sum over 60 frames is the
    // distance walked: 60 times 0.02 m makes 1.2 m. Returning true tells the animator that the
    // move was handled, so it leaves the entity's transform alone.
    bool moveCharacter(Entity&, const glm::vec3& d, double) override {
      total += d;
      return true;
    }
  } mover;
  engine.provide<RootMotionMover>(&mover);
  Animator* a = character("p", "passenger");
  start();
  a->setBool("Walk", true);
  run(1.0);
  EXPECT_NEAR(-mover.total.z, 1.2, 0.012);
  EXPECT_EQ(a->entity().worldPosition(), glm::vec3(0));  // the body moves the entity, not us
  // The engine belongs to the fixture and outlives this local mover, so the pointer has to be
  // withdrawn before the test returns.
  engine.provide<RootMotionMover>(nullptr);
}

// Uses an engine of its own because the fixture has no physics world. The walker gets a
// CharacterController, so its root motion is resolved against the colliders.
TEST(AnimPhysicsTest, WalkingGoesThroughTheCharacterControllerAndStopsAtAWall) {
  Engine engine;
  engine.log().setQuiet(true);
  PhysicsWorld physics(engine);
  AnimSystem anims(engine);
  auto scene = std::make_unique<Scene>(engine, "Fixture");
  Entity* ground = scene->create("ground");
  ground->setLocalPosition({0, -0.5f, 0});
  // One metre thick and centred at -0.5, so its top is at y = 0, where the walker stands.
  ground->add<Collider>()->size = {40, 1, 40};
  Entity* wall = scene->create("wall");
  wall->setLocalPosition({0, 1, -3});
  wall->add<Collider>()->size = {10, 2, 1};  // its face at z = -2.5
  Entity* walker = scene->create("walker");
  walker->add<CharacterController>();
  auto* a = walker->add<Animator>();
  a->controller = "passenger";
  engine.setScene(std::move(scene));
  engine.frame(kFrame);
  a->setBool("Walk", true);
  for (int i = 0; i < 60; ++i) engine.frame(kFrame);
  EXPECT_NEAR(-walker->worldPosition().z, 1.2, 0.05);  // free walking: the state's speed
  // Three seconds of walking in total would reach 3.6 m, well past the wall's face at 2.5 m, so
  // only a collision can explain a shorter distance.
  for (int i = 0; i < 120; ++i) engine.frame(kFrame);
  // The capsule's centre stops one radius short of the face. The band is wider on the near side,
  // leaving room for a small gap kept from the wall.
  float radius = walker->get<CharacterController>()->radius;
  EXPECT_LT(-walker->worldPosition().z, 2.5 - radius + 0.05);  // held by the wall
  EXPECT_GT(-walker->worldPosition().z, 2.5 - radius - 0.1);
}

// Reads the pelvis height as a measure of the blend: under 0.7 seated, over 0.9 upright, and
// strictly between the two after the first frame of the change.
TEST_F(AnimTest, PosesFollowTheStateAndBlendOnChange) {
  Animator* a = character("p", "passenger");
  start();
  float seated = a->pose().pelvisHeight;
  EXPECT_LT(seated, 0.7f);
  a->setBool("Walk", true);
  engine.frame(kFrame);
  float blending = a->pose().pelvisHeight;
  EXPECT_GT(blending, seated);
  EXPECT_LT(blending, 0.9f);  // still on its way up after one frame
  run(0.5);
  EXPECT_GT(a->pose().pelvisHeight, 0.9f);
  // Walking swings the legs in opposition.
  bool swung = false;
  // One second of walking. Legs hanging still would also satisfy the opposition check, so swung
  // records that a hip really passed 15 degrees.
  for (int i = 0; i < 60; ++i) {
    engine.frame(kFrame);
    const Pose& p = a->pose();
    EXPECT_NEAR(p.hipL, -p.hipR, 1e-3);
    swung = swung || std::fabs(p.hipL) > 15;
  }
  EXPECT_TRUE(swung);
  EXPECT_EQ(a->poseKind(), PoseKind::Walk);
}

// The lookup fails inside setScene, before any frame runs. The message must give the scene file,
// the entity's path, the field and the bad name, so that an author can find the typo.
TEST_F(AnimTest, UnknownControllerIsAContentErrorAtSceneLoad) {
  character("p", "pasenger");
  // Only a label for the message here; the scene was built in code and nothing is read from that
  // path.
  scene->sourceFile = "content/scenes/GamePlay.json";
  try {
    engine.setScene(std::move(scene));
    FAIL() << "expected a content error";
  } catch (const ContentError& e) {
    std::string m = e.what();
    EXPECT_NE(m.find("content/scenes/GamePlay.json: /p: Animator.controller"), std::string::npos) << m;
    EXPECT_NE(m.find("\"pasenger\""), std::string::npos) << m;
  }
}

// The component types must be registered before the library can build an Animator from JSON. This
// covers the authored fields that the code-built scenes leave at their defaults.
TEST_F(AnimTest, AuthoredAnimatorsLoadFromAScene) {
  Registry reg;
  registerAnimTypes(reg);
  ContentLibrary content(CB_SOURCE_CONTENT_DIR, reg);
  auto loaded = content.loadSceneText(engine, R"({"name": "T", "entities": [
      {"name": "door", "components": [{"type": "Animator", "controller": "door"}]},
      {"name": "fig", "rotation": [0, 180, 0], "components": [{"type": "Animator", "controller": "passenger",
        "forwardAxis": [1, 0, 0], "playbackSpeed": 2, "applyRootMotion": true}]}]})",
                                      "t.json");
  engine.setScene(std::move(loaded));
  engine.frame(kFrame);
  Animator* fig = engine.scene()->findByName("fig")->get<Animator>();
  EXPECT_EQ(engine.scene()->findByName("door")->get<Animator>()->state(), "closed");
  fig->setBool("Walk", true);
  // Half a second at 1.2 m/s and playback speed 2 covers 1.2 m.
  run(0.5);
  // Facing local +X turned by 180 degrees: walks along world -X, twice as fast.
  EXPECT_NEAR(fig->entity().worldPosition().x, -1.2, 0.012);
}

// Each document has one mistake, and the error must point at it with a JSON path. A fresh library
// per case lets the last check show that a rejected document leaves no controller behind.
TEST(AnimLibraryTest, BrokenControllerFilesNameTheFileAndThePath) {
  struct Case {
    const char* doc;
    const char* message;
  };
  const Case cases[] = {
      {R"({"controllers": {"x": {"default": "a", "states": {"a": {"speed": "fast"}}}}})",
       "f.json: /controllers/x/states/a/speed: expected a number, got \"fast\""},
      {R"({"controllers": {"x": {"default": "b", "states": {"a": {}}}}})",
       "f.json: /controllers/x/default: expected the name of one of the controller's states, got \"b\""},
      {R"({"controllers": {"x": {"parameters": ["p"], "default": "a", "states": {"a": {}}, "any": [{"to": "a", "when": {"P": true}}]}}})",
       "f.json: /controllers/x/any/0/when/P: expected a parameter of the controller"},
      {R"({"controllers": {"x": {"default": "a", "states": {"a": {"pose": "dance"}}}}})",
       "f.json: /controllers/x/states/a/pose: expected a pose"},
      {R"({"controllers": {"x": {"default": "a", "states": {"a": {"transitions": [{"to": "a", "exit": true}]}}}}})",
       "f.json: /controllers/x/states/a/transitions/0/exit: expected a clip length"},
      {R"({"controllers": {"x": {"default": "a", "states": {"a": {"tweens": [{"rotation": [0, 1]}]}}}}})",
       "f.json: /controllers/x/states/a/tweens/0/rotation: expected an array of 3 numbers"},
      {R"({"controllers": {"x": {"default": "a", "states": {"a": {"sped": 1}}}}})",
       "f.json: /controllers/x/states/a/sped: expected one of the fields"},
      {R"({"controlers": {}})", "f.json: /controlers: expected one of the fields"},
  };
  for (auto& c : cases) {
    AnimLibrary lib;
    try {
      lib.add(nlohmann::json::parse(c.doc), "f.json");
      ADD_FAILURE() << "no error for " << c.doc;
    } catch (const ContentError& e) {
      // rfind from position 0 matches only at the start, so the message has to begin with this
      // text but may go on with more detail.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
    EXPECT_TRUE(lib.empty());
  }
}

// Both a missing file and a truncated one must arrive as ContentError, so callers need not handle
// the JSON parser's own exceptions.
TEST(AnimLibraryTest, UnreadableAndMalformedFilesAreContentErrors) {
  AnimLibrary lib;
  EXPECT_THROW(lib.load("/nonexistent/animators.json"), ContentError);
  cbtest::Scratch dir("anim");
  std::string path = dir.write("bad_animators.json", "{\"controllers\": {");
  try {
    lib.load(path);
    FAIL();
  } catch (const ContentError& e) {
    // Only the start is compared, as what follows may carry the parser's own wording.
    EXPECT_EQ(std::string(e.what()).rfind(path + ": not valid JSON", 0), 0u) << e.what();
  }
}

}  // namespace
