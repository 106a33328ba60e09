#include "level/gameplay.h"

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

GamePlay::~GamePlay() {
  if (instance == this) instance = nullptr;
}

// ---------------------------------------------------------------- bus choice

void GamePlay::onCreate() {
  instance = this;
  city->setActive(true);
  chooseBus();
}

// The driving camera and the camera button's two views ride with each bus under the same
// names; the authored ones may belong to the other bus, which is off in this scene.
void GamePlay::takeCamerasOf(Entity& bus) {
  for (Ref<Entity>* r : {&maincam, &cam, &cam1})
    if (*r && (*r)->parent() != &bus)
      if (Entity* own = bus.childByName((*r)->name)) *r = own;
}

void GamePlay::chooseBus() {
  int choice = state::getInt(engine(), keys::CarSelection);
  if (choice < 1 || choice > 6) {
    engine().log().warn("CarSelection " + std::to_string(choice) + " is not a bus (1-6): no bus is shown");
    return;
  }
  bool model1 = choice <= 3;
  Entity& bus = model1 ? *bus1 : *bus2;
  bus.setActive(true);
  player = &bus;
  takeCamerasOf(bus);
  if (choice == 1 || choice == 4) return;

  // A repaint: the body and door part 2 take the body paint; door part 1 has its own list.
  Material* body = nullptr;
  Material* slot0 = nullptr;  // null: slot 0 keeps its authored material
  Material* slot2 = nullptr;
  switch (choice) {
    case 2:
      body = slot0 = needMaterial(bus1_m_b, "bus1_m_b"), slot2 = needMaterial(bus1_m_d1, "bus1_m_d1");
      break;
    case 3:
      body = slot0 = needMaterial(bus1_m_b1new, "bus1_m_b1new"),
      slot2 = needMaterial(bus1_m_d1new, "bus1_m_d1new");
      break;
    case 5: body = slot2 = needMaterial(bus2_m_b, "bus2_m_b"); break;
    case 6: body = slot2 = needMaterial(bus2_m_bnew, "bus2_m_bnew"); break;
  }
  const char* bodyName = model1 ? "bus1_body" : "bus2_body";
  const char* door1Name = model1 ? "bus1_door1" : "bus2_door1";
  const char* door2Name = model1 ? "bus1_door2" : "bus2_door2";
  Entity& bodyPart = model1 ? *bus1_body : *bus2_body;
  Entity& door1 = model1 ? *bus1_door1 : *bus2_door1;
  Entity& door2 = model1 ? *bus1_door2 : *bus2_door2;

  renderer(bodyPart, bodyName).setMaterial(body);
  MeshRenderer& d1 = renderer(door1, door1Name);
  matarray = d1.materials;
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
    drvcanvas->setActive(true);
    drvcanvas1->setActive(false);
  } else if (layout == 1) {
    drvcanvas->setActive(false);
    drvcanvas1->setActive(true);
  }
}

