// The engine's lifecycle contract, on small scenes built in code.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/registry.h"

using namespace cb;

namespace {

// Builds small scenes in code, hands them to an Engine and checks which component hooks run, and
// in what order. Each Probe adds a line made of the hook's name and its own id to this shared
// list, and the tests compare the list or look up positions in it with indexOf(). The list
// outlives each test, so the fixture empties it first. A scene must be moved into the engine with
// setScene() or made by the scene factory before frames can run it.
std::vector<std::string> events;

struct Probe : Component {
  std::string id;
  void onCreate() override { events.push_back("create " + id); }
  void onBegin() override { events.push_back("begin " + id); }
  void onPhysicsStep() override { events.push_back("step " + id); }
  void onFrame() override { events.push_back("frame " + id); }
  void onZoneEnter(Entity& o) override { events.push_back("zone " + id + " " + o.name); }
  void onContact(Entity& o) override { events.push_back("contact " + id + " " + o.name); }
  void onShown() override { events.push_back("shown " + id); }
  void onHidden() override { events.push_back("hidden " + id); }
};

// The id is set only after add(), so the tests add probes before the scene goes to the engine. A
// line such as "create a" can then carry the id.
Probe* probe(Entity* e, std::string id) {
  auto* p = e->add<Probe>();
  p->id = std::move(id);
  return p;
}

// Gives the position of the first match, or SIZE_MAX if there is none. Tests compare with SIZE_MAX
// to show that an event did or did not happen.
size_t indexOf(const std::string& ev) {
  auto it = std::find(events.begin(), events.end(), ev);
  return it == events.end() ? SIZE_MAX : size_t(it - events.begin());
}

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override { events.clear(); }
  Engine engine;
  // Declared after engine because it is built from it, and so also destroyed before it.
  std::unique_ptr<Scene> scene = std::make_unique<Scene>(engine, "Fixture");
};

TEST_F(CoreTest, EveryCreateOfTheLoadRunsBeforeAnyBegin) {
  for (int i = 0; i < 3; ++i) {
    Entity* e = scene->create("e" + std::to_string(i));
    probe(e, std::to_string(i));
    probe(scene->create("child", e), std::to_string(i) + "c");
  }
  engine.setScene(std::move(scene));
  engine.frame(1.0 / 60);
  // lastCreate is overwritten by each create line, and firstBegin keeps the smallest index.
  // rfind(text, 0) == 0 tests for a prefix.
  size_t lastCreate = 0, firstBegin = SIZE_MAX;
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].rfind("create", 0) == 0) lastCreate = i;
    if (events[i].rfind("begin", 0) == 0) firstBegin = std::min(firstBegin, i);
  }
  // Three parents and three children make six, which shows that the ordering check below saw them
  // all.
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](auto& s) { return s.rfind("create", 0) == 0; }),
            6);
  EXPECT_LT(lastCreate, firstBegin);
}

TEST_F(CoreTest, BeginPrecedesFirstFrameAndFirstPhysicsStep) {
  Entity* late = scene->create("late");
  late->setActive(false);
  probe(scene->create("a"), "a");
  probe(late, "late");
  Engine& eng = engine;
  eng.setScene(std::move(scene));
  // Three frames make 0.05 s, enough for physics steps as well as frames to run.
  for (int i = 0; i < 3; ++i) eng.frame(1.0 / 60);
  // An entity that is inactive when its scene starts does not get even onCreate until it is
  // switched on.
  EXPECT_EQ(indexOf("create late"), SIZE_MAX);
  late->setActive(true);
  for (int i = 0; i < 3; ++i) eng.frame(1.0 / 60);
  for (std::string id : {"a", "late"}) {
    EXPECT_LT(indexOf("begin " + id), indexOf("frame " + id)) << id;
    EXPECT_LT(indexOf("begin " + id), indexOf("step " + id)) << id;
    EXPECT_LT(indexOf("create " + id), indexOf("begin " + id)) << id;
  }
}

