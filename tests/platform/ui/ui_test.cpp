// Buttons pressed by path and by finger, layout on different screens, fades, the joystick.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/registry.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/ui_fixture.h"
#include "platform/vehicle/touch_controls.h"
#include "support/trace.h"

using namespace cb;
using namespace cbtest;

namespace cbtest {
// Supplies the registry that UiTest::load parses every scene with. A component type or action
// named in a test's JSON has to be registered here first, and Counter's action names are the ones
// the bindings below use.
Registry& uiTestRegistry() {
  // Built on first use and then shared by all tests in the program, so nothing should change it
  // afterwards.
  static Registry reg = [] {
    Registry r;
    registerUiTypes(r);
    registerTouchControlTypes(r);
    r.type<Counter>("Counter")
        .action("Hit", &Counter::Hit)
        .action("Add", &Counter::Add)
        .action("Set", &Counter::Set);
    return r;
  }();
  return reg;
}
}  // namespace cbtest

namespace {

// A centred element of the 1920 x 1080 reference screen: `pos` from the centre, y up.
std::string button(const std::string& name, glm::vec2 pos, glm::vec2 size, const std::string& binding,
                   const std::string& extra = "") {
  // `extra` is pasted right after the position and must bring its own leading comma; `binding`
  // becomes the last fields of the Button component. Keep the arguments short: snprintf cuts the
  // text at 511 characters, which would leave broken JSON.
  char buf[512];
  std::snprintf(buf, sizeof buf,
                R"({"name": "%s", "position": [%g, %g, 0] %s, "components": [
                     {"type": "RectTransform", "size": [%g, %g]}, {"type": "Image"}, {"type": "Button", "target": "/Logic", %s}]})",
                name.c_str(), pos.x, pos.y, extra.c_str(), size.x, size.y, binding.c_str());
  return buf;
}

// Turns the tests' centre-based, y-up points into screen points with a top-left origin: {150, 0}
// becomes {1110, 540} and {0, 400} becomes {960, 140}. It holds only while the screen is 1920 x
// 1080.
glm::vec2 screenAt(glm::vec2 fromCentre) { return {960.f + fromCentre.x, 540.f - fromCentre.y}; }

// --------------------------------------------------------------- press by path

