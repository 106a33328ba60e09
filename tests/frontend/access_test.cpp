// The settings for every player on the game's own scenes, headless: each one kept across a
// restart, applied at once and reachable with the keys (Tab, Return) and the pad's ring; the
// controls page's remapping; the caption line, the vibration, the assists and the relaxed clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "level/gameplay.h"
#include "platform/input/input.h"
#include "platform/services/ad_mediation.h"
#include "platform/services/web_links.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/bus_vehicle.h"
#include "runtime/runtime.h"
#include "state/access.h"
#include "support/globals.h"
#include "support/press.h"
#include "support/scratch.h"

using namespace cb;

namespace {

const std::string kCard = "/Menu/Setting_panel/card";

// The menu scene on save data in a folder, so a second boot is a restart.
class Settings : public ::testing::Test {
 protected:
  void boot(const std::string& dir, const std::string& scene = "MainMenu") {
    rt.reset();
    RuntimeOptions o;
    o.headless = true;
    o.dataDir = dir;
    o.quiet = true;
    o.scene = scene;
    rt = std::make_unique<Runtime>(o);
    WebLinks::of(rt->engine).launch = false;
    cbtest::FreshGlobals::reset();
    rt->prefs->setInt("hom", 1);
    rt->prefs->setInt("rate", 1);
    rt->prefs->setInt("CarSelection", 1);
    AdMediation::of(rt->engine).init();
    rt->start();
    rt->step();
  }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) rt->step();
  }
  void key(const char* k) {
    rt->input->keyDown(k);
    run(1);
    rt->input->keyUp(k);
    run(1);
  }
  void pad(const char* b) {
    rt->input->padButton(b, true);
    run(1);
    rt->input->padButton(b, false);
    run(1);
  }
  // Tab until the ring is on `path`'s button (false when no number of presses gets there).
  bool tabTo(const std::string& path) {
    Entity* want = rt->ui->findPath(path);
    for (int i = 0; i < 80 && want; ++i) {
      if (rt->ui->focused() && &rt->ui->focused()->entity() == want) return true;
      key("Tab");
    }
    return false;
  }
  void openPage(const std::string& tab) {
    ASSERT_TRUE(cbtest::press(*rt->ui, "/Menu/Main_panel/settings"));
    run(30);
    ASSERT_TRUE(cbtest::press(*rt->ui, kCard + "/tabs/" + tab));
    run(2);
  }
  int pref(const char* k) { return rt->prefs->getInt(k); }

  std::unique_ptr<Runtime> rt;
};

struct SettingCase {
  const char* name;
  const char* tab;
  const char* button;  // under the page
  const char* key;
  int value;
  bool (*applied)(Runtime&);  // what the game does with it, at once
};

bool bigText(Runtime& rt) { return rt.ui->textScale() == 1.5f; }
bool captions(Runtime& rt) { return access::captionsOn(rt.engine); }
bool haptics(Runtime& rt) { return access::hapticsOn(rt.engine); }
bool steerAssist(Runtime& rt) { return rt.vehicles->assists().steerAssist; }
bool autoSpeed(Runtime& rt) { return rt.vehicles->assists().autoThrottle; }
bool relaxed(Runtime& rt) { return rt.prefs->getInt(keys::RelaxedClock) == 1; }  // read at a level's start
bool sensitive(Runtime& rt) { return rt.vehicles->assists().sensitivity > 1.04f; }