TEST_F(CoreTest, DisabledComponentsGetZoneAndContactEventsButNoFrames) {
  Entity* a = scene->create("a");
  Entity* b = scene->create("b");
  Probe* pa = probe(a, "a");
  probe(b, "b");
  // Switched off before the scene starts, so onBegin never comes due during the test.
  pa->setEnabled(false);
  engine.setScene(std::move(scene));
  engine.frame(1.0 / 60);
  // One call informs both sides, each with the other entity as argument.
  engine.deliverZone(*a, *b, Engine::ZoneEvent::Enter);
  engine.deliverContact(*a, *b);
  EXPECT_NE(indexOf("zone a b"), SIZE_MAX);
  EXPECT_NE(indexOf("zone b a"), SIZE_MAX);
  EXPECT_NE(indexOf("contact a b"), SIZE_MAX);
  EXPECT_NE(indexOf("contact b a"), SIZE_MAX);
  EXPECT_EQ(indexOf("frame a"), SIZE_MAX);
  EXPECT_EQ(indexOf("begin a"), SIZE_MAX);
}

TEST_F(CoreTest, ShownAndHiddenFollowTheEffectiveState) {
  Entity* parent = scene->create("p");
  Entity* child = scene->create("c", parent);
  probe(child, "c");
  engine.setScene(std::move(scene));
  // Drops what starting the scene recorded, so the exact comparison below sees only the two
  // switches.
  events.clear();
  parent->setActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  // The child's own flag stays true. Only the effective state, which also depends on the parent,
  // changes.
  EXPECT_TRUE(child->activeSelf());
  parent->setActive(true);
  EXPECT_EQ(events, (std::vector<std::string>{"hidden c", "shown c"}));
}

TEST_F(CoreTest, LookUpsByTagNameAndPath) {
  Entity* root = scene->create("HUD");
  Entity* btn = scene->create("btn_open", root);
  btn->tag = "Button";
  Entity* hidden = scene->create("other", root);
  hidden->tag = "Button";
  hidden->setActive(false);
  Scene& s = engine.setScene(std::move(scene));
  EXPECT_EQ(s.findPath("/HUD/btn_open"), btn);
  EXPECT_EQ(s.findPath("/HUD/missing"), nullptr);
  // Both children carry the tag, but the search by tag passes over the inactive one, while paths
  // and child indexes still reach it.
  EXPECT_EQ(s.findWithTag("Button"), btn);
  EXPECT_EQ(s.countActiveWithTag("Button"), 1);
  EXPECT_EQ(root->child(1), hidden);
  EXPECT_EQ(root->child(2), nullptr);
  EXPECT_EQ(btn->find("../other"), hidden);
  btn->setActive(false);
  // With btn switched off as well, no active entity has the tag.
  EXPECT_EQ(s.findWithTag("Button"), nullptr);
}