class PressTest : public UiTest {
 protected:
  // The buttons all sit on the same spot, which does not matter here because they are pressed by
  // path and not by position. Each of the later entries blocks a press in a different way, and the
  // "Off" canvas is disabled while its entity stays active.
  void SetUp() override {
    load(
        R"([{"name": "Logic", "components": [{"type": "Counter"}]},
             {"name": "HUD", "components": [{"type": "Canvas"}], "children": [)" +
        button("hit", {0, 0}, {100, 100}, R"("action": "Hit")") + "," +
        button("add", {0, 0}, {100, 100}, R"("action": "Add", "arg": 3)") + "," +
        button("set", {0, 0}, {100, 100}, R"("action": "Set", "arg": 0.25)") + "," +
        button("horn", {0, 0}, {100, 100}, R"("down": "Add", "up": "Hit", "arg": 7)") + "," +
        button("hidden", {0, 0}, {100, 100}, R"("action": "Hit")", R"(, "active": false)") + "," +
        R"({"name": "panel", "active": false, "children": [)" +
        button("inner", {0, 0}, {100, 100}, R"("action": "Hit")") + "]}," +
        button("locked", {0, 0}, {100, 100}, R"("action": "Hit", "interactable": false)") + "," +
        R"({"name": "disabled", "components": [{"type": "RectTransform"}, {"type": "Button", "target": "/Logic", "action": "Hit", "enabled": false}]},)" +
        R"({"name": "plain", "components": [{"type": "RectTransform"}, {"type": "Image"}]})" +
        R"(]},
             {"name": "Off", "components": [{"type": "Canvas", "enabled": false}], "children": [)" +
        button("b", {0, 0}, {100, 100}, R"("action": "Hit")") + "]}]");
  }
  // Returns the live list on /Logic, so a test can clear it between cases.
  std::vector<std::string>& calls() { return get<Counter>("/Logic").calls; }
};

TEST_F(PressTest, PressCallsTheBoundActionWithItsArgument) {
  struct Case {
    const char* path;
    std::vector<std::string> calls;
  };
  // std::to_string prints floats with six decimals, hence "Set 0.250000". The horn binds down and
  // up separately; its argument reaches Add, while Hit takes none.
  const Case cases[] = {
      {"/HUD/hit", {"Hit"}},
      {"/HUD/add", {"Add 3"}},
      {"/HUD/set", {"Set 0.250000"}},
      {"/HUD/horn", {"Add 7", "Hit"}},  // a tap is a down and an up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // One scene serves all the cases, so calls from the previous one must go first.
    calls().clear();
    EXPECT_TRUE(ui.pressable(c.path));
    EXPECT_TRUE(ui.press(c.path));
    EXPECT_EQ(calls(), c.calls);
  }
}

TEST_F(PressTest, HiddenOrNonInteractableButtonsIgnoreAPress) {
  // In order: inactive itself, inactive parent, not interactable, Button component disabled, no
  // Button at all, canvas disabled, and no such entity. The last must give false as well, not
  // throw.
  for (const char* path : {"/HUD/hidden", "/HUD/panel/inner", "/HUD/locked", "/HUD/disabled", "/HUD/plain",
                           "/Off/b", "/HUD/nothing"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(ui.pressable(path));
    EXPECT_FALSE(ui.press(path));
  }
  EXPECT_TRUE(calls().empty());
  // Shown again, the same button works.
  at("/HUD/panel").setActive(true);
  // The inner button was never inactive itself, so showing its parent is enough.
  EXPECT_TRUE(ui.press("/HUD/panel/inner"));
  EXPECT_EQ(calls(), std::vector<std::string>{"Hit"});
}

TEST_F(PressTest, ShownFollowsTheHierarchyAndCanvases) {
  EXPECT_TRUE(ui.shown("/HUD/hit"));
  EXPECT_FALSE(ui.shown("/HUD/panel/inner"));
  // The entity is active here; it is the disabled canvas above it that makes the answer false.
  EXPECT_FALSE(ui.shown("/Off/b"));
  EXPECT_FALSE(ui.shown("/HUD/nothing"));
  // Nothing in between has to be switched off: an inactive ancestor hides everything below it,
  // with no frame needed for the change to count.
  at("/HUD").setActive(false);
  EXPECT_FALSE(ui.shown("/HUD/hit"));
}

TEST_F(PressTest, PressesAreTraced) {
  cbtest::TraceFile file("ui");
  // The UiTest fixture opens no trace, so this test opens its own before pressing anything.
  ASSERT_TRUE(engine.trace().open(file.path()));
  EXPECT_TRUE(ui.press("/HUD/hit"));
  EXPECT_FALSE(ui.press("/HUD/locked"));
  cbtest::TraceLines buttons = file.read(engine, "button");
  EXPECT_EQ(cbtest::presses(buttons, "/HUD/hit"), 1);
  EXPECT_EQ(cbtest::presses(buttons, "/HUD/locked"), 0);
  // A refused press writes nothing, so the one accepted press accounts for the only line.
  EXPECT_EQ(buttons.size(), 1u);
}

TEST_F(UiTest, ABindingToAMissingActionIsAContentError) {
  // "Hti" is misspelt on purpose, since Counter registers "Hit".
  load(R"([{"name": "Logic", "components": [{"type": "Counter"}]},
           {"name": "HUD", "components": [{"type": "Canvas"}], "children": [)" +
       button("b", {0, 0}, {100, 100}, R"("action": "Hti")") + "]}]");
  // A bad binding does not throw out of load(). The engine is asked to quit with status 2, so the
  // mistake shows up at start and not only when somebody presses the button.
  EXPECT_TRUE(engine.quitRequested());
  EXPECT_EQ(engine.exitStatus(), 2);
}

// --------------------------------------------------------------- fingers

class TouchTest : public UiTest {
 protected:
  // Each area of the screen holds one overlap: two sibling buttons at the centre, two canvases on
  // the left, a plain image over a button on the right, and a button with an image and text on top
  // of it above. The Top canvas is listed before HUD, so only its sortOrder can put it in front.
  void SetUp() override {
    load(
        R"([{"name": "Logic", "components": [{"type": "Counter"}]},
             {"name": "Top", "components": [{"type": "Canvas", "sortOrder": 1}], "children": [)" +
        button("top", {-600, 0}, {200, 200}, R"("action": "Add", "arg": 1)") + R"(]},
             {"name": "HUD", "components": [{"type": "Canvas"}], "children": [)" +
        button("under", {0, 0}, {400, 400}, R"("action": "Hit")") + "," +
        button("over", {0, 0}, {200, 200}, R"("action": "Add", "arg": 2)") + "," +
        button("back", {-600, 0}, {200, 200}, R"("action": "Add", "arg": 3)") + "," +
        button("covered", {600, 0}, {200, 200}, R"("action": "Add", "arg": 4)") + "," +
        R"({"name": "cover", "position": [600, 0, 0], "components": [{"type": "RectTransform", "size": [300, 300]}, {"type": "Image"}]},)" +
        R"({"name": "labelled", "position": [0, 400, 0], "components": [{"type": "RectTransform", "size": [200, 100]}, {"type": "Image"},
              {"type": "Button", "target": "/Logic", "action": "Add", "arg": 5}],
            "children": [{"name": "label", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
              {"type": "Image"}, {"type": "Text", "text": "Go"}]}]})" +
        "]}]");
  }
  std::vector<std::string>& calls() { return get<Counter>("/Logic").calls; }
};

TEST_F(TouchTest, ATapHitsOnlyTheTopmostControl) {
  struct Case {
    const char* what;
    glm::vec2 at;  // from the screen centre, reference pixels, y up
    std::vector<std::string> calls;
  };
  // At {150, 0} the point is inside the 400 wide button, which reaches 200 from the centre, but
  // outside the 200 wide one, which reaches 100. The cover at {600, 0} has no Button, yet its
  // image takes the touch and the button beneath stays silent.
  const Case cases[] = {
      {"later sibling over an earlier one", {0, 0}, {"Add 2"}},
      {"the lower button outside the upper one", {150, 0}, {"Hit"}},
      {"a canvas of higher order, listed first", {-600, 0}, {"Add 1"}},
      {"a panel image covers a button", {600, 0}, {}},
      {"a label on a button is the button", {0, 400}, {"Add 5"}},
      {"nothing there", {0, -450}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls().clear();
    // tap() runs two frames, one for the finger down and one for it up, so the action has been
    // called by the time it returns.
    tap(screenAt(c.at));
    EXPECT_EQ(calls(), c.calls);
  }
}

TEST_F(TouchTest, MouseClicksHitLikeFingers) {
  // The pointer has to be in place before the button goes down, as the press lands wherever the
  // mouse is then.
  input.mouseMove(screenAt({0, 0}));
  input.mouseButton(true);
  step();
  EXPECT_TRUE(get<Button>("/HUD/over").held);
  EXPECT_TRUE(calls().empty());  // fires on release, not on press
  input.mouseButton(false);
  step();
  EXPECT_EQ(calls(), std::vector<std::string>{"Add 2"});
  EXPECT_FALSE(get<Button>("/HUD/over").held);
}

TEST_F(TouchTest, ReleasingAwayOrHidingTheButtonCancelsTheTap) {
  input.touch(0, TouchPhase::Began, screenAt({0, 0}));
  step();
  input.touch(0, TouchPhase::Moved, screenAt({0, -450}));
  step();
  // A button keeps its finger after the finger slides off: held stays true and only hovered drops.
  // The release fires the action only where the finger is still over the button, so this one calls
  // nothing.
  EXPECT_TRUE(get<Button>("/HUD/over").held);
  EXPECT_FALSE(get<Button>("/HUD/over").hovered);
  input.touch(0, TouchPhase::Ended, screenAt({0, -450}));
  step();
  EXPECT_TRUE(calls().empty());

  // Second half, with a fresh finger: this time the button goes away beneath it.
  input.touch(1, TouchPhase::Began, screenAt({0, 0}));
  step();
  at("/HUD/over").setActive(false);
  step();
  // Hiding ends the hold at the next frame, and showing the button again before the finger lifts
  // does not bring the hold back. Otherwise the release below would count as a tap.
  EXPECT_FALSE(get<Button>("/HUD/over").held);
  at("/HUD/over").setActive(true);
  input.touch(1, TouchPhase::Ended, screenAt({0, 0}));
  step();
  EXPECT_TRUE(calls().empty());
}

TEST_F(TouchTest, TwoFingersPressTwoButtons) {
  input.touch(0, TouchPhase::Began, screenAt({0, 0}));
  input.touch(1, TouchPhase::Began, screenAt({-600, 0}));
  // Both fingers go down within one frame and land on buttons in different canvases, so each
  // finger must be tracked by its own id.
  step();
  EXPECT_TRUE(get<Button>("/HUD/over").held);
  EXPECT_TRUE(get<Button>("/Top/top").held);
  input.touch(0, TouchPhase::Ended, screenAt({0, 0}));
  input.touch(1, TouchPhase::Ended, screenAt({-600, 0}));
  step(2);
  // Both lifts fall into the same frame, and the actions run in the order the lifts came in:
  // finger 0 on "over", then finger 1 on "top".
  EXPECT_EQ(calls(), (std::vector<std::string>{"Add 2", "Add 1"}));
}

// --------------------------------------------------------------- layout

TEST_F(UiTest, LayoutScalesReferencePixelsToTheScreen) {
  // Positions are offsets from the anchor with y up, and the pivot says which point of the element
  // sits there. Where the two anchors differ, size is added to the stretch between them, so a
  // negative size makes a margin. An element without a RectTransform fills its canvas.
  load(R"([{"name": "HUD", "components": [{"type": "Canvas"}], "children": [
    {"name": "corner", "position": [20, -30, 0], "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "size": [300, 100]}]},
    {"name": "centre", "position": [100, 50, 0], "components": [{"type": "RectTransform", "size": [200, 200]}], "children": [
      {"name": "child", "position": [10, 10, 0], "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [50, 50]}]}]},
    {"name": "strip", "position": [0, 10, 0], "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "size": [-40, 120]}]},
    {"name": "half", "scale": [0.5, 0.5, 1], "components": [{"type": "RectTransform", "size": [400, 200]}]},
    {"name": "full"}
  ]}])");
  struct Case {
    const char* path;
    UiRect ref;  // the rectangle on the 1920 x 1080 reference screen (top-left origin)
  };
  // Worked out: centre has x = 960 + 100 - 100 = 960 and y = 540 - 50 - 100 = 390. Its child hangs
  // from the parent's bottom left corner at {960, 590}, so x = 970 and y = 590 - 10 - 50 = 530.
  // The strip is 1920 - 40 = 1880 wide and starts at 1080 - 10 - 120 = 950. The half-scaled
  // element shrinks about its middle to 200 x 100.
  const Case cases[] = {
      {"/HUD/corner", {20, 30, 300, 100}},       {"/HUD/centre", {960, 390, 200, 200}},
      {"/HUD/centre/child", {970, 530, 50, 50}}, {"/HUD/strip", {20, 950, 1880, 120}},
      {"/HUD/half", {860, 490, 200, 100}},       {"/HUD/full", {0, 0, 1920, 1080}},
  };
  // All three are 16:9, so a single factor holds for both axes; 1280 wide gives 2/3, putting the
  // corner at x = 13.33.
  for (glm::ivec2 screen : {glm::ivec2(1280, 720), glm::ivec2(2560, 1440), glm::ivec2(1920, 1080)}) {
    ui.setScreenSize(screen);
    float s = float(screen.x) / 1920.f;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.path) + " at " + std::to_string(screen.x));
      UiRect r;
      ASSERT_TRUE(ui.screenRect(&at(c.path), r));
      EXPECT_NEAR(r.x, c.ref.x * s, 1e-3);
      EXPECT_NEAR(r.y, c.ref.y * s, 1e-3);
      EXPECT_NEAR(r.w, c.ref.w * s, 1e-3);
      EXPECT_NEAR(r.h, c.ref.h * s, 1e-3);
    }
  }
  // Other shapes scale by the smaller ratio: a 21:9 screen keeps the reference height and
  // gains width, a 4:3 one keeps the width and gains height; corners stay in their corners.
  struct Shape {
    glm::ivec2 screen;
    float scale;
  };
  // For 1600 x 1200 the ratios are 0.833 across and 1.111 down, and the smaller is used. The
  // canvas is then 1200 / 0.833 = 1440 reference pixels high, more than the 1080 it was designed
  // for.
  for (Shape sh : {Shape{{2560, 1080}, 1.f}, Shape{{1600, 1200}, 1600.f / 1920.f},
                   Shape{{1024, 768}, 1024.f / 1920.f}}) {
    SCOPED_TRACE(std::to_string(sh.screen.x) + "x" + std::to_string(sh.screen.y));
    ui.setScreenSize(sh.screen);
    UiRect r;
    ASSERT_TRUE(ui.screenRect(&at("/HUD/strip"), r));
    EXPECT_NEAR(r.x, 20 * sh.scale, 1e-2);
    // The strip stretches with the real screen width while its margins of 20 a side scale, so it
    // gains all the extra width.
    EXPECT_NEAR(r.w, sh.screen.x - 40 * sh.scale, 1e-2);
    EXPECT_NEAR(r.y + r.h, sh.screen.y - 10 * sh.scale, 1e-2);
    ASSERT_TRUE(ui.screenRect(&at("/HUD/corner"), r));
    EXPECT_NEAR(r.x, 20 * sh.scale, 1e-2);
    EXPECT_NEAR(r.y, 30 * sh.scale, 1e-2);
    EXPECT_NEAR(r.h, 100 * sh.scale, 1e-2);
    ASSERT_TRUE(ui.screenRect(&at("/HUD/centre"), r));  // the centre stays the centre
    // The two terms cancel: the element sits 100 to the right of the centre and its left edge is
    // half its width, also 100, back from there.
    EXPECT_NEAR(r.x, sh.screen.x * 0.5f + 100 * sh.scale - 100 * sh.scale, 1e-2);
  }
  // "match" blends the two ratios as before.
  get<Canvas>("/HUD").screenMatchMode = "match";
  ui.setScreenSize({2560, 1080});
  UiRect r;
  ASSERT_TRUE(ui.screenRect(&at("/HUD/strip"), r));
  // The ratios are 1.333 across and 1 down, and the blend is their geometric mean, about 1.155,
  // not the arithmetic 1.167.
  float s = std::sqrt(2560.f / 1920.f);
  EXPECT_NEAR(r.x, 20 * s, 1e-3);
  EXPECT_NEAR(r.w, 2560 - 40 * s, 1e-2);
  EXPECT_NEAR(r.y + r.h, 1080 - 10 * s, 1e-2);
  // Hidden elements have no rectangle.
  at("/HUD/centre").setActive(false);
  // The child is still active itself and loses its rectangle through its parent.
  EXPECT_FALSE(ui.screenRect(&at("/HUD/centre/child"), r));
}

TEST_F(UiTest, CanvasesAreLaidOutInSortOrder) {
  load(R"([{"name": "B", "components": [{"type": "Canvas", "sortOrder": 2}], "children": [{"name": "b1"}]},
           {"name": "A", "components": [{"type": "Canvas", "sortOrder": -1}], "children": [{"name": "a1"}, {"name": "a2"}]}])");
  std::vector<std::string> order;
  // layout() lists a canvas first and its children after it in scene order, then goes on to the
  // next canvas.
  for (const UiNode& n : ui.layout()) order.push_back(n.entity->name);
  // A has the lower sortOrder, -1 against 2, so it comes first although the scene lists it second.
  EXPECT_EQ(order, (std::vector<std::string>{"A", "a1", "a2", "B", "b1"}));
}

// A canvas that keeps clear of the banner lays out below it while it shows; one that does not
// (the banner's own) stays put; a hidden banner takes nothing.
TEST_F(UiTest, CanvasesKeepClearOfAShowingBanner) {
  // The banner is 96 high with its middle 48 below the top edge, so it covers exactly the top 96
  // reference pixels. "top" is 100 high with its middle 50 down, so it touches the upper edge of
  // whatever area its canvas is given, and "bottom" does the same below.
  load(
      R"([{"name": "Ads", "components": [{"type": "Canvas", "sortOrder": 9, "clearOfBanner": false}], "children": [
             {"name": "Banner", "position": [0, -48, 0], "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "size": [0, 96]}]}]},
           {"name": "HUD", "components": [{"type": "Canvas"}], "children": [
             {"name": "top", "position": [0, -50, 0], "components": [{"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "size": [300, 100]}]},
             {"name": "bottom", "position": [0, 50, 0], "components": [{"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "size": [300, 100]}]}]}])");
  // The system does not find banners by name; one counts only after it has been registered here.
  ui.addBanner(&at("/Ads/Banner"));
  for (glm::ivec2 screen : {glm::ivec2(1920, 1080), glm::ivec2(2560, 1080), glm::ivec2(1024, 768)}) {
    SCOPED_TRACE(screen.x);
    ui.setScreenSize(screen);
    // The same smaller-ratio scale the canvases use: 1024 x 768 gives 0.533, so the banner is 51.2
    // pixels high there.
    float k = std::min(screen.x / 1920.f, screen.y / 1080.f);
    UiRect top, bottom, banner;
    ASSERT_TRUE(ui.screenRect(&at("/HUD/top"), top));
    ASSERT_TRUE(ui.screenRect(&at("/HUD/bottom"), bottom));
    ASSERT_TRUE(ui.screenRect(&at("/Ads/Banner"), banner));
    EXPECT_NEAR(banner.y, 0, 1e-3);
    EXPECT_NEAR(ui.bannerBottom(), 96 * k, 1e-2);
    EXPECT_NEAR(top.y, 96 * k, 1e-2);  // drawn below the banner, not under it
    // Only the upper edge of the area moves; elements anchored at the bottom stay on the screen's
    // edge.
    EXPECT_NEAR(bottom.y + bottom.h, screen.y, 1e-2);
  }
  at("/Ads/Banner").setActive(false);
  UiRect top;
  ASSERT_TRUE(ui.screenRect(&at("/HUD/top"), top));
  EXPECT_NEAR(top.y, 0, 1e-3);
  // The banner is still registered. Hiding it is enough to give the space back, and showing it
  // needs no new call.
  EXPECT_EQ(ui.bannerBottom(), 0.f);
}

// A notch and a home bar: corner elements keep inside the safe area at the whole screen's
// scale, the banner goes below the notch's strip and what keeps clear of it below that, and a
// canvas-filling backdrop (and what it catches) still covers the whole screen.
TEST_F(UiTest, AnchoredElementsKeepInsideTheSafeArea) {
  load(
      R"([{"name": "Ads", "components": [{"type": "Canvas", "sortOrder": 9, "clearOfBanner": false}], "children": [
             {"name": "Banner", "position": [0, -48, 0], "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "size": [0, 96]}]}]},
           {"name": "HUD", "components": [{"type": "Canvas"}], "children": [
             {"name": "dim", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}, {"type": "Image"}]},
             {"name": "pause", "position": [-60, -60, 0], "components": [{"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "size": [100, 100]}]},
             {"name": "wheel", "position": [60, 60, 0], "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "size": [100, 100]}]}]}])");
  ui.addBanner(&at("/Ads/Banner"));
  ui.setScreenSize({2532, 1170});
  // The ratios are 1.319 across and 1.083 down, so the height decides.
  const float k = 1170.f / 1080.f;
  // The insets are left, top, right, bottom in screen pixels, not reference pixels, which is why
  // the sums below add them unscaled.
  ui.setSafeArea({141, 20, 141, 63});
  UiRect pause, wheel, dim, banner;
  ASSERT_TRUE(ui.screenRect(&at("/HUD/pause"), pause));
  ASSERT_TRUE(ui.screenRect(&at("/HUD/wheel"), wheel));
  ASSERT_TRUE(ui.screenRect(&at("/HUD/dim"), dim));
  ASSERT_TRUE(ui.screenRect(&at("/Ads/Banner"), banner));
  EXPECT_NEAR(pause.w, 100 * k, 1e-2) << "the whole screen's scale: a button keeps its size";
  // The button's middle is 60 in from the corner and half its size is 50, leaving a gap of 10
  // reference pixels to the edge of the usable area.
  EXPECT_NEAR(pause.x + pause.w, 2532 - 141 - 10 * k, 1e-2);
  // The offsets stack: the 20 pixel inset, the banner's 96 and the gap of 10, about 134.8 pixels
  // in all.
  EXPECT_NEAR(pause.y, 20 + 96 * k + 10 * k, 1e-2);
  EXPECT_NEAR(wheel.x, 141 + 10 * k, 1e-2);
  EXPECT_NEAR(wheel.y + wheel.h, 1170 - 63 - 10 * k, 1e-2);
  EXPECT_NEAR(banner.y, 20, 1e-2);
  // The backdrop stretches over its whole canvas with no margin, and so ignores both the insets
  // and the banner.
  EXPECT_NEAR(dim.x, 0, 1e-3);
  EXPECT_NEAR(dim.w, 2532, 1e-2);
  EXPECT_NEAR(dim.h, 1170, 1e-2);
  // Zero insets restore the plain layout at once; the wheel is back at its own gap of 10.
  ui.setSafeArea(glm::vec4(0.f));
  ASSERT_TRUE(ui.screenRect(&at("/HUD/wheel"), wheel));
  EXPECT_NEAR(wheel.x, 10 * k, 1e-2);
}

// Lines break at spaces; a paragraph's last line is never one word alone when the line before
// can spare one. Every character is 10 px wide here.
TEST(TextLayout, NoLoneWordOnTheLastLine) {
  // A fixed advance makes the widths in the table easy to count: 330 is room for 33 characters,
  // spaces included.
  auto advance = [](uint32_t, uint32_t) { return 10.f; };
  auto lines = [&](const std::string& s, float width) {
    std::vector<TextLine> out;
    layoutText(s, width, true, advance, out);
    std::vector<std::string> words;
    // Code points are narrowed to char here, so the texts in the table must stay plain ASCII.
    for (auto& l : out) words.push_back(std::string(l.cps.begin(), l.cps.end()));
    return words;
  };
  struct Case {
    const char* text;
    float width;
    std::vector<std::string> expected;
  };
  // Filling greedily, the first text would break after "50" at 30 characters and leave "coins"
  // alone. Words move down until the last line is at least half as long as the one above: "50
  // coins" is 8 against 27, not enough, and "earn 50 coins" is 13 against 22, which is. Likewise
  // "f g" is 3 against 9 and "e f g" is 5 against 7.
  const Case cases[] = {
      {"Watch a short video to earn 50 coins", 330, {"Watch a short video to", "earn 50 coins"}},
      {"missed their connection.", 140, {"missed their", "connection."}},  // nothing left to move
      {"one two three", 1000, {"one two three"}},
      {"a b c d e f g", 110, {"a b c d", "e f g"}},            // until the last line is half the one before
      {"first line\nsecond", 1000, {"first line", "second"}},  // a line break by hand is kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lines(c.text, c.width), c.expected);
  }
}

// --------------------------------------------------------------- fades

TEST_F(UiTest, AnOpacityFadeEndsAfterItsDurationInScaledTime) {
  load(R"([{"name": "HUD", "components": [{"type": "Canvas"}], "children": [
    {"name": "cover", "components": [{"type": "Image", "opacity": 0}]}]}])");
  // The second round repeats the same fade at half speed, so it has to take twice as many frames.
  for (double scale : {1.0, 0.5}) {
    SCOPED_TRACE(scale);
    engine.setTimeScale(scale);
    Image& im = get<Image>("/HUD/cover");
    // The round before ends halfway through a fade, so the opacity is put back to 0 first.
    im.setOpacity(0);
    im.fadeTo(1, 2.0);
    // Frames needed for 2 seconds of game time: 120 at full speed, 240 at half.
    int frames = int(std::lround(2.0 / (scale / 60.0)));
    step(frames / 2);
    EXPECT_NEAR(im.opacity(), 0.5f, 1e-3);
    // Stops one frame short of the end, so that the single step below has to finish the fade
    // exactly on time.
    step(frames / 2 - 1);
    EXPECT_LT(im.opacity(), 1.f);
    EXPECT_TRUE(im.fading());
    step();
    EXPECT_FLOAT_EQ(im.opacity(), 1.f);
    EXPECT_FALSE(im.fading());
    im.fadeTo(0, 3.0);  // a fade starts from where the last one left off
    // 90 frames at full speed or 180 at half, either way 1.5 of the 3 seconds, so half of the way
    // from 1 to 0.
    step(90 * int(1 / scale));
    EXPECT_NEAR(im.opacity(), 0.5f, 1e-3);
  }
}

// --------------------------------------------------------------- overlay

struct Label : Component {
  // Queues two labels with the same rectangle in each frame, the deeper one first. The depth
  // applies to the labels that follow the call and is back at 0 when this returns.
  void onOverlay() override {
    auto* ui = engine().service<UiSystem>();
    ui->setOverlayDepth(2);
    ui->overlayLabel({5, 40, 200, 50}, "back");
    ui->setOverlayDepth(0);
    ui->overlayLabel({5, 40, 200, 50}, "front");
  }
};

TEST_F(UiTest, OverlayLabelsAreKeptForTheFrameInDrawingOrder) {
  // Built by hand and not through load(), because Label is not in the test registry and has no
  // name that JSON could use.
  auto scene = std::make_unique<Scene>(engine, "Overlay");
  scene->create("l")->add<Label>();
  engine.setScene(std::move(scene));
  step();
  auto labels = ui.overlayLabels();
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].text, "back");  // higher depth first, so lower depth ends up on top
  EXPECT_EQ(labels[1].rect, (UiRect{5, 40, 200, 50}));
  // A second frame queues the same two labels again; if the list were not emptied between frames
  // there would be four.
  step();
  EXPECT_EQ(ui.overlayLabels().size(), 2u);  // one frame's worth, not accumulated
}

// --------------------------------------------------------------- joystick

TEST_F(UiTest, TheJoystickGivesMinusOneToOne) {
  // The stick is 200 wide, so a drag of 100 pixels from its centre is full deflection.
  load(R"([{"name": "Foot", "components": [{"type": "Canvas"}], "children": [
    {"name": "stick", "components": [{"type": "RectTransform", "size": [200, 200]}, {"type": "Image", "sprite": "circle"}, {"type": "Joystick"}],
     "children": [{"name": "handle", "components": [{"type": "RectTransform", "size": [80, 80]}, {"type": "Image", "sprite": "circle"}]}]}]}])");
  Joystick& j = get<Joystick>("/Foot/stick");
  struct Case {
    glm::vec2 drag;  // from the centre, screen pixels (y down)
    glm::vec2 value;
  };
  // Screen y runs down and the joystick's runs up, so dragging by -100 gives +1. Longer drags are
  // held to length 1 with their direction kept: {300, -300} is about 424 long and gives 0.707 on
  // both axes, not 1 and 1.
  const Case cases[] = {
      {{100, 0}, {1, 0}},   {{50, 0}, {0.5f, 0}}, {{0, -100}, {0, 1}},
      {{-100, 0}, {-1, 0}}, {{0, 300}, {0, -1}},  {{300, -300}, {0.70710678f, 0.70710678f}},
  };
  // Touching the exact centre first gives a zero value, so all that follows comes from the drag
  // alone.
  input.touch(0, TouchPhase::Began, screenAt({0, 0}));
  step();
  EXPECT_EQ(j.value(), glm::vec2(0.f));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.drag.x << "," << c.drag.y);
    // Each drag is measured from the centre, not from the previous case, so the order of the cases
    // makes no difference to their values.
    input.touch(0, TouchPhase::Moved, screenAt({0, 0}) + c.drag);
    step();
    EXPECT_NEAR(j.horizontal(), c.value.x, 1e-4);
    EXPECT_NEAR(j.vertical(), c.value.y, 1e-4);
  }
  // The handle follows the limited value and not the finger: 0.707 of the 100 pixel radius,
  // although the finger is 300 away on each axis.
  EXPECT_NEAR(at("/Foot/stick/handle").localPosition().x, 0.70710678f * 100, 1e-3);
  // Where the finger lifts does not matter; letting go brings the stick back to zero.
  input.touch(0, TouchPhase::Ended, screenAt({300, 300}));
  step();
  EXPECT_EQ(j.value(), glm::vec2(0.f));

  // With no finger on it: the script's value, then the arrow keys.
  ui.setJoystick({0, 1});
  EXPECT_EQ(j.value(), glm::vec2(0, 1));
  // The script's value comes before the keys, so it must be zeroed or the arrow key would not
  // show.
  ui.setJoystick({0, 0});
  input.keyDown("Right");
  // Half a second of frames gives the key's axis time to reach its full value.
  step(30);
  EXPECT_FLOAT_EQ(j.horizontal(), 1.f);
}

// --------------------------------------------------------------- slider

TEST_F(UiTest, DraggingASliderCallsItsFloatAction) {
  load(R"([{"name": "Logic", "components": [{"type": "Counter"}]},
           {"name": "HUD", "components": [{"type": "Canvas"}], "children": [
    {"name": "volume", "components": [{"type": "RectTransform", "size": [400, 40]}, {"type": "Image"},
      {"type": "Slider", "value": 1, "target": "/Logic", "action": "Set"}]}]}])");
  // The slider is 400 wide and centred, so it runs from -200 to 200, and a touch at -100 means
  // (-100 + 200) / 400 = 0.25. It takes effect on the way down, before any drag.
  input.touch(0, TouchPhase::Began, screenAt({-100, 0}));
  step();
  input.touch(0, TouchPhase::Moved, screenAt({-400, 0}));  // beyond the left end
  step();
  input.touch(0, TouchPhase::Ended, screenAt({-400, 0}));
  step();
  // Only two calls: neither loading with a value of 1 nor lifting the finger adds one, and the
  // drag past the end is held at 0.
  EXPECT_EQ(get<Counter>("/Logic").calls, (std::vector<std::string>{"Set 0.250000", "Set 0.000000"}));
  EXPECT_EQ(get<Slider>("/HUD/volume").value, 0.f);
}

// A stack shows its rows top down a gap apart, as many as fit after the kept head, and its
// arrow steps through the rest and round again; rows that grow with the text leave fewer to a group.
TEST_F(UiTest, ARowStackShowsWhatFitsAndPagesTheRest) {
  // A row hangs from the top of its parent, and "grows" lets its height follow the text scale,
  // which is how the second case below fits fewer rows.
  auto row = [](const char* name, int h) {
    return std::string(R"({"name": ")") + name +
           R"(", "components": [{"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "size": [400, )" +
           std::to_string(h) + R"(], "grows": true}]})";
  };
  // "keep" holds the first row, the head, in place while the others are paged, and "pager" names
  // the arrow. The arrow is itself a child of the stack but is not counted as a row.
  load(
      R"([{"name": "C", "components": [{"type": "Canvas"}], "children": [
            {"name": "stack", "components": [{"type": "RectTransform", "size": [800, 330]},
               {"type": "RowStack", "gap": 20, "keep": 1, "pager": "/C/stack/more"}], "children": [)" +
      row("head", 50) + "," + row("r1", 100) + "," + row("r2", 100) + "," + row("r3", 100) + "," +
      R"({"name": "more", "components": [{"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0], "size": [60, 60]}]}
            ]}]}])");
  auto& st = get<RowStack>("/C/stack");
  // Lists the children that currently have a rectangle. The names come out in the fixed order of
  // this loop, whatever their place on the screen.
  auto shown = [&] {
    std::string s;
    UiRect r;
    for (const char* n : {"head", "r1", "r2", "r3", "more"})
      if (ui.screenRect(&at(std::string("/C/stack/") + n), r)) s += std::string(s.empty() ? "" : " ") + n;
    return s;
  };
  struct Case {
    float text;
    // The stack is 330 high. At scale 1 the head and two rows take 50 + 20 + 100 + 20 + 100 = 290,
    // and a third row would make 410. At 1.5 the head and one row take 75 + 20 + 150 = 245, and a
    // second would make 415. The last entry of each list is the first group again, after the arrow
    // has gone round.
    std::vector<std::string> groups;  // what shows, then after each Next
  } cases[] = {{1.f, {"head r1 r2 more", "head r3 more", "head r1 r2 more"}},
               {1.5f, {"head r1 more", "head r2 more", "head r3 more", "head r1 more"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ui.setTextScale(c.text);
    // `first` is the index of the first paged row, so setting it to `keep` starts right after the
    // head, at r1. Without this the second case would begin wherever the first left off.
    st.first = st.keep;
    for (const std::string& want : c.groups) {
      EXPECT_EQ(shown(), want);
      // Runs after the last entry too, so the position is left in the middle of the pages when the
      // loop ends.
      st.Next();
    }
  }
  // under the head, a gap below it
  ui.setTextScale(1.f);
  // Back to the first group, since r1 has no rectangle while a later group is showing.
  st.first = st.keep;
  UiRect head, r1;
  ASSERT_TRUE(ui.screenRect(&at("/C/stack/head"), head));
  ASSERT_TRUE(ui.screenRect(&at("/C/stack/r1"), r1));
  // The gap is given in reference pixels and has to be scaled to the screen before comparing.
  float s = float(ui.screenSize().y) / 1080.f;
  EXPECT_NEAR(r1.y - (head.y + head.h), 20.f * s, 0.01f);
  // all of them fitting: no arrow
  at("/C/stack/r3").setActive(false);
  // An inactive row takes no space. The two that remain need 290 of the 330, everything fits on
  // one page and the arrow disappears.
  EXPECT_EQ(shown(), "head r1 r2");
}

}  // namespace