void GamePlay::onBegin() {
  Engine& e = engine();
  e.setTimeScale(1);
  chkComp = false;
  faeel = false;
  completing_ = false;
  afterReward_ = nullptr;
  timer = 1;
  left_ = limit_ = 0;
  count = state::getInt(e, keys::Levels);
  scoreAtStart_ = state::getInt(e, keys::Score);
  // A "Time" left raised by earlier play would start the level-1 clock before the driver has
  // boarded; only the driver intro may start it.
  state::setInt(e, keys::Time, 0);

  if (state::getInt(e, keys::OpenMod) == 1) {
    openWorld_ = true;
    canvas->setActive(false);
    content::setCamera(*maincam, true, "GamePlay.maincam");
    timer_img->setActive(false);
    state::setInt(e, keys::OpenMod, 0);
    state::setInt(e, keys::Levels, 0);
    int layout = state::getInt(e, keys::Control);
    showDrivingControls();
    if (layout == 1) timer_img->setActive(false);
    log("openmod");
  }

  int n = state::getInt(e, keys::Levels);
  int known = int(levels->children().size());
  if (n < 0 || n > known) {
    // A damaged save: say so and let the bus stand, rather than end the game.
    e.log().warn("Levels = " + std::to_string(n) + " is not a level of this scene (1-" +
                 std::to_string(known) + "); no level is started");
    n = 0;
  }
  if (n >= 1) {
    int k = n - 1;
    content::child(*levels, k, "GamePlay.levels").setActive(true);
    Entity& start = content::child(*pos, k, "GamePlay.pos");
    if (player) player->setWorldPosition(start.worldPosition());
    log(std::to_string(timer));
    if (player) player->setWorldRotation(start.worldRotation());

    if (n != 1) {
      content::child(*levels, k - 1, "GamePlay.levels").setActive(false);
      if (player)
        if (auto* pick = player->get<PickPoint>()) pick->setEnabled(true);
      showDrivingControls();
      canvas->setActive(false);
      content::setCamera(*maincam, true, "GamePlay.maincam");
      timer = n;
      startClock(n);
      log("Time");
    }

    people = scene().countActiveWithTag("People");
    happy_passtxt->setText(std::to_string(people));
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

  if (auto music = storedMusicVolume(e.prefs()))
    content::need<SoundSource>(*sound, "SoundSource", "GamePlay.sound").setVolume(*music);

  AdMediation::of(e).hideBanner();
}

// ---------------------------------------------------------------- clock, completion, failure

std::string GamePlay::clockText(int remaining) {
  int m = remaining / 60, s = remaining % 60;
  return (m < 10 ? "0" : "") + std::to_string(m) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

void GamePlay::startClock(int level) {
  if (level < 1 || size_t(level) > time.size())
    throw ContentError("GamePlay.time has " + std::to_string(time.size()) + " limits; level " +
                       std::to_string(level) + " needs one");
  start(LevelTimeDisplay(time[size_t(level - 1)]));
}

Sequence GamePlay::LevelTimeDisplay(int limit) {
  int r = limit;
  limit_ = limit;
  for (;;) {
    left_ = std::max(r, 0);
    if (r <= 0) {
      TimeDisplay->setText("00:00");
      TimeOver = true;
      co_return;
    }
    --r;
    left_ = r;
    TimeDisplay->setText(clockText(r));
    co_await seconds(1);
  }
}

void GamePlay::onLateFrame() {
  // The scene is about to reload or leave: a failure already shown must not show again.
  if (leaving_) return;
  Engine& e = engine();
  int comp = state::getInt(e, keys::Comp);
  // A failed level is over: a drop-off finishing after the time-out pays nothing.
  if (!faeel && !chkComp) {
    if (comp == 1 && state::getInt(e, keys::Levels) <= 5) {
      log("11111");
      start(waitComplete());
    } else if (comp == 2) {
      start(waitComplete());
    }
  }

  if (state::getInt(e, keys::Time) == 1 && state::getInt(e, keys::Levels) == 1) {
    state::setInt(e, keys::Time, 0);
    startClock(timer);
  }

  if (TimeOver && !faeel) {
    fail->setActive(true);
    drvcanvas->setActive(false);
    drvcanvas1->setActive(false);
    Total_coinfail->setText(std::to_string(state::getInt(e, keys::Score)));
    AdMediation& ads = AdMediation::of(e);
    ads.showBanner();
    ads.showInterstitial();
    cancelSequences();
    // The completion that a card tap was waiting for will not pay now.
    completing_ = false;
    afterReward_ = nullptr;
    faeel = true;
    log("Fail");
  }
}

Sequence GamePlay::waitComplete() {
  chkComp = true;
  co_await seconds(1);
  complete->setActive(true);
  drvcanvas->setActive(false);
  drvcanvas1->setActive(false);
  completing_ = true;
  co_await seconds(0.5);
  completing_ = false;
  Engine& e = engine();
  animator(*starik_img, "starik_img").setBool("in", true);
  animator(*starik_img, "starik_img").setBool("out", false);
  state::setInt(e, keys::Time, 0);
  state::setInt(e, keys::Comp, 0);
  // The card's reward is what the level earned: the reward less the fines paid on the way.
  int before = state::getInt(e, keys::Score);
  long long fines = std::max(0LL, static_cast<long long>(scoreAtStart_) - before);
  Total_rewardtxt->setText(std::to_string(kReward - fines));
  if (reward_sum)
    reward_sum->setText(fines ? i18n::trn("%d - %d fine", "%d - %d fines", fines,
                                          {std::to_string(kReward), std::to_string(fines)})
                              : N_("Reward"));
  state::setInt(e, keys::Score, addCoins(before, kReward));
  Total_cointxt->setText(std::to_string(state::getInt(e, keys::Score)));
  // The highest level completed: replaying an earlier one must not lock the later ones again.
  // Every completion still writes the key, so whoever watches for it sees the level paid.
  int played = state::getInt(e, keys::Levels);
  state::setInt(e, keys::Levels_cmp, std::max(played, state::getInt(e, keys::Levels_cmp)));
  showStars(played);
  if (player) content::setKinematic(*player, false, "GamePlay.player");
  AdMediation& ads = AdMediation::of(e);
  ads.showBanner();
  ads.showInterstitial();
  cancelSequences();  // the clock stops here
  // A button of the card tapped before the reward was paid acts now.
  if (auto act = std::exchange(afterReward_, nullptr)) (this->*act)();
}

// The clock's share left gives the stars; the save keeps each level's best.
void GamePlay::showStars(int level) {
  stars = starsFor(left_, limit_, star_time);
  if (star_row)
    for (int s = 0; s < int(star_row->children().size()); ++s)
      if (Entity* lit = star_row->child(s)->child(0)) lit->setActive(s < stars);
  if (level < 1) return;
  PrefsStore& p = engine().prefs();
  if (stars > p.getInt(starsKey(level))) p.setInt(starsKey(level), stars);
}

bool GamePlay::waitForReward(void (GamePlay::*act)()) {
  if (!completing_) return false;
  // The first tap on the card is the one that acts.
  if (!afterReward_) afterReward_ = act;
  return true;
}

// ---------------------------------------------------------------- in-level actions

void GamePlay::Next() {
  // A replay or home pressed in the same step has the scene on its way out.
  if (leaving_ || waitForReward(&GamePlay::Next)) return;
  Engine& e = engine();
  ++count;
  state::setInt(e, keys::Levels, count);
  state::setInt(e, keys::Drop_chk, 0);

  animator(*starik_img, "starik_img").setBool("in", false);
  animator(*starik_img, "starik_img").setBool("out", true);
  complete->setActive(false);
  if (player) content::setKinematic(*player, false, "GamePlay.player");
  chkComp = false;

  state::setInt(e, keys::hom, 1);
  state::setInt(e, keys::Time, 1);
  state::setInt(e, keys::Comp, 0);
  state::setInt(e, keys::DropPoint, 0);
  e.setTimeScale(1);

  CalinderFlags::call = false;
  Calinder1Flags::call = false;
  btn_open->setActive(false);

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

  if (state::getInt(e, keys::Levels) == 21) {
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
  faeel = false;
  AdMediation::of(engine()).hideBanner();
}

void GamePlay::ReplayOpenWorld() {
  if (leaving_) return;
  state::setInt(engine(), keys::OpenMod, 1);
  faeel = false;
  leaving_ = true;
  engine().loadScene(engine().activeSceneIndex());
  AdMediation::of(engine()).hideBanner();
}

void GamePlay::Pause() {
  Engine& e = engine();
  e.setTimeScale(0.0001);
  if (openWorld_) {
    // Free drive has a pause panel of its own (with the free-drive replay).
    (Pause_openWorld ? *Pause_openWorld : *pause).setActive(true);
    drvcanvas->setActive(false);
    drvcanvas1->setActive(false);
  } else if (state::getInt(e, keys::Levels) == 1 && canvas->activeInHierarchy()) {
    joystic_pause->setActive(true);
    log("Pause");
  } else {
    pause->setActive(true);
    drvcanvas->setActive(false);
    drvcanvas1->setActive(false);
  }
  AdMediation& ads = AdMediation::of(e);
  ads.showBanner();
  ads.showInterstitial();
}

void GamePlay::Resume() {
  Engine& e = engine();
  e.setTimeScale(1);
  if (openWorld_) {
    (Pause_openWorld ? *Pause_openWorld : *pause).setActive(false);
    showDrivingControls();
  } else if (state::getInt(e, keys::Levels) == 1 && canvas->activeInHierarchy()) {
    joystic_pause->setActive(false);
  } else {
    pause->setActive(false);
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
  switch (i) {
    case 0: mode = MobileInput::SteeringWheel; break;
    case 1: mode = MobileInput::Tilt; break;
    case 2: mode = MobileInput::Buttons; break;
    default: return;
  }
  if (vc) vc->setMobileInput(mode);
  i = (i + 1) % 3;
  log(std::to_string(i));
}

void GamePlay::Camera() {
  const char* line = nullptr;
  bool on = false, on1 = false;
  switch (i) {
    case 0: on = true, line = "camera"; break;
    case 1: on1 = true, line = "camera1"; break;
    case 2: line = "camera2"; break;
    default: return;
  }
  content::setCamera(*cam, on, "GamePlay.cam");
  content::setCamera(*cam1, on1, "GamePlay.cam1");
  i = (i + 1) % 3;
  log(line);
}

void GamePlay::EngineOn() {
  bool on = !chk;
  content::child(*engine_on, 1, "GamePlay.engine_on").setActive(on);
  content::child(*engine_on, 2, "GamePlay.engine_on").setActive(!on);
  content::child(*engine_of, 1, "GamePlay.engine_of").setActive(on);
  content::child(*engine_of, 2, "GamePlay.engine_of").setActive(!on);
  chk = on;
  log(on ? "on" : "of");
}

void GamePlay::Horn_Down() { horn->setActive(true); }
void GamePlay::Horn_Up() { horn->setActive(false); }

void GamePlay::Rate() { WebLinks::of(engine()).openLink(links::Store); }

// ---------------------------------------------------------------- registration

void registerLevelTypes(Registry& reg) {
  registerHudTypes(reg);
  reg.type<GamePlay>("GamePlay")
      .field("levels", &GamePlay::levels)
      .field("pos", &GamePlay::pos)
      .field("city", &GamePlay::city)
      .field("bus1", &GamePlay::bus1)
      .field("bus2", &GamePlay::bus2)
      .field("bus1_body", &GamePlay::bus1_body)
      .field("bus1_door1", &GamePlay::bus1_door1)
      .field("bus1_door2", &GamePlay::bus1_door2)
      .field("bus2_body", &GamePlay::bus2_body)
      .field("bus2_door1", &GamePlay::bus2_door1)
      .field("bus2_door2", &GamePlay::bus2_door2)
      .field("bus1_m_b", &GamePlay::bus1_m_b)
      .field("bus1_m_d1", &GamePlay::bus1_m_d1)
      .field("bus1_m_b1new", &GamePlay::bus1_m_b1new)
      .field("bus1_m_d1new", &GamePlay::bus1_m_d1new)
      .field("bus2_m_b", &GamePlay::bus2_m_b)
      .field("bus2_m_bnew", &GamePlay::bus2_m_bnew)
      .field("canvas", &GamePlay::canvas)
      .field("maincam", &GamePlay::maincam)
      .field("timer_img", &GamePlay::timer_img)
      .field("drvcanvas", &GamePlay::drvcanvas)
      .field("drvcanvas1", &GamePlay::drvcanvas1)
      .field("sound", &GamePlay::sound)
      .field("happy_passtxt", &GamePlay::happy_passtxt)
      .field("time", &GamePlay::time)
      .field("TimeDisplay", &GamePlay::TimeDisplay)
      .field("Total_cointxt", &GamePlay::Total_cointxt)
      .field("Total_coinfail", &GamePlay::Total_coinfail)
      .field("Total_rewardtxt", &GamePlay::Total_rewardtxt)
      .field("complete", &GamePlay::complete)
      .field("fail", &GamePlay::fail)
      .field("starik_img", &GamePlay::starik_img)
      .field("pause", &GamePlay::pause)
      .field("joystic_pause", &GamePlay::joystic_pause)
      .field("Pause_openWorld", &GamePlay::Pause_openWorld)
      .field("btn_open", &GamePlay::btn_open)
      .field("horn", &GamePlay::horn)
      .field("engine_on", &GamePlay::engine_on)
      .field("engine_of", &GamePlay::engine_of)
      .field("cam", &GamePlay::cam)
      .field("cam1", &GamePlay::cam1)
      .field("star_time", &GamePlay::star_time)
      .field("star_row", &GamePlay::star_row)
      .field("reward_sum", &GamePlay::reward_sum)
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
