// Per-type component lists and per-hook lists: what systems find without scanning the scene,
// and hooks that still run in content order whatever mix of classes the scene holds.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/registry.h"

using namespace cb;

namespace {

std::vector<std::string> calls;

struct Light : Component {
  std::string id;
};
struct Lamp : Light {  // a Light too
  void onFrame() override { calls.push_back("frame " + id); }
};
struct Sign : Component {
  std::string id;
  void onFrame() override { calls.push_back("frame " + id); }
  void onLateFrame() override { calls.push_back("late " + id); }
};
struct Quiet : Component {};
class Hidden : public Component {  // an override out of sight still counts
  void onFrame() override { calls.push_back("frame hidden"); }
};
struct Spawner : Component {
  Entity* target = nullptr;
  void onFrame() override {
    if (!target) return;
    target->add<Sign>()->id = "spawned";
    target = nullptr;
  }
};

static_assert(hooksOf<Quiet>() == 0);
static_assert(hooksOf<Light>() == 0);
static_assert(hooksOf<Lamp>() == kHookFrame);
static_assert(hooksOf<Sign>() == (kHookFrame | kHookLateFrame));
static_assert(hooksOf<Hidden>() == kHookFrame);

template <class T>
std::vector<Component*> listed(Scene& s) {
  std::vector<Component*> out;
  for (T* c : s.all<T>()) out.push_back(c);
  return out;
}

class KindsTest : public ::testing::Test {
 protected:
  void SetUp() override { calls.clear(); }
  Engine engine;
};

TEST_F(KindsTest, ListsHoldDerivedClassesInContentOrderAndFollowChanges) {
  auto owned = std::make_unique<Scene>(engine, "Fixture");
  Scene& scene = *owned;
  auto* a = scene.create("a")->add<Light>();
  auto* b = scene.create("b")->add<Lamp>();
  scene.create("c")->add<Quiet>();
  Entity* kept = scene.create("kept");
  kept->keepAcrossLoads = true;
  auto* k = kept->add<Light>();
  engine.setScene(std::move(owned));
  EXPECT_EQ(listed<Light>(scene), (std::vector<Component*>{a, b, k}));
  EXPECT_EQ(listed<Lamp>(scene), (std::vector<Component*>{b}));

  // Added after the list was first asked for, and switched off: still listed.
  auto* late = scene.create("late")->add<Lamp>();
  late->setEnabled(false);
  EXPECT_EQ(listed<Light>(scene), (std::vector<Component*>{a, b, k, late}));
  EXPECT_EQ(scene.entities()[1]->get<Light>(), b);
  EXPECT_EQ(scene.entities()[2]->get<Light>(), nullptr);

  // A scene load carries the kept entity over: it leaves the old scene's lists for the kept one's.
  EXPECT_TRUE(engine.keptScene().all<Light>().empty());
  engine.setSceneFactory([](Engine& e, const std::string& n) { return std::make_unique<Scene>(e, n); });
  engine.loadSceneNow("Next");
  EXPECT_EQ(listed<Light>(engine.keptScene()), (std::vector<Component*>{k}));
  EXPECT_TRUE(engine.scene()->all<Light>().empty());
}

TEST_F(KindsTest, HooksRunInContentOrderAcrossClassesAndReachLateComers) {
  auto scene = std::make_unique<Scene>(engine, "Fixture");
  scene->create("e")->add<Sign>()->id = "sign";
  scene->create("q")->add<Quiet>();
  auto* lamp = scene->create("l")->add<Lamp>();
  lamp->id = "lamp";
  scene->create("h")->add<Hidden>();
  auto* spawner = scene->create("s")->add<Spawner>();
  Entity* target = scene->create("t");
  spawner->target = target;
  engine.setScene(std::move(scene));
  engine.frame(1.0 / 60);
  EXPECT_EQ(calls, (std::vector<std::string>{"frame sign", "frame lamp", "frame hidden", "late sign"}));

  // The sign added during the first frame takes part from the second on, after its onBegin.
  calls.clear();
  engine.frame(1.0 / 60);
  EXPECT_EQ(calls, (std::vector<std::string>{"frame sign", "frame lamp", "frame hidden", "frame spawned",
                                             "late sign", "late spawned"}));
  lamp->setEnabled(false);
  calls.clear();
  engine.frame(1.0 / 60);
  EXPECT_EQ(calls, (std::vector<std::string>{"frame sign", "frame hidden", "frame spawned", "late sign",
                                             "late spawned"}));
}

TEST_F(KindsTest, ComponentsMadeByTheRegistryKnowTheirHooks) {
  Registry reg;
  reg.type<Sign>("Sign");
  reg.type<Quiet>("Quiet");
  auto scene = std::make_unique<Scene>(engine, "Fixture");
  Entity* e = scene->create("e");
  auto* sign = static_cast<Sign*>(e->addComponent(reg.make("Sign")));
  sign->id = "made";
  e->addComponent(reg.make("Quiet"));
  Scene& s = *scene;
  engine.setScene(std::move(scene));
  engine.frame(1.0 / 60);
  EXPECT_EQ(calls, (std::vector<std::string>{"frame made", "late made"}));
  EXPECT_EQ(s.withHook(kHookFrame).size(), 1u);
  EXPECT_TRUE(s.withHook(kHookOverlay).empty());
}

}  // namespace