class EachSetting : public Settings, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(EachSetting, AppliesAtOnceIsKeptAndAnswersTheKeysAndThePad) {
  const SettingCase& c = GetParam();
  std::string dir = cbtest::scratchDir(cbtest::testId()).string();
  std::string path = kCard + "/" + c.tab + "/" + c.button;
  for (bool byPad : {false, true}) {
    boot(dir);
    openPage(c.tab);
    ASSERT_FALSE(c.applied(*rt)) << "the default is off";
    ASSERT_TRUE(tabTo(path)) << "the ring never reaches " << path;
    if (byPad)
      pad("a");
    else
      key("Return");
    EXPECT_EQ(pref(c.key), c.value);
    EXPECT_TRUE(c.applied(*rt)) << "not applied at once";
    // a restart keeps it
    boot(dir);
    EXPECT_EQ(pref(c.key), c.value);
    EXPECT_TRUE(c.applied(*rt));
    rt->prefs->setInt(c.key, 0);  // back to the default for the pad's turn
    rt->prefs->commit();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EachSetting,
    ::testing::Values(
        SettingCase{"TextSize", "access_page", "text_size/s150", keys::UiScale, 150, bigText},
        SettingCase{"Captions", "access_page", "captions/on", keys::Captions, 1, captions},
        SettingCase{"Vibration", "access_page", "vibration/on", keys::Haptics, 2, haptics},
        SettingCase{"SteerAssist", "assists_page", "steer_assist/on", keys::SteerAssist, 1, steerAssist},
        SettingCase{"AutoSpeed", "assists_page", "auto_speed/on", keys::AutoThrottle, 1, autoSpeed},
        SettingCase{"RelaxedClock", "assists_page", "relaxed/on", keys::RelaxedClock, 1, relaxed},
        SettingCase{"Sensitivity", "assists_page", "steer/more", keys::SteerSensitivity, 105, sensitive}),
    [](const auto& info) { return std::string(info.param.name); });

// With bigger text the rows grow half as big again, inside a card that keeps on the screen: on
// 4:3 the card grows with them; on 16:9 and wider, as tall as the screen already, it widens.
// The rows that no longer fit wait behind the page's arrow, which the keys reach as a finger does.
TEST_F(Settings, TheBiggerTextGrowsTheRowsInsideTheCardAndPagesTheRest) {
  const std::string page = kCard + "/access_page";
  for (glm::ivec2 screen : {glm::ivec2(1920, 1080), glm::ivec2(2400, 1080), glm::ivec2(1024, 768)}) {
    SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
    boot(cbtest::scratchDir(cbtest::testId()).string());
    rt->ui->setScreenSize(screen);
    openPage("access_page");
    UiRect card, row, grown, more, lang;
    ASSERT_TRUE(rt->ui->screenRect(rt->ui->findPath(page + "/text_size"), row));
    EXPECT_FALSE(rt->ui->screenRect(rt->ui->findPath(page + "/more"), more)) << "all four rows fit at 100 %";
    ASSERT_TRUE(cbtest::press(*rt->ui, page + "/text_size/s150"));
    run(2);
    ASSERT_TRUE(rt->ui->screenRect(rt->ui->findPath(kCard), card));
    ASSERT_TRUE(rt->ui->screenRect(rt->ui->findPath(page + "/text_size"), grown));
    EXPECT_NEAR(grown.w / row.w, 1.5f, 0.02f);
    EXPECT_NEAR(grown.h / row.h, 1.5f, 0.02f);  // text and buttons together
    EXPECT_GE(card.x, 0.f);
    EXPECT_GE(card.y, 0.f);
    EXPECT_LE(card.x + card.w, float(screen.x) + 0.5f);
    EXPECT_LE(card.y + card.h, float(screen.y) + 0.5f);
    EXPECT_TRUE(grown.x >= card.x && grown.x + grown.w <= card.x + card.w &&
                grown.y + grown.h <= card.y + card.h);
    EXPECT_FALSE(rt->ui->screenRect(rt->ui->findPath(page + "/language"), lang));
    ASSERT_TRUE(tabTo(page + "/more"));
    key("Return");
    EXPECT_TRUE(rt->ui->screenRect(rt->ui->findPath(page + "/language"), lang));
    EXPECT_FALSE(rt->ui->screenRect(rt->ui->findPath(page + "/text_size"), grown));
    key("Return");  // and round to the first rows
    EXPECT_TRUE(rt->ui->screenRect(rt->ui->findPath(page + "/text_size"), grown));
  }
}

// ---------------------------------------------------------------- remapping

TEST(ControlMapTable, RefusesWhatAnotherControlHoldsAndResets) {
  ControlMap m;
  struct Case {
    Control c;
    const char* key;
    std::string why;
  } cases[] = {
      {Control::Horn, "O", "TAKEN BY OPEN DOORS"},  // another control's key
      {Control::Horn, "W", "TAKEN BY ACCELERATE"},  // another control's second key
      {Control::Horn, "Escape", "RESERVED"},        // the interface's own
      {Control::Horn, "Tab", "RESERVED"},
      {Control::Horn, "J", ""},
      {Control::Throttle, "W", ""},  // its own second key: now the only one
  };
  for (const Case& k : cases) EXPECT_EQ(m.bindKey(k.c, k.key), k.why) << k.key;
  EXPECT_EQ(m.key(Control::Horn), "j");
  EXPECT_TRUE(m.alt(Control::Throttle).empty());
  EXPECT_EQ(m.bindPad(Control::Horn, "a"), "TAKEN BY OPEN DOORS");
  EXPECT_EQ(m.bindPad(Control::Horn, "up"), "NOT A PAD BUTTON");   // the ring's
  EXPECT_EQ(m.bindPad(Control::Brake, "rb"), "NOT A PAD BUTTON");  // driving is on the triggers
  EXPECT_EQ(m.bindPad(Control::Horn, "rb"), "");

  // the save data's form round-trips; a damaged entry loses only itself
  ControlMap back;
  EXPECT_EQ(back.load(m.savedKeys(), m.savedPads()), 0);
  EXPECT_EQ(back.savedKeys(), m.savedKeys());
  EXPECT_EQ(back.pad(Control::Horn), "rb");
  // an unknown name, a key another control holds, two empty entries, a missing key, a bad button
  EXPECT_EQ(back.load("horn=j,nonsense=q,camera=o,=,,pause", "open=zz"), 6);
  EXPECT_EQ(back.key(Control::Horn), "j");
  EXPECT_EQ(back.key(Control::Camera), "v");
  EXPECT_EQ(back.pad(Control::Open), "a");

  m.reset();
  EXPECT_EQ(m.savedKeys(), "");
  EXPECT_EQ(m.savedPads(), "");
  EXPECT_EQ(m.key(Control::Horn), "h");
}

TEST_F(Settings, TheControlsPageBindsByAPressRefusesAConflictAndResets) {
  std::string dir = cbtest::scratchDir(cbtest::testId()).string();
  boot(dir);
  openPage("controls_page");
  const std::string page = kCard + "/controls_page";
  auto label = [&](const std::string& p) { return rt->ui->findPath(page + p)->get<Text>()->text; };
  // horn (row 5): O is the doors' key
  ASSERT_TRUE(tabTo(page + "/rows/r2/c5/key"));
  key("Return");
  EXPECT_EQ(label("/rows/r2/c5/key/label"), "PRESS A KEY");
  key("O");
  EXPECT_EQ(label("/bar/note"), "O: TAKEN BY OPEN DOORS");
  EXPECT_EQ(label("/rows/r2/c5/key/label"), "H");
  EXPECT_EQ(rt->prefs->getString(keys::KeyMap), "");
  // J is free
  key("Return");
  key("J");
  EXPECT_EQ(label("/rows/r2/c5/key/label"), "J");
  EXPECT_EQ(rt->prefs->getString(keys::KeyMap), "horn=j");
  EXPECT_EQ(rt->input->controls().key(Control::Horn), "j");
  // the pad: camera (row 8, in the second group) onto the right shoulder
  ASSERT_TRUE(cbtest::press(*rt->ui, page + "/rows/more"));
  run(1);
  ASSERT_TRUE(tabTo(page + "/rows/r4/c8/pad"));
  pad("a");
  pad("rb");
  EXPECT_EQ(label("/rows/r4/c8/pad/label"), "RB");
  EXPECT_EQ(rt->prefs->getString(keys::PadMap), "camera=rb");

  boot(dir);  // kept
  EXPECT_EQ(rt->input->controls().key(Control::Horn), "j");
  EXPECT_EQ(rt->input->controls().pad(Control::Camera), "rb");
  openPage("controls_page");
  ASSERT_TRUE(cbtest::press(*rt->ui, page + "/bar/reset"));
  run(1);
  EXPECT_EQ(rt->prefs->getString(keys::KeyMap), "");
  EXPECT_EQ(rt->prefs->getString(keys::PadMap), "");
  EXPECT_EQ(rt->input->controls().key(Control::Horn), "h");
  EXPECT_EQ(label("/rows/r2/c5/key/label"), "H");
}

// ---------------------------------------------------------------- in the game scene

TEST_F(Settings, ARemappedKeyDrivesAndTheCaptionSaysWhatTheHornMeant) {
  std::string dir = cbtest::scratchDir(cbtest::testId()).string();
  boot(dir);
  rt->prefs->setString(keys::KeyMap, "throttle=i,horn=j");
  rt->prefs->setInt(keys::Captions, 1);
  rt->prefs->setInt("Levels", 6);
  rt->prefs->commit();
  boot(dir, "GamePlay");
  run(120);
  rt->input->keyDown("j");
  run(2);
  Entity* cap = rt->ui->findPath("/HUD/caption");
  ASSERT_NE(cap, nullptr);
  EXPECT_TRUE(cap->activeInHierarchy());
  EXPECT_EQ(cap->get<Text>()->text, "[Horn]");
  rt->input->keyUp("j");
  // the remapped throttle pedals, the old key does nothing
  rt->input->keyDown("Up");
  run(1);
  EXPECT_EQ(rt->vehicles->combined().throttle, 0.f);
  rt->input->keyUp("Up");
  rt->input->keyDown("i");
  run(1);
  EXPECT_EQ(rt->vehicles->combined().throttle, 1.f);
  rt->input->keyUp("i");
  // captions off: no line
  rt->prefs->setInt(keys::Captions, 0);
  run(1);
  EXPECT_FALSE(cap->activeInHierarchy());
}

TEST_F(Settings, VibrationBuzzesAtACrashOnlyWhenOn) {
  boot(cbtest::scratchDir(cbtest::testId()).string(), "GamePlay");
  int buzzes = 0;
  rt->haptics.rumble = [&](float, int) { ++buzzes; };
  Entity* crash = nullptr;
  for (SoundSource* s : rt->engine.scene()->all<SoundSource>())
    if (s->clip == "crash" && !crash) crash = &s->entity();
  ASSERT_NE(crash, nullptr);
  for (int setting : {0, 1, 2}) {
    rt->prefs->setInt(keys::Haptics, setting);
    buzzes = 0;
    rt->audio->play(*crash->get<SoundSource>());
    EXPECT_EQ(buzzes, setting == 2 ? 1 : 0) << "setting " << setting;  // off by default on the desktop
  }
  rt->haptics.onByDefault = true;  // the browser's phones
  rt->prefs->setInt(keys::Haptics, 0);
  buzzes = 0;
  rt->audio->play(*crash->get<SoundSource>());
  EXPECT_EQ(buzzes, 1);
}

TEST(Assists, OffLeaveEveryRequestAsItIsAndOnHelpOnlyThePlayer) {
  VehicleControls vc;
  DriveInput player{.throttle = 0, .steer = 1, .brake = 0};
  vc.set(DriveSource::Touch, player);
  float vmax = 60 / 3.6f;
  DriveInput off = vc.combined(vmax, vmax);
  EXPECT_EQ(off.steer, 1.f);
  EXPECT_EQ(off.throttle, 0.f);
  vc.setAssists({.sensitivity = 1.f, .steerAssist = true, .autoThrottle = true});
  DriveInput at = vc.combined(vmax, vmax), still = vc.combined(0, vmax);
  EXPECT_NEAR(at.steer, 0.5f, 1e-5f);  // less turn at speed
  EXPECT_EQ(still.steer, 1.f);
  EXPECT_GT(still.throttle, 0.f);  // a gentle speed held
  EXPECT_EQ(vc.combined(DriveAssists::kGentleKmh / 3.6f + 1, vmax).throttle, 0.f);
  // the bot (or a script) drives: its request as it is
  vc.set(DriveSource::Bot, {.throttle = 0.3f, .steer = 0.2f, .brake = 0});
  DriveInput bot = vc.combined(vmax, vmax);
  EXPECT_EQ(bot.steer, 1.f);
  EXPECT_EQ(bot.throttle, 0.3f);
}

TEST_F(Settings, TheRelaxedClockGivesHalfAsLongAgainAndKeepsItsStarsApart) {
  std::string dir = cbtest::scratchDir(cbtest::testId()).string();
  auto get = [&](const std::string& k) { return rt->prefs->getInt(k); };
  for (bool relaxedOn : {true, false}) {  // the relaxed first: nothing of it in the plain keys
    boot(dir);
    rt->prefs->setInt(keys::RelaxedClock, relaxedOn ? 1 : 0);
    rt->prefs->setInt("Levels", 2);
    rt->prefs->commit();
    boot(dir, "GamePlay");
    run(3);
    GamePlay* gp = GamePlay::instance;
    ASSERT_NE(gp, nullptr);
    int limit = gp->clock.time[1];
    EXPECT_EQ(gp->clockLimit(), relaxedOn ? access::relaxedLimit(limit) : limit);
    int relaxedStars = get(keys::relaxedStarsKey(2)), relaxedBest = get(keys::relaxedBestKey(2));
    rt->prefs->setInt("Comp", 1);  // parked at the drop-off
    rt->runUntil([&] { return gp->result.chkComp; }, 10);
    run(120);
    if (relaxedOn) {
      EXPECT_GT(get(keys::relaxedStarsKey(2)), 0);
      EXPECT_GT(get(keys::relaxedBestKey(2)), 0);
      EXPECT_EQ(get("Stars_2"), 0);
      EXPECT_EQ(get("BestTime_2"), 0);
      EXPECT_TRUE(gp->result.relaxed_mark->activeSelf()) << "the best marked as the relaxed clock's";
      Entity* first = gp->result.star_row->child(0);
      EXPECT_TRUE(first->find("relaxed")->activeSelf() && !first->child(0)->activeSelf())
          << "its stars in mint";
    } else {
      EXPECT_GT(get("Stars_2"), 0);
      EXPECT_GT(get("BestTime_2"), 0);
      EXPECT_EQ(get(keys::relaxedStarsKey(2)), relaxedStars);
      EXPECT_EQ(get(keys::relaxedBestKey(2)), relaxedBest);
      EXPECT_FALSE(gp->result.relaxed_mark->activeSelf());
      Entity* first = gp->result.star_row->child(0);
      EXPECT_TRUE(!first->find("relaxed")->activeSelf() && first->child(0)->activeSelf());
    }
  }
}

}  // namespace
