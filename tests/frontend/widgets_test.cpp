// The interface widgets on small fixture scenes built in code, run by the real engine.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "frontend/frontend.h"
#include "frontend/widgets.h"
#include "platform/core/engine.h"
#include "platform/core/mesh_renderer.h"
#include "platform/core/registry.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/ui.h"
#include "support/trace.h"

using namespace cb;

namespace {

class Widgets : public ::testing::Test {
 protected:
  Widgets() {
    engine.log().setQuiet(true);
    engine.trace().open(traceFile.path());
    engine.setPrefs(&prefs);
    scene = std::make_unique<Scene>(engine, "fixture");
  }
  ~Widgets() override { engine.shutdown(); }
  Entity* make(const char* name) {
    Entity* e = scene->create(name);
    e->add<RectTransform>();
    return e;
  }
  // The scene's first frame runs at time 0.
  void wake() {
    engine.setScene(std::move(scene));
    engine.frame(1.0 / 60);
  }
  void run(double seconds) {
    for (int i = 0; i < int(seconds * 60 + 0.5); ++i) engine.frame(1.0 / 60);
  }
  int logged(const char* text) { return int(cbtest::logTimes(traceFile.read(engine), text).size()); }

  cbtest::TraceFile traceFile{"widgets"};
  PrefsStore prefs;
  Engine engine;
  std::unique_ptr<Scene> scene;
};

// Each slide is its own type with its own target, so a panel carrying two of them is driven
// one at a time by type.
TEST_F(Widgets, EachSlideTypeHasItsOwnTarget) {
  registerWidgetTypes(Registry::global());
  struct {
    const char* type;
    glm::vec3 target;
  } cases[] = {{"MovePanelBottomToTop", {0, -1080, 0}}, {"MovePanelLeft", {2160, 0, 0}},
               {"MovePanelLeftToRight", {0, 0, 0}},     {"MovePanelRight", {0, 0, 0}},
               {"MovePanelRightToLeft", {-2160, 0, 0}}, {"MovePanelTopToBottom", {0, 1080, 0}}};
  for (auto& c : cases) {
    auto comp = Registry::global().make(c.type);
    auto* slide = dynamic_cast<MovePanel*>(comp.get());
    ASSERT_NE(slide, nullptr) << c.type;
    EXPECT_EQ(slide->newPos, c.target) << c.type;
    EXPECT_EQ(slide->SmoothTime, 0.5f);
  }
  Entity* panel = make("panel");
  auto* out = panel->add<MovePanelBottomToTop>();
  auto* in = panel->add<MovePanelRight>();
  EXPECT_EQ(panel->get<MovePanelRight>(), in);
  EXPECT_EQ(panel->get<MovePanelBottomToTop>(), out);
  EXPECT_EQ(panel->get<MovePanelLeft>(), nullptr);
}

TEST_F(Widgets, SlideSmoothsTowardsItsTargetAndStaysWhereItIsWhenSwitchedOff) {
  Entity* panel = make("panel");
  auto* slide = panel->add<MovePanelLeft>();
  wake();
  run(1.0);
  float x = panel->localPosition().x;
  EXPECT_GT(x, 0.88f * 2160) << "about nine tenths in the first second";
  EXPECT_LT(x, 0.93f * 2160);
  float most = x;
  for (int i = 0; i < 4 * 60; ++i) {
    engine.frame(1.0 / 60);
    most = std::max(most, panel->localPosition().x);
  }
  EXPECT_LE(most, 2160.f) << "never past the target";
  EXPECT_NEAR(panel->localPosition().x, 2160.f, 1.f);
  EXPECT_FLOAT_EQ(panel->localPosition().y, 0.f);

  panel->setLocalPosition({500, 0, 0});
  slide->setEnabled(false);
  run(1.0);
  EXPECT_EQ(panel->localPosition(), glm::vec3(500, 0, 0));
}

// The slides' targets put a panel out of view on a 16:9 screen. A 32:9 screen shows 960
// reference pixels more at each side, and a 5:4 one more at the top and bottom: a panel waiting
// there still shows nothing, a panel slid in is still in the middle, and the positions the slides
// reach are the same on every screen.
TEST_F(Widgets, APanelWaitingOutOfViewStaysOutOfViewOnEveryScreenShape) {
  UiSystem ui(engine, nullptr);
  engine.provide<UiSystem>(&ui);
  engine.addSystem(&ui);
  Entity* canvas = scene->create("Canvas");
  canvas->add<Canvas>();
  auto panel = [&](const char* name, glm::vec3 at) {
    Entity* e = scene->create(name, canvas);
    e->add<RectTransform>()->size = {1700, 900};
    e->setLocalPosition(at);
    return e;
  };
  Entity* right = panel("right", {2160, 0, 0});
  right->add<MovePanelLeft>();
  Entity* below = panel("below", {0, -1080, 0});
  below->add<MovePanelBottomToTop>();
  Entity* in = panel("in", {0, 0, 0});
  in->add<MovePanelRight>();
  wake();
  run(1.0);
  for (glm::ivec2 screen : {glm::ivec2(1920, 1080), glm::ivec2(2560, 1080), glm::ivec2(3840, 1080),
                            glm::ivec2(1280, 1024), glm::ivec2(1024, 768), glm::ivec2(720, 1280)}) {
    SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
    ui.setScreenSize(screen);
    for (Entity* away : {right, below}) {
      UiRect r;
      ASSERT_TRUE(ui.screenRect(away, r));
      bool offScreen = r.x >= screen.x || r.x + r.w <= 0 || r.y >= screen.y || r.y + r.h <= 0;
      EXPECT_TRUE(offScreen) << away->name << " at " << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
    UiRect r;
    ASSERT_TRUE(ui.screenRect(in, r));
    EXPECT_NEAR(r.x + r.w / 2, screen.x / 2.f, 0.5f);
    EXPECT_NEAR(r.y + r.h / 2, screen.y / 2.f, 0.5f);
  }
  EXPECT_EQ(right->localPosition(), glm::vec3(2160, 0, 0));
  EXPECT_EQ(below->localPosition(), glm::vec3(0, -1080, 0));
  engine.shutdown();
  engine.removeSystem(&ui);
}

TEST_F(Widgets, TypewriterTypesALetterPerPauseAndAgainAtEachShowing) {
  Entity* e = make("label");
  auto* label = e->add<Text>();
  label->text = "ab";
  auto* typer = e->add<AutoTypeText>();
  typer->sound = "typing";
  wake();  // shown at once: "Music" is missing, so each letter logs its sound
  EXPECT_EQ(label->text, "a");
  run(0.19);
  EXPECT_EQ(label->text, "a");
  run(0.02);
  EXPECT_EQ(label->text, "ab");
  run(0.5);
  EXPECT_EQ(label->text, "ab");
  EXPECT_EQ(logged("Sound"), 2);

  e->setActive(false);
  EXPECT_EQ(label->text, "");
  prefs.setInt("Music", 2);  // music on: no typing log
  e->setActive(true);
  EXPECT_EQ(label->text, "a") << "a second showing types its text again";
  run(0.25);
  EXPECT_EQ(label->text, "ab");
  EXPECT_EQ(logged("Sound"), 2);

  // Hidden halfway, shown again: the whole text once, never doubled.
  e->setActive(false);
  e->setActive(true);
  e->setActive(false);
  e->setActive(true);
  run(1.0);
  EXPECT_EQ(label->text, "ab");
}

TEST_F(Widgets, FpsShowsTheRateOrPause) {
  Entity* e = make("fps");
  auto* fps = e->add<Fps>();
  wake();
  run(0.2);
  EXPECT_EQ(fps->label, "FPS :60");
  EXPECT_EQ(fps->guiStyle.fontSize, 32.f);

  engine.setTimeScale(0.0001);  // paused
  Entity* later = engine.scene()->create("fps2");
  auto* paused = later->add<Fps>();
  run(0.05);
  EXPECT_EQ(paused->label, "Pause");
}

TEST_F(Widgets, BlinkKeepsExactlyOnePendingCall) {
  Material red, blue;
  Entity* e = scene->create("lamp");
  auto* r = e->add<MeshRenderer>();
  auto* blink = e->add<ColorChange>();
  blink->red = &red;
  blink->blue = &blue;
  wake();
  run(0.15);
  EXPECT_EQ(r->material(), &red);
  run(1.0);
  EXPECT_EQ(r->material(), &blue);
  run(1.0);
  EXPECT_EQ(r->material(), &red);
  run(60);
  EXPECT_EQ(engine.scheduler().callCount(), 1u);
}

TEST_F(Widgets, VolumeSliderWritesTheFloatAndKeepsTheMenuSwitch) {
  prefs.setInt("Music", 2);
  Entity* e = make("slider");
  auto* v = e->add<VolumeValueChange>();
  v->sound = e;
  wake();
  v->SetVolume(0.3f);
  EXPECT_FLOAT_EQ(prefs.getFloat("Music"), 0.3f);
  EXPECT_EQ(prefs.getInt("Music"), 2);
}

}  // namespace
