#include "level/gameplay.h"

#include "level/captions.h"

#include <algorithm>
#include <utility>

#include "level/hud.h"
#include "platform/core/mesh_renderer.h"
#include "platform/core/registry.h"
#include "platform/i18n/i18n.h"
#include "platform/prefs/prefs_store.h"
#include "platform/services/ad_mediation.h"
#include "platform/services/web_links.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/bus_vehicle.h"
#include "state/access.h"
#include "state/campaign.h"
#include "state/coins.h"
#include "state/conductor_flags.h"
#include "state/content_lookup.h"
#include "state/keys.h"
#include "state/stars.h"
#include "state/state.h"
#include "state/volume.h"
#include "stops/door.h"
#include "stops/drop_point.h"
#include "stops/pick_point.h"

namespace cb {

namespace {

// Passes the material through, so chooseBus can check it inside an assignment; an unset one stops
// with the field's name.
Material* needMaterial(Material* m, const char* field) {
  if (!m) throw ContentError(std::string("missing material: GamePlay.") + field + " is not set");
  return m;
}

MeshRenderer& renderer(Entity& e, const char* field) {
  return content::need<MeshRenderer>(e, "MeshRenderer", std::string("GamePlay.") + field);
}

Animator& animator(Entity& e, const char* field) {
  return content::need<Animator>(e, "Animator", std::string("GamePlay.") + field);
}

}  // namespace

GamePlay::GamePlay() {}

// A newer GamePlay may already have taken instance in its onCreate; clearing it unconditionally
// would wipe that one's pointer.
GamePlay::~GamePlay() {
  if (instance == this) instance = nullptr;
}

// ---------------------------------------------------------------- bus choice

void GamePlay::onCreate() {
  instance = this;
  level.city->setActive(true);
  chooseBus();
}

// The driving camera and the camera button's two views ride with each bus under the same
// names; the authored ones may belong to the other bus, which is off in this scene.
void GamePlay::takeCamerasOf(Entity& shown) {
  for (Ref<Entity>* r : {&hud.maincam, &buttons.cam, &buttons.cam1})
    if (*r && (*r)->parent() != &shown)
      if (Entity* own = shown.childByName((*r)->name)) *r = own;
}

void GamePlay::chooseBus() {
  int choice = state::getInt(engine(), keys::CarSelection);
  if (choice < 1 || choice > 6) {
    engine().log().warn("CarSelection " + std::to_string(choice) + " is not a bus (1-6): no bus is shown");
    return;
  }
  bool model1 = choice <= 3;
  Entity& shown = model1 ? *bus.bus1 : *bus.bus2;
  shown.setActive(true);
  bus.player = &shown;
  takeCamerasOf(shown);
  if (choice == 1 || choice == 4) return;

  // A repaint: the body and door part 2 take the body paint; door part 1 has its own list.
  Material* body = nullptr;
  Material* slot0 = nullptr;  // null: slot 0 keeps its authored material
  Material* slot2 = nullptr;
  switch (choice) {
    case 2:
      body = slot0 = needMaterial(bus.bus1_m_b, "bus1_m_b"), slot2 = needMaterial(bus.bus1_m_d1, "bus1_m_d1");
      break;
    case 3:
      body = slot0 = needMaterial(bus.bus1_m_b1new, "bus1_m_b1new"),
      slot2 = needMaterial(bus.bus1_m_d1new, "bus1_m_d1new");
      break;
    case 5: body = slot2 = needMaterial(bus.bus2_m_b, "bus2_m_b"); break;
    case 6: body = slot2 = needMaterial(bus.bus2_m_bnew, "bus2_m_bnew"); break;
  }
  const char* bodyName = model1 ? "bus1_body" : "bus2_body";
  const char* door1Name = model1 ? "bus1_door1" : "bus2_door1";
  const char* door2Name = model1 ? "bus1_door2" : "bus2_door2";
  Entity& bodyPart = model1 ? *bus.bus1_body : *bus.bus2_body;
  Entity& door1 = model1 ? *bus.bus1_door1 : *bus.bus2_door1;
  Entity& door2 = model1 ? *bus.bus1_door2 : *bus.bus2_door2;

  renderer(bodyPart, bodyName).setMaterial(body);
  MeshRenderer& d1 = renderer(door1, door1Name);
  std::vector<Material*> matarray = d1.materials;
  if (matarray.size() < 3)
    throw ContentError(std::string("GamePlay.") + door1Name + " (" + door1.path() +
                       ") needs at least 3 material slots, it has " + std::to_string(matarray.size()));
  if (slot0) matarray[0] = slot0;
  matarray[2] = slot2;
  d1.materials = matarray;
  renderer(door2, door2Name).setMaterial(body);
}

// ---------------------------------------------------------------- level start

void GamePlay::showDrivingControls() {
  int layout = state::getInt(engine(), keys::Control);
  if (layout == 0) {
    hud.drvcanvas->setActive(true);
    hud.drvcanvas1->setActive(false);
  } else if (layout == 1) {
    hud.drvcanvas->setActive(false);
    hud.drvcanvas1->setActive(true);
  }
}

void GamePlay::onBegin() {
  Engine& e = engine();
  e.setTimeScale(1);
  result.chkComp = false;
  result.faeel = false;
  // Every level starts with its failure state cleared: a time-out of the level before must not
  // fail this one at once.
  clock.TimeOver = false;
  completing_ = false;
  afterReward_ = nullptr;
  clock.timer = 1;
  left_ = limit_ = 0;
  level.count = state::getInt(e, keys::Levels);
  scoreAtStart_ = state::getInt(e, keys::Score);
  // A "Time" left raised by earlier play would start the level-1 clock before the driver has
  // boarded; only the driver intro may start it.
  state::setInt(e, keys::Time, 0);

  if (state::getInt(e, keys::OpenMod) == 1) {
    openWorld_ = true;
    hud.canvas->setActive(false);
    content::setCamera(*hud.maincam, true, "GamePlay.maincam");
    hud.timer_img->setActive(false);
    state::setInt(e, keys::OpenMod, 0);
    state::setInt(e, keys::Levels, 0);
    int layout = state::getInt(e, keys::Control);
    showDrivingControls();
    if (layout == 1) hud.timer_img->setActive(false);
    log("openmod");
  }

  int n = state::getInt(e, keys::Levels);
  int known = int(level.levels->children().size());
  if (n < 0 || n > known) {
    // A damaged save: say so and let the bus stand, rather than end the game.
    e.log().warn("Levels = " + std::to_string(n) + " is not a level of this scene (1-" +
                 std::to_string(known) + "); no level is started");
    n = 0;
  }
  if (n >= 1) {
    int k = n - 1;
    content::child(*level.levels, k, "GamePlay.levels").setActive(true);
    Entity& start = content::child(*level.pos, k, "GamePlay.pos");
    if (bus.player) bus.player->setWorldPosition(start.worldPosition());
    log(std::to_string(clock.timer));
    if (bus.player) bus.player->setWorldRotation(start.worldRotation());

    if (n != 1) {
      content::child(*level.levels, k - 1, "GamePlay.levels").setActive(false);
      if (bus.player)
        if (auto* pick = bus.player->get<PickPoint>()) pick->setEnabled(true);
      showDrivingControls();
      hud.canvas->setActive(false);
      content::setCamera(*hud.maincam, true, "GamePlay.maincam");
      clock.timer = n;
      startClock(n);
      log("Time");
    }

    level.people = scene().countActiveWithTag("People");
    hud.happy_passtxt->setText(std::to_string(level.people));
  }

  std::string steering = e.prefs().getString(keys::Steering);
  if (auto* vc = e.service<VehicleControls>()) {
    if (steering == "steering")
      vc->setMobileInput(MobileInput::SteeringWheel);
    else if (steering == "tilt")
      vc->setMobileInput(MobileInput::Tilt);
    else if (steering == "button")
      vc->setMobileInput(MobileInput::Buttons);
  }

  // A level starts with the engine running and the indicator saying so.
  if (BusVehicle* v = bus.player ? bus.player->get<BusVehicle>() : nullptr) v->engineOn = true;
  showEngine(true);

  if (auto music = storedMusicVolume(e.prefs()))
    content::need<SoundSource>(*level.sound, "SoundSource", "GamePlay.sound").setVolume(*music);

  AdMediation::of(e).hideBanner();
}

// ---------------------------------------------------------------- clock, completion, failure

std::string GamePlay::clockText(int remaining) {
  int m = remaining / 60, s = remaining % 60;
  std::string out = m < 10 ? "0" : "";
  out += std::to_string(m);
  out += s < 10 ? ":0" : ":";
  out += std::to_string(s);
  return out;
}

void GamePlay::startClock(int n) {
  if (n < 1 || size_t(n) > clock.time.size())
    throw ContentError("GamePlay.time has " + std::to_string(clock.time.size()) + " limits; level " +
                       std::to_string(n) + " needs one");
  int limit = clock.time[size_t(n - 1)];
  // The relaxed clock (an assist) gives half as long again; what it earns is kept apart.
  clock.relaxed = engine().prefs().getInt(keys::RelaxedClock) == 1;
  start(LevelTimeDisplay(clock.relaxed ? access::relaxedLimit(limit) : limit));
  showThresholds();
}

// Under each star of the completion card, what earns it with this clock.
void GamePlay::showThresholds() {
  if (!result.star_row) return;
  for (int s = 0; s < int(result.star_row->children().size()); ++s) {
    Entity* cap = result.star_row->child(s)->childByName("cap");
    Text* t = cap ? cap->get<Text>() : nullptr;
    if (!t) continue;
    int slowest = slowestFor(s + 1, limit_, result.star_time);
    t->setText(s == 0        ? N_("IN TIME")
               : slowest < 0 ? ""
                             : i18n::format(i18n::tr("WITHIN %s"), {clockText(slowest)}));
  }
}

Sequence GamePlay::LevelTimeDisplay(int limit) {
  int r = limit;
  limit_ = limit;
  for (;;) {
    left_ = std::max(r, 0);
    if (r <= 0) {
      hud.TimeDisplay->setText("00:00");
      clock.TimeOver = true;
      co_return;
    }
    --r;
    left_ = r;
    hud.TimeDisplay->setText(clockText(r));
    if (r == 10 || (r > 0 && r <= 5))
      access::caption(engine(), "[Clock] " + std::to_string(r) + " seconds left");
    co_await seconds(1);
  }
}

void GamePlay::onLateFrame() {
  // The scene is about to reload or leave: a failure already shown must not show again.
  if (leaving_) return;
  Engine& e = engine();
  int comp = state::getInt(e, keys::Comp);
  // A failed level is over: a drop-off finishing after the time-out pays nothing.
  if (!result.faeel && !result.chkComp) {
    if (comp == 1 && state::getInt(e, keys::Levels) <= 5) {
      log("11111");
      start(waitComplete());
    } else if (comp == 2) {
      start(waitComplete());
    }
  }

  if (state::getInt(e, keys::Time) == 1 && state::getInt(e, keys::Levels) == 1) {
    state::setInt(e, keys::Time, 0);
    startClock(clock.timer);
  }

  if (clock.TimeOver && !result.faeel) {
    result.fail->setActive(true);
    hud.drvcanvas->setActive(false);
    hud.drvcanvas1->setActive(false);
    result.Total_coinfail->setText(std::to_string(state::getInt(e, keys::Score)));
    AdMediation& ads = AdMediation::of(e);
    ads.showBanner();
    ads.showInterstitial();
    cancelSequences();
    // The completion that a card tap was waiting for will not pay now, and its card goes with
    // it: its NEXT would start the next level unpaid.
    result.complete->setActive(false);
    completing_ = false;
    afterReward_ = nullptr;
    result.faeel = true;
    log("Fail");
  }
}

Sequence GamePlay::waitComplete() {
  result.chkComp = true;
  co_await seconds(1);
  result.complete->setActive(true);
  hud.drvcanvas->setActive(false);
  hud.drvcanvas1->setActive(false);
  completing_ = true;
  co_await seconds(0.5);
  completing_ = false;
  Engine& e = engine();
  animator(*result.starik_img, "starik_img").setBool("in", true);
  animator(*result.starik_img, "starik_img").setBool("out", false);
  state::setInt(e, keys::Time, 0);
  state::setInt(e, keys::Comp, 0);
  // The card's reward is what the level earned: the reward less the fines paid on the way.
  int before = state::getInt(e, keys::Score);
  long long fines = std::max(0LL, static_cast<long long>(scoreAtStart_) - before);
  result.Total_rewardtxt->setText(std::to_string(kReward - fines));
  if (result.reward_sum)
    result.reward_sum->setText(fines ? i18n::trn("%d - %d fine", "%d - %d fines", fines,
                                                 {std::to_string(kReward), std::to_string(fines)})
                                     : N_("Reward"));
  state::setInt(e, keys::Score, addCoins(before, kReward));
  result.Total_cointxt->setText(std::to_string(state::getInt(e, keys::Score)));
  // The highest level completed: replaying an earlier one must not lock the later ones again.
  // Every completion still writes the key, so whoever watches for it sees the level paid.
  int played = state::getInt(e, keys::Levels);
  state::setInt(e, keys::Levels_cmp, std::max(played, state::getInt(e, keys::Levels_cmp)));
  showStars(played);
  showTimes(played);
  if (bus.player) content::setKinematic(*bus.player, false, "GamePlay.player");
  AdMediation& ads = AdMediation::of(e);
  ads.showBanner();
  ads.showInterstitial();
  cancelSequences();  // the clock stops here
  // A button of the card tapped before the reward was paid acts now.
  if (auto act = std::exchange(afterReward_, nullptr)) (this->*act)();
}

// The clock's share left gives the stars; the save keeps each level's best.
void GamePlay::showStars(int n) {
  result.stars = starsFor(left_, limit_, result.star_time);
  if (result.star_row)
    for (int s = 0; s < int(result.star_row->children().size()); ++s) {
      Entity* star = result.star_row->child(s);
      Entity* eased = star->find("relaxed");  // optional: the relaxed clock's look
      if (Entity* lit = star->child(0)) lit->setActive(s < result.stars && !(clock.relaxed && eased));
      if (eased) eased->setActive(s < result.stars && clock.relaxed);
    }
  if (n < 1) return;
  PrefsStore& p = engine().prefs();
  std::string key = clock.relaxed ? keys::relaxedStarsKey(n) : starsKey(n);
  if (result.stars > p.getInt(key)) p.setInt(key, result.stars);
}

// The level's time and its best, kept in the save data like the stars (the relaxed clock's apart).
void GamePlay::showTimes(int n) {
  int taken = std::max(0, limit_ - left_);
  int best = taken;
  if (n >= 1) {
    PrefsStore& p = engine().prefs();
    std::string key = clock.relaxed ? keys::relaxedBestKey(n) : bestTimeKey(n);
    int kept = p.getInt(key);
    if (kept > 0 && kept < best) best = kept;
    if (best != kept) p.setInt(key, best);
  }
  if (result.time_txt) result.time_txt->setText(i18n::format(i18n::tr("TIME %s"), {clockText(taken)}));
  if (result.best_txt) result.best_txt->setText(i18n::format(i18n::tr("BEST %s"), {clockText(best)}));
  if (result.relaxed_mark) result.relaxed_mark->setActive(clock.relaxed);
}

// Holds back a card action tapped between the card's appearance and the payment: it returns true,
// and the caller must return without acting. waitComplete later calls the stored action with
// completing_ already false, so the same method then passes this test and runs.
bool GamePlay::waitForReward(void (GamePlay::*act)()) {
  if (!completing_) return false;
  // The first tap on the card is the one that acts.
  if (!afterReward_) afterReward_ = act;
  return true;
}

// ---------------------------------------------------------------- in-level actions

void GamePlay::Next() {
  // A replay or home pressed in the same step has the scene on its way out; a failed level
  // has no next.
  if (leaving_ || result.faeel || waitForReward(&GamePlay::Next)) return;
  Engine& e = engine();
  ++level.count;
  state::setInt(e, keys::Levels, level.count);
  state::setInt(e, keys::Drop_chk, 0);

  animator(*result.starik_img, "starik_img").setBool("in", false);
  animator(*result.starik_img, "starik_img").setBool("out", true);
  result.complete->setActive(false);
  if (bus.player) content::setKinematic(*bus.player, false, "GamePlay.player");
  result.chkComp = false;

  state::setInt(e, keys::hom, 1);
  state::setInt(e, keys::Time, 1);
  state::setInt(e, keys::Comp, 0);
  state::setInt(e, keys::DropPoint, 0);
  e.setTimeScale(1);

  CalinderFlags::call = false;
  Calinder1Flags::call = false;
  buttons.btn_open->setActive(false);

  if (DropPoint::instance) DropPoint::instance->onBegin();
  if (PickPoint::instance) PickPoint::instance->onBegin();
  // Closings of the level before must not count towards this level's drop-off closing; a door
  // left open there closes (the conductor is reseated without a closing of his own).
  if (Door::instance) {
    Door::instance->count = 0;
    Animator& door = Door::instance->anim();
    if (door.getBool("open")) {
      door.setBool("close", true);
      door.setBool("open", false);
    }
  }

  AdMediation::of(e).hideBanner();

  if (state::getInt(e, keys::Levels) == kLevelCount + 1) {
    leaving_ = true;
    e.loadScene(2);
    return;
  }
  invoke(&GamePlay::onBegin, 0.4);
}

void GamePlay::Replay() {
  if (leaving_ || waitForReward(&GamePlay::Replay)) return;
  leaving_ = true;
  engine().loadScene(engine().activeSceneName());
  CalinderFlags::call = false;
  Calinder1Flags::call = false;
  result.faeel = false;
  AdMediation::of(engine()).hideBanner();
}

void GamePlay::ReplayOpenWorld() {
  if (leaving_) return;
  state::setInt(engine(), keys::OpenMod, 1);
  result.faeel = false;
  leaving_ = true;
  engine().loadScene(engine().activeSceneIndex());
  AdMediation::of(engine()).hideBanner();
}

void GamePlay::Pause() {
  Engine& e = engine();
  e.setTimeScale(0.0001);
  if (openWorld_) {
    // Free drive has a pause panel of its own (with the free-drive replay).
    (buttons.Pause_openWorld ? *buttons.Pause_openWorld : *buttons.pause).setActive(true);
    hud.drvcanvas->setActive(false);
    hud.drvcanvas1->setActive(false);
  } else if (state::getInt(e, keys::Levels) == 1 && hud.canvas->activeInHierarchy()) {
    buttons.joystic_pause->setActive(true);
    log("Pause");
  } else {
    buttons.pause->setActive(true);
    hud.drvcanvas->setActive(false);
    hud.drvcanvas1->setActive(false);
  }
  AdMediation& ads = AdMediation::of(e);
  ads.showBanner();
  ads.showInterstitial();
}

void GamePlay::Resume() {
  Engine& e = engine();
  e.setTimeScale(1);
  if (openWorld_) {
    (buttons.Pause_openWorld ? *buttons.Pause_openWorld : *buttons.pause).setActive(false);
    showDrivingControls();
  } else if (state::getInt(e, keys::Levels) == 1 && hud.canvas->activeInHierarchy()) {
    buttons.joystic_pause->setActive(false);
  } else {
    buttons.pause->setActive(false);
    showDrivingControls();
  }
  AdMediation::of(e).hideBanner();
}

void GamePlay::Home() {
  if (leaving_ || waitForReward(&GamePlay::Home)) return;
  leaving_ = true;
  state::setInt(engine(), keys::hom, 1);
  state::setInt(engine(), keys::OpenMod, 0);
  engine().loadScene("MainMenu");
  AdMediation::of(engine()).showBanner();
}

void GamePlay::Controls() {
  auto* vc = engine().service<VehicleControls>();
  MobileInput mode;
  switch (buttons.i) {
    case 0: mode = MobileInput::SteeringWheel; break;
    case 1: mode = MobileInput::Tilt; break;
    case 2: mode = MobileInput::Buttons; break;
    default: return;
  }
  if (vc) vc->setMobileInput(mode);
  buttons.i = (buttons.i + 1) % 3;
  log(std::to_string(buttons.i));
}

void GamePlay::Camera() {
  const char* line = nullptr;
  bool on = false, on1 = false;
  switch (buttons.cam_i) {
    case 0: on = true, line = "camera"; break;
    case 1: on1 = true, line = "camera1"; break;
    case 2: line = "camera2"; break;
    default: return;
  }
  content::setCamera(*buttons.cam, on, "GamePlay.cam");
  content::setCamera(*buttons.cam1, on1, "GamePlay.cam1");
  buttons.cam_i = (buttons.cam_i + 1) % 3;
  log(line);
}

// The button switches the engine itself (off: no drive, the brakes still work), so the
// indicator it lights never says the engine is off while the bus drives.
void GamePlay::EngineOn() {
  BusVehicle* v = bus.player ? bus.player->get<BusVehicle>() : nullptr;
  bool on = v ? !v->engineOn : !buttons.chk;
  if (v) v->engineOn = on;
  showEngine(on);
  log(on ? "on" : "of");
}

void GamePlay::showEngine(bool on) {
  content::child(*buttons.engine_on, 1, "GamePlay.engine_on").setActive(on);
  content::child(*buttons.engine_on, 2, "GamePlay.engine_on").setActive(!on);
  content::child(*buttons.engine_of, 1, "GamePlay.engine_of").setActive(on);
  content::child(*buttons.engine_of, 2, "GamePlay.engine_of").setActive(!on);
  buttons.chk = on;
}

void GamePlay::Horn_Down() { buttons.horn->setActive(true); }
void GamePlay::Horn_Up() { buttons.horn->setActive(false); }

void GamePlay::Rate() { WebLinks::of(engine()).openLink(links::Store); }

// ---------------------------------------------------------------- registration

void registerLevelTypes(Registry& reg) {
  registerHudTypes(reg);
  registerCaptionTypes(reg);
  reg.type<GamePlay>("GamePlay")
      .field("levels", &GamePlay::level, &GamePlay::Level::levels)
      .field("pos", &GamePlay::level, &GamePlay::Level::pos)
      .field("city", &GamePlay::level, &GamePlay::Level::city)
      .field("bus1", &GamePlay::bus, &GamePlay::BusChoice::bus1)
      .field("bus2", &GamePlay::bus, &GamePlay::BusChoice::bus2)
      .field("bus1_body", &GamePlay::bus, &GamePlay::BusChoice::bus1_body)
      .field("bus1_door1", &GamePlay::bus, &GamePlay::BusChoice::bus1_door1)
      .field("bus1_door2", &GamePlay::bus, &GamePlay::BusChoice::bus1_door2)
      .field("bus2_body", &GamePlay::bus, &GamePlay::BusChoice::bus2_body)
      .field("bus2_door1", &GamePlay::bus, &GamePlay::BusChoice::bus2_door1)
      .field("bus2_door2", &GamePlay::bus, &GamePlay::BusChoice::bus2_door2)
      .field("bus1_m_b", &GamePlay::bus, &GamePlay::BusChoice::bus1_m_b)
      .field("bus1_m_d1", &GamePlay::bus, &GamePlay::BusChoice::bus1_m_d1)
      .field("bus1_m_b1new", &GamePlay::bus, &GamePlay::BusChoice::bus1_m_b1new)
      .field("bus1_m_d1new", &GamePlay::bus, &GamePlay::BusChoice::bus1_m_d1new)
      .field("bus2_m_b", &GamePlay::bus, &GamePlay::BusChoice::bus2_m_b)
      .field("bus2_m_bnew", &GamePlay::bus, &GamePlay::BusChoice::bus2_m_bnew)
      .field("canvas", &GamePlay::hud, &GamePlay::HudRefs::canvas)
      .field("maincam", &GamePlay::hud, &GamePlay::HudRefs::maincam)
      .field("timer_img", &GamePlay::hud, &GamePlay::HudRefs::timer_img)
      .field("drvcanvas", &GamePlay::hud, &GamePlay::HudRefs::drvcanvas)
      .field("drvcanvas1", &GamePlay::hud, &GamePlay::HudRefs::drvcanvas1)
      .field("sound", &GamePlay::level, &GamePlay::Level::sound)
      .field("happy_passtxt", &GamePlay::hud, &GamePlay::HudRefs::happy_passtxt)
      .field("time", &GamePlay::clock, &GamePlay::Clock::time)
      .field("TimeDisplay", &GamePlay::hud, &GamePlay::HudRefs::TimeDisplay)
      .field("Total_cointxt", &GamePlay::result, &GamePlay::Result::Total_cointxt)
      .field("Total_coinfail", &GamePlay::result, &GamePlay::Result::Total_coinfail)
      .field("Total_rewardtxt", &GamePlay::result, &GamePlay::Result::Total_rewardtxt)
      .field("complete", &GamePlay::result, &GamePlay::Result::complete)
      .field("fail", &GamePlay::result, &GamePlay::Result::fail)
      .field("starik_img", &GamePlay::result, &GamePlay::Result::starik_img)
      .field("pause", &GamePlay::buttons, &GamePlay::Buttons::pause)
      .field("joystic_pause", &GamePlay::buttons, &GamePlay::Buttons::joystic_pause)
      .field("Pause_openWorld", &GamePlay::buttons, &GamePlay::Buttons::Pause_openWorld)
      .field("btn_open", &GamePlay::buttons, &GamePlay::Buttons::btn_open)
      .field("horn", &GamePlay::buttons, &GamePlay::Buttons::horn)
      .field("engine_on", &GamePlay::buttons, &GamePlay::Buttons::engine_on)
      .field("engine_of", &GamePlay::buttons, &GamePlay::Buttons::engine_of)
      .field("cam", &GamePlay::buttons, &GamePlay::Buttons::cam)
      .field("cam1", &GamePlay::buttons, &GamePlay::Buttons::cam1)
      .field("star_time", &GamePlay::result, &GamePlay::Result::star_time)
      .field("star_row", &GamePlay::result, &GamePlay::Result::star_row)
      .field("reward_sum", &GamePlay::result, &GamePlay::Result::reward_sum)
      .field("time_txt", &GamePlay::result, &GamePlay::Result::time_txt)
      .field("best_txt", &GamePlay::result, &GamePlay::Result::best_txt)
      .field("relaxed_mark", &GamePlay::result, &GamePlay::Result::relaxed_mark)
      .action("Next", &GamePlay::Next)
      .action("Replay", &GamePlay::Replay)
      .action("ReplayOpenWorld", &GamePlay::ReplayOpenWorld)
      .action("Pause", &GamePlay::Pause)
      .action("Resume", &GamePlay::Resume)
      .action("Home", &GamePlay::Home)
      .action("Controls", &GamePlay::Controls)
      .action("Camera", &GamePlay::Camera)
      .action("EngineOn", &GamePlay::EngineOn)
      .action("Horn_Down", &GamePlay::Horn_Down)
      .action("Horn_Up", &GamePlay::Horn_Up)
      .action("Rate", &GamePlay::Rate);
  // The next-level action's delayed level start, named for the trace; not a button action.
  auto begin = static_cast<void (GamePlay::*)()>(&GamePlay::onBegin);
  if (std::string(actionName(begin)) != "onBegin")
    ActionNames<GamePlay>::list().push_back({begin, "onBegin"});
}

}  // namespace cb