TEST_F(CoreTest, TransformEulerOrderLookAtAndWorldCopies) {
  Entity* parent = scene->create("p");
  Entity* child = scene->create("c", parent);
  parent->setLocalPosition({10, 0, 0});
  parent->setLocalEuler({0, 90, 0});
  child->setLocalPosition({0, 0, -2});  // two metres ahead of the parent
  // The parent's 90 degree yaw turns the child's (0, 0, -2) into (-2, 0, 0), and adding the
  // parent's x of 10 gives 8.
  glm::vec3 w = child->worldPosition();
  EXPECT_NEAR(w.x, 8, 1e-4);  // +90 yaw turns -Z towards -X
  EXPECT_NEAR(w.z, 0, 1e-4);
  // z first, then x, then y
  glm::quat q = eulerToQuat({30, 40, 50});
  glm::quat expect = glm::angleAxis(glm::radians(40.f), glm::vec3(0, 1, 0)) *
                     glm::angleAxis(glm::radians(30.f), glm::vec3(1, 0, 0)) *
                     glm::angleAxis(glm::radians(50.f), glm::vec3(0, 0, 1));
  // q and -q are the same rotation, so the dot product may be 1 or -1.
  EXPECT_NEAR(std::abs(glm::dot(q, expect)), 1, 1e-5);
  glm::vec3 e = quatToEuler(q);
  EXPECT_NEAR(e.x, 30, 1e-3);
  EXPECT_NEAR(e.y, 40, 1e-3);
  EXPECT_NEAR(e.z, 50, 1e-3);

  Entity* other = scene->create("o");
  other->setLocalPosition({1, 2, 3});
  other->lookAt({1, 2, -10});
  EXPECT_NEAR(glm::length(other->forward() - glm::vec3(0, 0, -1)), 0, 1e-5);
  // The child sits under a moved and turned parent, so its local pose must be worked out anew for
  // the world pose to match.
  child->copyWorldPose(*other);
  EXPECT_NEAR(glm::length(child->worldPosition() - glm::vec3(1, 2, 3)), 0, 1e-4);
  EXPECT_NEAR(glm::length(child->forward() - other->forward()), 0, 1e-4);
}

TEST_F(CoreTest, SceneLoadAskedDuringAFrameTakesEffectAtTheNext) {
  int built = 0;
  engine.setBuildList({"One", "Two"});
  engine.setSceneFactory([&](Engine& e, const std::string& name) {
    ++built;
    auto s = std::make_unique<Scene>(e, name);
    auto* keep = s->create("keeper");
    // Only the entity from "One" is kept, so "Two" brings its own keeper beside it.
    keep->keepAcrossLoads = name == "One";
    probe(keep, name);
    return s;
  });
  engine.loadSceneNow("One");
  engine.frame(1.0 / 60);
  // Index 1 in the build list is "Two". The request only waits here, so the active scene is still
  // "One" until the next frame.
  engine.loadScene(1);
  EXPECT_EQ(engine.activeSceneName(), "One");
  engine.frame(1.0 / 60);
  EXPECT_EQ(engine.activeSceneName(), "Two");
  EXPECT_EQ(engine.activeSceneIndex(), 1);
  EXPECT_EQ(built, 2);
  // The kept entity of "One" lives on beside "Two" and keeps running.
  EXPECT_EQ(engine.keptScene().roots().size(), 1u);
  events.clear();
  engine.frame(1.0 / 60);
  EXPECT_NE(indexOf("frame One"), SIZE_MAX);
  EXPECT_NE(indexOf("frame Two"), SIZE_MAX);
}

// onFrame() uses target without a check, so a Holder whose target was never set meets the empty
// reference on its first frame.
struct Holder : Component {
  Ref<Entity> target;
  int pressed = 0;
  void Press() { ++pressed; }
  void onFrame() override { target->setActive(false); }
};

TEST_F(CoreTest, AnEmptyReferenceIsAContentErrorNotACrash) {
  Registry reg;
  reg.type<Holder>("Holder").field("target", &Holder::target).action("Press", &Holder::Press);
  Entity* e = scene->create("h");
  e->addComponent(reg.make("Holder"));
  // The error is expected, so its log line is kept out of the test output.
  engine.log().setQuiet(true);
  engine.setScene(std::move(scene));
  engine.frame(1.0 / 60);
  // The engine turns the failed reference into a request to quit with status 2, and frame()
  // returns normally.
  EXPECT_TRUE(engine.quitRequested());
  EXPECT_EQ(engine.exitStatus(), 2);
  const ActionInfo* a = reg.find("Holder")->action("Press");
  ASSERT_NE(a, nullptr);
  // The action is found by name and called on the component directly, with no frame needed.
  // Press() takes no parameter, so the 0 does not reach it.
  a->call(*e->components()[0], 0);
  EXPECT_EQ(static_cast<Holder&>(*e->components()[0]).pressed, 1);
}

}  // namespace
