// What the store and the level pages say the player can do, the menu's faults mended, the
// click of every press, and two presses in one physics step, all on the real "MainMenu" scene.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "frontend/store.h"
#include "frontend/widgets.h"
#include "platform/audio/sound.h"
#include "platform/services/ad_mediation.h"
#include "platform/services/web_links.h"
#include "platform/ui/ui.h"
#include "runtime/runtime.h"
#include "state/access.h"
#include "state/keys.h"
#include "state/stars.h"
#include "support/globals.h"

using namespace cb;

namespace {

const std::string S = "/Menu/Store_panel";
const std::string L = "/Menu/Level_panel";

class Front : public ::testing::Test {
 public:  // the tables of cases below drive it
  void boot(const std::function<void(PrefsStore&)>& keys = {}) {
    RuntimeOptions o;
    o.memoryPrefs = true;
    o.quiet = true;
    o.scene = "MainMenu";
    rt = std::make_unique<Runtime>(o);
    WebLinks::of(rt->engine).launch = false;
    cbtest::FreshGlobals::reset();  // a boot is a fresh run of the game
    rt->prefs->setInt(keys::hom, 1);
    if (keys) keys(*rt->prefs);
    AdMediation::of(rt->engine).init();
    rt->start();
    rt->step();
  }
  void run(double s) {
    double end = rt->engine.time().time + s;
    rt->runUntil([&] { return rt->engine.time().time >= end - 1e-9; }, s + 1);
  }
  bool press(const std::string& p) { return rt->ui->press(p); }
  bool on(const std::string& p) { return rt->ui->shown(p); }
  bool self(const std::string& p) { return at(p).activeSelf(); }
  Entity& at(const std::string& p) { return *rt->ui->findPath(p); }
  int key(const std::string& k) { return rt->prefs->getInt(k); }
  void openStore() {
    ASSERT_TRUE(press("/Menu/Main_panel/play"));
    run(0.05);
  }
  void browseTo(int bus) {
    while (Store::counter != bus) {
      ASSERT_TRUE(press(S + "/next_btn"));
      run(0.05);
    }
    run(0.05);
  }
  cbtest::FreshGlobals fresh_;
  std::unique_ptr<Runtime> rt;
};

// ---------------------------------------------------------------- store marks

struct MarkCase {
  const char* name;
  int bus, coins;
  bool owned;
  bool lock, inUse, dim, red;
};

class StoreMarks : public Front, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(StoreMarks, ThePageSaysWhatThePlayerCanDo) {
  const MarkCase& c = GetParam();
  boot([&](PrefsStore& p) {
    p.setInt(keys::Score, c.coins);
    if (c.owned) p.setInt(kStoreBuses[size_t(c.bus - 1)].key, 1);
  });
  openStore();
  browseTo(c.bus);
  EXPECT_EQ(on(S + "/lock"), c.lock);
  EXPECT_EQ(on(S + "/in_use"), c.inUse);
  EXPECT_EQ(on(S + "/info/buy_btn/dim"), c.dim);
  Text& price = *at(S + "/info/price/txt").get<Text>();
  auto* store = at(S).get<Store>();
  EXPECT_EQ(price.color == store->short_color, c.red);
  if (c.dim) {
    // Dimmed, the button still takes the press and says why nothing was bought.
    ASSERT_TRUE(press(S + "/info/buy_btn"));
    EXPECT_TRUE(on(S + "/fail_txt"));
    EXPECT_EQ(key(keys::Score), c.coins);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StoreMarks,
    ::testing::Values(MarkCase{"free bus in use", 1, 0, false, false, true, false, false},
                      MarkCase{"unaffordable", 3, 1500, false, true, false, true, true},
                      MarkCase{"affordable", 2, 1500, false, true, false, false, false},
                      MarkCase{"exactly the price", 2, 1000, false, true, false, false, false},
                      MarkCase{"owned", 2, 0, true, false, true, false, false}),
    [](const auto& i) {
      std::string n = i.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(Front, TheVideoButtonSaysLoadingUntilAVideoIsThere) {
  boot();
  openStore();
  auto* b = at(S + "/reward").get<Button>();
  EXPECT_FALSE(b->interactable);
  EXPECT_TRUE(on(S + "/reward/loading"));
  ASSERT_TRUE(rt->runUntil([&] { return b->interactable; }, 10));
  run(0.05);
  EXPECT_FALSE(on(S + "/reward/loading"));
}

// ---------------------------------------------------------------- faults

// A double tap on BUY: the second tap lands on SELECT (in the same place) and leaves the
// store inside the notice's second. The notice goes with the store.
TEST_F(Front, AStoreNoticeNeverOutlivesTheStorePanel) {
  for (bool bought : {true, false}) {
    SCOPED_TRACE(bought ? "purchased" : "not enough coins");
    boot([&](PrefsStore& p) { p.setInt(keys::Score, bought ? 1000 : 10); });
    openStore();
    browseTo(2);
    ASSERT_TRUE(press(S + "/info/buy_btn"));
    const std::string notice = S + (bought ? "/purchase_txt" : "/fail_txt");
    EXPECT_TRUE(on(notice));
    run(0.05);
    if (bought)
      ASSERT_TRUE(press(S + "/info/select_btn"));
    else
      ASSERT_TRUE(press(S + "/back"));
    EXPECT_FALSE(self(notice));
    run(2);
    ASSERT_TRUE(press(bought ? "/Menu/Mod_panel/back" : "/Menu/Main_panel/play"));
    run(0.05);
    EXPECT_TRUE(on(S));
    EXPECT_FALSE(on(notice));
  }
}

TEST_F(Front, TheVolumeSliderStartsAtTheStoredVolume) {
  struct {
    bool stored;
    float volume;
  } cases[] = {{true, 0.3f}, {true, 0.f}, {false, 0.f}};
  for (auto c : cases) {
    SCOPED_TRACE(c.stored ? std::to_string(c.volume) : "nothing stored");
    boot([&](PrefsStore& p) {
      if (c.stored) p.setFloat(keys::Music, c.volume);
    });
    auto* slider = at("/Menu/Setting_panel/card/game/volume/slider").get<Slider>();
    float want = c.stored ? c.volume : 1.f;
    EXPECT_FLOAT_EQ(slider->value, want);
    // A stored 0 is a volume: the music plays at it, not at the authored level.
    run(0.1);
    if (c.stored) {
      EXPECT_FLOAT_EQ(at("/Audio").get<SoundSource>()->volume, c.volume);
    }
  }
}

// Removing ads keeps the video the player asks for: the button comes alive and pays.
TEST_F(Front, RemovedAdsLeaveTheRewardedVideoWorking) {
  boot([](PrefsStore& p) {
    p.setInt(keys::Ads_Removed, 1);
    p.setInt(keys::Score, 100);
  });
  openStore();
  auto* b = at(S + "/reward").get<Button>();
  ASSERT_TRUE(rt->runUntil([&] { return b->interactable; }, 10));
  ASSERT_TRUE(press(S + "/reward"));
  ASSERT_TRUE(press(S + "/reward_panel/card/watch"));
  ASSERT_TRUE(rt->runUntil([&] { return key(keys::Score) == 150; }, 15));
  // The forced ones stay silenced: the store's banner never showed.
  EXPECT_FALSE(on("/AdsOverlay/Banner"));
}

// ---------------------------------------------------------------- level pages

TEST_F(Front, TilesShowTheBestStarsTheCompletedAndTheNextLevel) {
  boot([](PrefsStore& p) {
    p.setInt(keys::Levels_cmp, 12);
    p.setInt(starsKey(1), 3);
    p.setInt(starsKey(2), 2);
    p.setInt(starsKey(11), 1);
    p.setInt(starsKey(12), 9);  // an edited save: at most three
  });
  at(L).setActive(true);
  run(0.05);
  auto lit = [&](const std::string& tile) {
    int n = 0;
    for (Entity* s : at(L + tile + "/stars").children()) n += s->child(0)->activeSelf();
    return n;
  };
  struct {
    const char* tile;
    int stars;
    bool done, next;
  } cases[] = {{"/set1/level1", 3, true, false},  {"/set1/level2", 2, true, false},
               {"/set1/level3", 1, true, false},  // completed before stars were kept
               {"/set2/level11", 1, true, false}, {"/set2/level12", 3, true, false},
               {"/set2/level13", 0, false, true}, {"/set2/level14", 0, false, false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.tile);
    EXPECT_EQ(lit(c.tile), c.stars);
    EXPECT_EQ(self(L + c.tile + "/done"), c.done);
    EXPECT_EQ(self(L + c.tile + "/next"), c.next);
  }
  EXPECT_TRUE(on(L + "/dots/d1/lit"));
  EXPECT_FALSE(on(L + "/dots/d2/lit"));
  ASSERT_TRUE(press(L + "/prev_btn"));
  run(0.05);
  EXPECT_FALSE(on(L + "/dots/d1/lit"));
  EXPECT_TRUE(on(L + "/dots/d2/lit"));
}

// The stars won on the relaxed clock show only where they beat the plain clock's, in their own
// fill and with the clock badge; the tile's done, next and lock stay as the progress sets them.
struct RelaxedCase {
  const char* name;
  int plain, relaxed;  // the save's Stars_1 and StarsRelaxed_1
  int gold, mint;      // stars lit in each fill
  bool badge;
};
void PrintTo(const RelaxedCase& c, std::ostream* os) { *os << c.name; }

class RelaxedStars : public Front, public ::testing::WithParamInterface<RelaxedCase> {};

TEST_P(RelaxedStars, ShowOnTheTileMarkedAsTheRelaxedClocks) {
  const RelaxedCase& c = GetParam();
  boot([&](PrefsStore& p) {
    p.setInt(keys::Levels_cmp, 1);
    if (c.plain) p.setInt(starsKey(1), c.plain);
    if (c.relaxed) p.setInt(keys::relaxedStarsKey(1), c.relaxed);
  });
  // the way a player comes to the levels: play, the bus in use, career
  for (const char* b :
       {"/Menu/Main_panel/play", "/Menu/Store_panel/info/select_btn", "/Menu/Mod_panel/levels"}) {
    ASSERT_TRUE(press(b)) << b;
    run(0.5);
  }
  const std::string tile = L + "/set1/level1";
  int gold = 0, mint = 0;
  for (Entity* s : at(tile + "/stars").children()) {
    gold += on(s->child(0)->path());
    mint += on(s->childByName("relaxed")->path());
  }
  EXPECT_EQ(gold, c.gold);
  EXPECT_EQ(mint, c.mint);
  EXPECT_EQ(on(tile + "/relaxed"), c.badge);
  EXPECT_TRUE(on(tile + "/done"));
  EXPECT_FALSE(self(tile + "/next"));
  EXPECT_FALSE(self(L + "/set1/lock1"));
  EXPECT_TRUE(self(L + "/set1/level2/next"));
  EXPECT_FALSE(self(L + "/set1/lock2"));
  EXPECT_TRUE(self(L + "/set1/lock3"));
  EXPECT_FALSE(self(L + "/set1/level2/relaxed"));
}

INSTANTIATE_TEST_SUITE_P(Table, RelaxedStars,
                         ::testing::Values(RelaxedCase{"PlainOnly", 2, 0, 2, 0, false},
                                           RelaxedCase{"RelaxedOnly", 0, 2, 0, 2, true},
                                           RelaxedCase{"RelaxedHigher", 1, 3, 0, 3, true},
                                           RelaxedCase{"PlainHigher", 3, 2, 3, 0, false},
                                           RelaxedCase{"Equal", 2, 2, 2, 0, false},
                                           RelaxedCase{"EditedSaveAtMostThree", 1, 9, 0, 3, true}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- two presses in one step

struct TwoPressCase {
  const char* name;
  std::function<void(PrefsStore&)> keys;
  std::function<void(Front&)> play;  // presses and checks
};

class TwoPresses : public Front, public ::testing::WithParamInterface<TwoPressCase> {};

TEST_P(TwoPresses, ActOnThePageOnScreen) {
  boot(GetParam().keys);
  GetParam().play(*this);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TwoPresses,
    ::testing::Values(
        // The bus bought is the one whose page showed the button.
        TwoPressCase{"BrowseAndBuy", [](PrefsStore& p) { p.setInt(keys::Score, 5000); },
                     [](Front& f) {
                       f.openStore();
                       f.browseTo(2);
                       ASSERT_TRUE(f.press(S + "/next_btn"));
                       ASSERT_TRUE(f.press(S + "/info/buy_btn"));
                       f.run(0.05);
                       EXPECT_EQ(f.key("C2"), 1);
                       EXPECT_EQ(f.key("C3"), 0);
                       EXPECT_EQ(f.key(keys::Score), 5000 - kStoreBuses[1].price);
                     }},
        // The store is left with the bus on screen, and comes back on it.
        TwoPressCase{"BrowseAndSelect", [](PrefsStore& p) { p.setInt("C2", 1); },
                     [](Front& f) {
                       f.openStore();
                       f.browseTo(2);
                       ASSERT_TRUE(f.press(S + "/next_btn"));  // to bus 3, not owned: shown at the next step
                       ASSERT_TRUE(f.press(S + "/info/select_btn"));
                       f.run(0.05);
                       EXPECT_EQ(f.key(keys::CarSelection), 2);
                       EXPECT_TRUE(f.on("/Menu/Mod_panel"));
                       EXPECT_FALSE(f.on(S));
                       EXPECT_EQ(Store::counter, 2);
                     }},
        // One panel follows, not two.
        TwoPressCase{"SelectAndBack",
                     {},
                     [](Front& f) {
                       f.openStore();
                       auto* store = f.at(S).get<Store>();
                       store->Select();
                       store->Back_Mode();
                       f.run(0.05);
                       EXPECT_TRUE(f.on("/Menu/Mod_panel"));
                       EXPECT_FALSE(f.on("/Menu/Main_panel"));
                     }},
        // The level on screen is chosen, and loads.
        TwoPressCase{"PageAndLevel", [](PrefsStore& p) { p.setInt(keys::Levels_cmp, 5); },
                     [](Front& f) {
                       f.at(L).setActive(true);
                       f.run(0.05);
                       ASSERT_TRUE(f.press(L + "/prev_btn"));
                       ASSERT_TRUE(f.press(L + "/set1/level3"));
                       EXPECT_EQ(f.key(keys::Levels), 3);
                       ASSERT_TRUE(
                           f.rt->runUntil([&] { return f.rt->engine.activeSceneName() == "GamePlay"; }, 5));
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- click

TEST_F(Front, EveryPressClicksUnlessTheSoundIsOff) {
  for (int sound : {2, 1, 0}) {
    SCOPED_TRACE("Sound " + std::to_string(sound));
    boot([&](PrefsStore& p) { p.setInt(keys::Sound, sound); });
    auto* click = at("/MainMenu/click").get<ClickSound>();
    ASSERT_TRUE(press("/Menu/Main_panel/settings"));
    ASSERT_TRUE(press("/Menu/Setting_panel/card/back"));
    EXPECT_EQ(click->clicks(), sound == 1 ? 0 : 2);
    if (sound != 1) {
      EXPECT_TRUE(click->entity().get<SoundSource>()->isPlaying());
    }
  }
}

}  // namespace
