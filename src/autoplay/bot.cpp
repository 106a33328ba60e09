#include "autoplay/bot.h"
#include "autoplay/bot_people.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

#include <unistd.h>

#include "autoplay/bot_people.h"
#include "level/route.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"
#include "runtime/runtime.h"
#include "state/campaign.h"
#include "traffic/traffic_light.h"

namespace cb {

namespace {

constexpr const char* kOpen = "/HUD/btn_open";
constexpr const char* kClose = "/HUD/btn_close";
constexpr const char* kComplete = "/HUD/complete";
constexpr const char* kNext = "/HUD/complete/card/next";
constexpr const char* kFail = "/HUD/fail";
constexpr const char* kHome = "/HUD/complete/card/home";
constexpr const char* kAdClose = "/AdsOverlay/Interstitial/Close";
constexpr const char* kRatePanel = "/Canvas/Rate_panel";
constexpr const char* kContinue = "/Calendar/window/card/next";
constexpr const char* kLayoutPanel = "/Choice/control_panel";

// How a careful driver handles the bus (m/s, m/s^2).
constexpr float kCruise = 12.f;
constexpr float kLateral = 2.0f;    // in bends
constexpr float kBrake = 1.6f;      // planned braking
constexpr float kHardBrake = 3.5f;  // for lights and traffic
constexpr float kReaction = 0.6f;   // seconds before pressing a button that appeared
constexpr float kCut = 1.0f;        // metres the rear axle may cut inside a bend
constexpr float kTurnKink = 0.15f;  // radians: a route's bend sharper than this is a corner's

glm::vec3 flat(glm::vec3 v) {
  v.y = 0;
  float l = glm::length(v);
  return l > 1e-5f ? v / l : glm::vec3(0, 0, -1);
}

}  // namespace

struct Bot::State {
  Scene* scene = nullptr;
  int level = 0;         // the level being played (0: none yet)
  bool running = false;  // between the level's start and its end
  double start = 0;      // game time the level began
  double compAt = -1;    // "Comp" raised
  bool paid = false;     // "Levels_cmp" written for this level
  Entity* bus = nullptr;
  BusVehicle* vehicle = nullptr;
  RigidBody* body = nullptr;
  Route* route = nullptr;
  std::vector<float> cum;  // distance along the route at each point
  float along = 0;         // the bus's distance along the route
  size_t seg = 0;          // the route segment it is on
  size_t stop = 0;         // next entry of route->stops
  bool held = false;       // the bus stood held at a stop last frame
  double arrivedAt = -1;   // arrival at the pick-up stop
  double pickChkAt = -1;
  double openSeen = -1, closeSeen = -1, nextSeen = -1;
  double finishedAt = -1;
  std::vector<TrafficLight*> lights;
  Entity* waitingFor = nullptr;  // a car across our path
  double waitSince = 0;
  Entity* ignoring = nullptr;
  double ignoreUntil = 0;
  double stuckSince = -1, reverseUntil = -1;
  float reverseSteer = 0;

  // --- the menus
  std::string tapPath;                    // the button being reached for
  double tapSeen = -1;                    // since when it has been pressable
  std::string rateNo, claim, layoutLeft;  // found in the scene's buttons at its load
  bool claimed = false;                   // the day's prize is in "MY_REWARD_KEY"
  double dailySince = -1;                 // the daily-reward scene came up
  bool continued = false;                 // the calendar's CONTINUE was tapped
  bool played = false;                    // level 1 is done: the next menu visit leaves the game
};

namespace {

// The path of the first button bound to `action` on an entity with a component of type `type`.
std::string findButton(Scene& scene, const char* type, const char* action) {
  for (Component* c : scene.components()) {
    auto* b = dynamic_cast<Button*>(c);
    if (!b || b->action != action || !b->target) continue;
    for (auto& tc : b->target->components())
      if (std::string_view(tc->typeName()) == type) return b->entity().path();
  }
  return {};
}

}  // namespace

Bot::Bot(Runtime& rt, BotOptions opts) : rt_(rt), opts_(opts), s_(std::make_unique<State>()) {
  debug_ = std::getenv("CITYBUS_BOT_DEBUG") != nullptr;
  subscription_ = rt_.prefs->subscribe(
      PrefsStore::Rank::Driver,
      [this](std::string_view key, PrefsStore::Type type, int i, float, std::string_view) {
        if (type == PrefsStore::Type::Int) onPref(std::string(key), i);
      });
}

Bot::~Bot() { rt_.prefs->unsubscribe(subscription_); }

void Bot::sceneLoaded(Scene& scene) {
  s_->scene = &scene;
  s_->lights.clear();
  s_->bus = nullptr;
  s_->route = nullptr;
  for (TrafficLight* l : scene.all<TrafficLight>()) s_->lights.push_back(l);
  if (opts_.menus) {
    s_->rateNo = findButton(scene, "Loading", "No");
    s_->claim = findButton(scene, "DailyRewardsCalendar", "Claim");
    s_->layoutLeft = findButton(scene, "Controls", "Left");
    s_->tapPath.clear();
    s_->dailySince = -1;
    s_->continued = false;
  }
}

void Bot::sceneUnloading(Scene& scene) {
  if (s_->scene == &scene) s_->scene = nullptr;
  s_->lights.clear();
  s_->bus = nullptr;
  s_->route = nullptr;
}

void Bot::onPref(const std::string& key, int value) {
  double now = rt_.engine.time().time;
  if (key == "MY_REWARD_KEY") s_->claimed = true;
  if (!s_->running) return;
  if (key == "Comp" && value != 0 && s_->compAt < 0) s_->compAt = now;
  // Level 1's clock starts once the driver is in his seat: count from there.
  if (key == "Time" && value == 1 && s_->level == 1 && s_->compAt < 0) s_->start = now;
  // A replay of an earlier level keeps the higher level completed before it.
  if (key == "Levels_cmp" && value >= s_->level) s_->paid = true;
  if (key == "Pick_chk" && value == 1 && s_->pickChkAt < 0) s_->pickChkAt = now;
}

void Bot::finishLevel(bool complete, const std::string& note) {
  Result r;
  r.level = s_->level;
  r.complete = complete;
  double end = s_->compAt >= 0 ? s_->compAt : rt_.engine.time().time;
  r.seconds = end - s_->start;
  r.score = rt_.prefs->getInt("Score");
  r.note = note;
  s_->running = false;
  s_->finishedAt = rt_.engine.time().time;
  rt_.vehicles->set(DriveSource::Bot, DriveInput{0, 0, 1, false});
  if (r.level >= opts_.firstLevel && r.level <= opts_.lastLevel) {
    results_.push_back(r);
    char line[256];
    if (complete)
      std::snprintf(line, sizeof line, "level %d complete %.1f s score %d", r.level, r.seconds, r.score);
    else
      std::snprintf(line, sizeof line, "level %d failed after %.1f s: %s", r.level, r.seconds, note.c_str());
    std::cout << line << std::endl;
  }
  if (!complete) {
    rt_.engine.quit(1);
    return;
  }
  if (opts_.menus) {
    s_->played = true;  // home next, from the completion panel
    return;
  }
  // The last completion panel stays up a moment, as it would for a player.
  if (r.level >= opts_.lastLevel) quitAt_ = rt_.engine.time().time + kLastPanelSeconds;
}

// What a long run must not pile up: entities, sequences, delayed calls, physics bodies, memory.
void Bot::printCounts() {
  Engine& eng = rt_.engine;
  size_t entities = 0, active = 0;
  if (Scene* sc = eng.scene())
    for (auto& e : sc->entities()) {
      ++entities;
      active += e->activeInHierarchy();
    }
  long rssKb = -1;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    long pages = 0, resident = 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) == 2) rssKb = resident * (sysconf(_SC_PAGESIZE) / 1024);
    std::fclose(f);
  }
  std::printf(
      "counts campaign %d level %d: entities %zu active %zu sequences %zu calls %zu bodies %d rss_kb %ld\n",
      campaign_, s_->level, entities, active, eng.scheduler().sequenceCount(), eng.scheduler().callCount(),
      rt_.physics ? rt_.physics->bodyCount() : -1, rssKb);
  std::fflush(stdout);
}

void Bot::frameStart() {
  State& s = *s_;
  Engine& eng = rt_.engine;
  if (quitAt_ >= 0) {
    if (!eng.time().reached(quitAt_)) {
      closeAdCards();  // looking at the last panel, not at an ad over it
      return;
    }
    quitAt_ = -1;
    if (campaign_ >= opts_.campaigns) {
      eng.quit(0);
      return;
    }
    // The next campaign, as a player picking the first level on the level pages would start it.
    ++campaign_;
    if (opts_.counts) std::cout << "campaign " << campaign_ << std::endl;
    s_->level = 0;
    rt_.prefs->setInt("Levels", opts_.firstLevel);
    eng.loadScene("GamePlay");
    return;
  }
  // A level is done once its reward is paid, even if a quick tap on the completion card has
  // already moved on (to the next level, a replay or the menu).
  if (s.running && s.paid) finishLevel(true, "");
  if (quitAt_ >= 0) return;
  if (!s.scene || eng.quitRequested()) return;
  // A full-screen ad takes every touch: close it first, as a player would.
  if (closeAdCards()) return;
  if (opts_.menus && s.scene->name != "GamePlay") {
    menuFlow();
    return;
  }
  if (s.scene->name != "GamePlay") return;
  double now = eng.time().time;
  PrefsStore& prefs = *rt_.prefs;
  UiSystem& ui = *rt_.ui;

  // A level begins when its content root comes on.
  int lv = prefs.getInt("Levels");
  Entity* roots = s.scene->findPath("/levels");
  Entity* root = roots && lv >= 1 ? roots->child(lv - 1) : nullptr;
  if (!s.running && root && root->activeInHierarchy() && lv != s.level) {
    s.level = lv;
    s.running = true;
    s.start = now;
    s.compAt = -1;
    s.paid = false;
    s.arrivedAt = s.pickChkAt = -1;
    s.openSeen = s.closeSeen = s.nextSeen = -1;
    s.held = false;
    s.stop = 0;
    s.seg = 0;
    s.along = 0;
    Entity* r = root->childByName("route");
    s.route = r ? r->get<Route>() : nullptr;
    s.cum.clear();
    if (s.route) {
      s.cum.push_back(0);
      for (size_t i = 1; i < s.route->points.size(); ++i)
        s.cum.push_back(s.cum.back() + glm::length(s.route->points[i] - s.route->points[i - 1]));
    }
    if (opts_.counts) printCounts();
    s.bus = eng.findWithTag("Player");
    s.vehicle = s.bus ? s.bus->get<BusVehicle>() : nullptr;
    s.body = s.bus ? s.bus->get<RigidBody>() : nullptr;
    if (!s.route || s.route->points.size() < 2 || s.route->stops.empty() || !s.vehicle || !s.body) {
      finishLevel(false, "the level has no route or no bus to drive");
      return;
    }
  }

  // The completion panel: wait for the reward, then go on to the next level.

  if (s.running && ui.shown(kFail)) {
    std::string why = s.pickChkAt >= 0 ? "waiting at the pick-up stop" : "time ran out";
    if (s.arrivedAt >= 0 && s.pickChkAt >= 0) {
      char b[96];
      std::snprintf(b, sizeof b, " (Pick_chk %.2f s after arrival)", s.pickChkAt - s.arrivedAt);
      why += b;
    }
    finishLevel(false, why);
    return;
  }
  if (!s.running) {
    if (opts_.menus && s.played && ui.shown(kComplete)) {
      tap(kHome);
      return;
    }
    if (s.level && s.level < opts_.lastLevel && ui.shown(kNext)) {
      if (s.nextSeen < 0) s.nextSeen = now;
      if (now - s.nextSeen >= 1.0) {
        ui.press(kNext);
        s.nextSeen = -1;
      }
    }
    return;
  }

  // Door buttons, pressed a moment after they show.
  auto pressWhenShown = [&](const char* path, double& seen) {
    if (!ui.shown(path)) {
      seen = -1;
      return;
    }
    if (seen < 0) seen = now;
    if (now - seen >= kReaction) {
      ui.press(path);
      seen = -1;
    }
  };
  pressWhenShown(kOpen, s.openSeen);
  pressWhenShown(kClose, s.closeSeen);
  // Level 1: the driver walks to the bus first.
  if (botpeople::walkDriverToBus(rt_)) {
    rt_.vehicles->set(DriveSource::Bot, DriveInput{0, 0, 1, false});
    return;
  }
  drive();
}

bool Bot::tap(const std::string& path) {
  State& s = *s_;
  double now = rt_.engine.time().time;
  if (path.empty() || !rt_.ui->pressable(path)) {
    if (s.tapPath == path) s.tapSeen = -1;
    return false;
  }
  if (s.tapPath != path || s.tapSeen < 0) {
    s.tapPath = path;
    s.tapSeen = now;
  }
  if (now - s.tapSeen < kReaction) return false;
  rt_.ui->press(path);
  s.tapSeen = -1;
  s.tapPath.clear();
  return true;
}

bool Bot::closeAdCards() {
  if (!rt_.ui->pressable(kAdClose)) return false;
  tap(kAdClose);
  return true;
}

// The way a new player goes: past the rating prompt, the day's prize and the control layout,
// through the menu and the store (the free bus) to level 1; after it, out through the exit.
void Bot::menuFlow() {
  State& s = *s_;
  UiSystem& ui = *rt_.ui;
  const std::string& scene = s.scene->name;
  double now = rt_.engine.time().time;
  // A panel that slides in is pressed once it has settled.
  auto settled = [&](const char* path) {
    Entity* e = s.scene->findPath(path);
    return e && std::fabs(e->localPosition().x) < 20.f && std::fabs(e->localPosition().y) < 20.f;
  };
  if (scene == "Start") {
    if (settled(kRatePanel)) tap(s.rateNo);
  } else if (scene == "Daily Rewards Landscape") {
    if (s.dailySince < 0) s.dailySince = now;
    // Today's prize first (unless it was claimed already or the calendar never offers it).
    if (!s.claimed && now - s.dailySince < 20 && !s.claim.empty() && ui.pressable(s.claim)) {
      tap(s.claim);
      return;
    }
    if (settled(kLayoutPanel))
      tap(s.layoutLeft);
    else if (!s.continued && tap(kContinue))
      s.continued = true;  // then wait for the slide
  } else if (scene == "MainMenu") {
    if (ui.shown("/Menu/Loading_panel")) return;
    if (ui.shown("/Menu/controls_panel")) {
      if (settled("/Menu/controls_panel")) tap("/Menu/controls_panel/left");
    } else if (ui.shown("/Menu/Exit_panel")) {
      tap("/Menu/Exit_panel/card/yes");
    } else if (ui.shown("/Menu/Main_panel")) {
      tap(s.played ? "/Menu/Main_panel/exit" : "/Menu/Main_panel/play");
    } else if (ui.shown("/Menu/Store_panel/reward_panel")) {
      tap("/Menu/Store_panel/reward_panel/card/no");
    } else if (ui.shown("/Menu/Store_panel")) {
      // Bus 1 is the free one: browse to it, then take it.
      Entity* price = s.scene->findPath("/Menu/Store_panel/info/price/txt");
      Text* t = price ? price->get<Text>() : nullptr;
      if (t && t->text != "FREE")
        tap("/Menu/Store_panel/next_btn");
      else
        tap("/Menu/Store_panel/info/select_btn");
    } else if (ui.shown("/Menu/Mod_panel")) {
      tap("/Menu/Mod_panel/levels");
    } else if (ui.shown("/Menu/Level_panel")) {
      if (ui.shown("/Menu/Level_panel/set1"))
        tap("/Menu/Level_panel/set1/level1");
      else
        tap("/Menu/Level_panel/nxt_btn");
    }
  }
}

void Bot::drive() {
  State& s = *s_;
  Engine& eng = rt_.engine;
  double now = eng.time().time;
  const auto& pts = s.route->points;
  glm::vec3 pos = s.bus->worldPosition();
  glm::vec3 fwd = flat(s.bus->forward());
  glm::vec3 right(-fwd.z, 0, fwd.x);
  float v = s.vehicle->forwardSpeed();

  // Held at a stop (the stop made the bus kinematic): wait for the release.
  if (s.body->isKinematic()) {
    if (!s.held) {
      s.held = true;
      if (s.stop + 1 < s.route->stops.size() && s.arrivedAt < 0) s.arrivedAt = now;
    }
    rt_.vehicles->set(DriveSource::Bot, DriveInput{0, 0, 1, false});
    return;
  }
  if (s.held) {
    s.held = false;
    if (s.stop + 1 < s.route->stops.size()) ++s.stop;
  }

  // Where the bus is along the route: the nearest point on the next few segments.
  float best = 1e9f;
  size_t bestSeg = s.seg;
  float bestAlong = s.along;
  for (size_t i = s.seg; i + 1 < pts.size() && i < s.seg + 12; ++i) {
    glm::vec3 a = pts[i], b = pts[i + 1];
    glm::vec3 ab = b - a;
    float len2 = glm::dot(ab, ab);
    float t = len2 > 1e-6f ? std::clamp(glm::dot(pos - a, ab) / len2, 0.f, 1.f) : 0.f;
    glm::vec3 q = a + ab * t;
    q.y = pos.y;
    float d = glm::length(pos - q);
    if (d < best - 1e-3f) {
      best = d;
      bestSeg = i;
      bestAlong = s.cum[i] + t * std::sqrt(len2);
    }
  }
  s.seg = bestSeg;
  s.along = bestAlong;

  auto pointAt = [&](float dist) {
    dist = std::clamp(dist, 0.f, s.cum.back());
    size_t i = size_t(std::upper_bound(s.cum.begin(), s.cum.end(), dist) - s.cum.begin());
    i = std::clamp<size_t>(i, 1, pts.size() - 1);
    float l = s.cum[i] - s.cum[i - 1];
    float f = l > 1e-6f ? (dist - s.cum[i - 1]) / l : 0.f;
    return glm::mix(pts[i - 1], pts[i], f);
  };

  float stopAt = s.cum[size_t(std::clamp(s.route->stops[s.stop], 0, int(pts.size()) - 1))];
  float toStop = stopAt - s.along;

  // Pure pursuit from the rear axle.
  float wb = s.vehicle->wheelbase;
  glm::vec3 rear = pos - fwd * (s.vehicle->axleZ + wb * 0.5f);
  float look = std::clamp(5.f + 0.7f * std::fabs(v), 6.f, 14.f);
  // In a right-hand corner a long look cuts the corner: the rear wheels ride over the kerb. Aim
  // near enough that the rear axle's arc stays within kCut of the route's (a chord of length L
  // sits L^2 / 8R inside an arc of radius R). Left-hand bends keep the long look: cutting them
  // is towards the middle of the road, and a short look there swings the front out to the kerb.
  float sharpest = 0;
  for (size_t i = std::max<size_t>(s.seg, 1); i + 1 < pts.size() && s.cum[i] < s.along + look + 4.f; ++i) {
    glm::vec3 d0 = flat(pts[i] - pts[i - 1]), d1 = flat(pts[i + 1] - pts[i]);
    if (d0.x * d1.z - d0.z * d1.x <= 0) continue;  // straight on, or bending left
    float ang = std::acos(std::clamp(glm::dot(d0, d1), -1.f, 1.f));
    // A lane change (out of a turn, into a stop) kinks the line by a few degrees: aimed near,
    // the bus overshoots it onto the kerb. Only a corner's arc counts.
    if (ang < kTurnKink) continue;
    float seglen = 0.5f * (glm::length(pts[i] - pts[i - 1]) + glm::length(pts[i + 1] - pts[i]));
    sharpest = std::max(sharpest, ang / std::max(seglen, 0.5f));
  }
  if (sharpest > 1e-3f) {
    float fromRear = s.vehicle->axleZ + wb * 0.5f;
    look = std::clamp(std::sqrt(8.f * kCut / sharpest) - fromRear, 2.5f, look);
  }
  glm::vec3 target = pointAt(std::min(s.along + look, stopAt + 8.f));
  glm::vec3 to = target - rear;
  to.y = 0;
  float ld = std::max(1.f, glm::length(to));
  float alpha = std::atan2(glm::dot(to, right), glm::dot(to, fwd));
  float delta = std::atan(2.f * wb * std::sin(alpha) / ld);
  float vmaxBus = s.vehicle->maxSpeedKmh / 3.6f;
  float t = std::clamp(std::fabs(v) / std::max(0.1f, vmaxBus), 0.f, 1.f);
  float lock =
      glm::radians(s.vehicle->maxSteerDeg + (s.vehicle->highSpeedSteerDeg - s.vehicle->maxSteerDeg) * t);
  float steer = std::clamp(delta / std::max(0.05f, lock), -1.f, 1.f);

  // Speed: the slowest of cruising, the bends ahead, the stop, the lights and what is ahead.
  float want = kCruise;
  for (size_t i = std::max<size_t>(s.seg, 1); i + 1 < pts.size() && s.cum[i] < s.along + 50.f; ++i) {
    glm::vec3 d0 = flat(pts[i] - pts[i - 1]), d1 = flat(pts[i + 1] - pts[i]);
    float ang = std::acos(std::clamp(glm::dot(d0, d1), -1.f, 1.f));
    float seglen = 0.5f * (glm::length(pts[i] - pts[i - 1]) + glm::length(pts[i + 1] - pts[i]));
    float kappa = ang / std::max(seglen, 0.5f);
    if (kappa < 1e-3f) continue;
    float vb = std::max(3.5f, std::sqrt(kLateral / kappa));
    float dist = std::max(0.f, s.cum[i] - s.along);
    want = std::min(want, std::sqrt(vb * vb + 2.f * kBrake * dist));
  }
  want = std::min(want, toStop > 0.3f ? std::sqrt(2.f * 0.9f * toStop) + 0.7f : 0.f);

  const float front = 6.6f;  // origin to front bumper, with room for either bus
  // Any of the bus over a red light's stop zone (stopped across the line on amber, or turning
  // there): a person waits for green rather than drive out of the zone on red, whichever way
  // the bus points.
  auto overZone = [&](const Entity& zone) {
    const Collider* c = zone.get<Collider>();
    if (!c) return false;
    glm::vec3 half = c->size * 0.5f;
    const glm::mat4 toZone = glm::inverse(zone.worldMatrix());  // once, not once a point
    // The bus's outline, sides and all: turning, its corner reaches the zone before its middle.
    for (float d = -front; d <= front; d += 0.5f)
      for (float side : {-1.3f, 0.f, 1.3f}) {
        glm::vec3 p = glm::vec3(toZone * glm::vec4(pos + fwd * d + right * side, 1.f)) - c->center;
        if (std::fabs(p.x) <= half.x && std::fabs(p.z) <= half.z) return true;
      }
    return false;
  };
  for (TrafficLight* l : s.lights) {
    Entity* zone = l->stopZone.get();
    if (!zone || !l->entity().activeInHierarchy()) continue;
    if (l->phase() == TrafficLight::Phase::Red && zone->activeInHierarchy() && overZone(*zone)) {
      want = 0;
      s.reverseUntil = -1;  // no backing off out of it either
      continue;
    }
    glm::vec3 zf = flat(zone->forward());
    if (glm::dot(zf, fwd) < 0.8f) continue;
    glm::vec3 rel = zone->worldPosition() - pos;
    float ahead = glm::dot(rel, fwd);
    float side = glm::dot(rel, right);
    if (ahead < 0 || ahead > 80 || std::fabs(side) > 3.6f) continue;
    float gap = ahead - 1.f - front - 1.0f;  // to the zone's near edge, a metre short of it
    bool stop = false;
    if (l->phase() == TrafficLight::Phase::Red)
      stop = gap > -2.f;
    else if (l->phase() == TrafficLight::Phase::Amber) {
      float clear = (gap + 2.f + 14.f) / std::max(std::fabs(v), 1.f);
      bool canStop = gap > v * v / (2.f * kHardBrake);
      stop = canStop || clear > l->timeToChange() - 0.2;
    }
    if (stop) want = std::min(want, gap > 0.3f ? std::sqrt(2.f * kHardBrake * 0.6f * gap) : 0.f);
  }

  if (auto* world = eng.service<PhysicsWorld>()) {
    uint32_t mask = (1u << 9) | (1u << 12);
    glm::vec3 from = pos + fwd * (front - 1.0f) + glm::vec3(0, 1.2f, 0);
    glm::vec3 aim = pointAt(s.along + 16.f) + glm::vec3(0, 1.2f, 0);
    float obst = 1e9f;
    Entity* blocker = nullptr;
    for (glm::vec3 dir : {fwd, flat(aim - from)}) {
      RaycastHit hit = world->raycast(from, from + dir * 32.f, mask);
      if (!hit || hit.entity == s.bus) continue;
      if (hit.entity == s.ignoring && now < s.ignoreUntil) continue;
      if (hit.distance - 1.2f < obst) {
        obst = hit.distance - 1.2f;
        blocker = hit.entity;
      }
    }
    // Something crossing our path that will not move (it waits for us): after a while, go.
    bool crossing = blocker && obst < 7.f && glm::dot(flat(blocker->forward()), fwd) < 0.5f;
    if (crossing && blocker == s.waitingFor) {
      if (now - s.waitSince > 6.0) {
        s.ignoring = blocker;
        s.ignoreUntil = now + 4.0;
      }
    } else {
      s.waitingFor = crossing ? blocker : nullptr;
      s.waitSince = now;
    }
    if (obst < 1e8f) want = std::min(want, obst > 5.f ? std::sqrt(2.f * kHardBrake * (obst - 5.f)) : 0.f);
  }

  if (debug_ && now - lastDebug_ >= 1.0) {
    lastDebug_ = now;
    std::fprintf(stderr, "bot t=%.1f pos=(%.1f %.1f %.1f) v=%.2f want=%.2f steer=%.2f along=%.1f stop=%.1f\n",
                 now, pos.x, pos.y, pos.z, v, want, steer, s.along, stopAt);
  }
  // Rubbing a wall or pinned against something: back off a few metres and try again.
  if (want > 1.f && std::fabs(v) < 0.2f) {
    if (s.stuckSince < 0) s.stuckSince = now;
  } else if (now >= s.reverseUntil) {
    s.stuckSince = -1;
  }
  if (s.stuckSince >= 0 && now - s.stuckSince > 4.0 && now >= s.reverseUntil) {
    s.reverseUntil = now + 2.5;
    s.reverseSteer = -steer;
    s.stuckSince = -1;
  }
  if (now < s.reverseUntil) {
    rt_.vehicles->set(DriveSource::Bot, DriveInput{-0.7f, s.reverseSteer, 0, false});
    return;
  }

  DriveInput in;
  in.steer = steer;
  float err = want - v;
  if (want < 0.05f) {
    in.brake = 1.f;
  } else if (err > 0) {
    in.throttle = std::clamp(0.35f + 0.5f * err, 0.f, 1.f);
  } else if (err < -0.4f) {
    in.brake = std::clamp(-0.3f * err, 0.f, 1.f);
  }
  rt_.vehicles->set(DriveSource::Bot, in);
}

namespace {
CLI::Option* startLevelOption = nullptr;  // given or not decides between the menus and a level
CLI::Option* levelsOption = nullptr;
}  // namespace

void addBotOptions(CLI::App& app, bool& autoplay, BotOptions& opts, std::string& levels) {
  app.add_flag("--autoplay", autoplay,
               "A bot plays like a person: through the menus to level 1 and back, or the levels asked for");
  startLevelOption =
      app.add_option("--start-level", opts.startLevel, "Level the bot starts in (written to \"Levels\")")
          ->check(CLI::Range(1, kLevelCount));
  levelsOption =
      app.add_option("--levels", levels, "Levels the bot must complete, A-B (default: the start level)");
  app.add_option("--bus", opts.bus, "Bus choice 1-6 (written to \"CarSelection\")")->check(CLI::Range(1, 6));
  app.add_option("--campaigns", opts.campaigns, "Play the levels this many times over in one run")
      ->check(CLI::Range(1, 100000));
  app.add_flag("--counts", opts.counts,
               "Print live entities, sequences, delayed calls, bodies and memory at each level start");
}

int setUpBot(Runtime& rt, BotOptions opts, const std::string& levels) {
  if (startLevelOption && levelsOption && startLevelOption->count() == 0 && levelsOption->count() == 0)
    opts.menus = true;
  if (opts.menus) {
    // Everything is chosen in the menus; the bot starts where a player does.
    opts.startLevel = opts.firstLevel = opts.lastLevel = 1;
    rt.addSystem(std::make_unique<Bot>(rt, opts));
    return 0;
  }
  opts.firstLevel = opts.lastLevel = opts.startLevel;
  if (!levels.empty()) {
    int a = 0, b = 0;
    char dash = 0;
    std::istringstream in(levels);
    if (!(in >> a)) {
      std::cerr << "citybus: --levels expects A-B (for example 2-5), got \"" << levels << "\"\n";
      return 2;
    }
    if (in >> dash >> b) {
      if (dash != '-') b = -1;
    } else {
      b = a;
    }
    if (a < 1 || b > kLevelCount || b < a || a < opts.startLevel) {
      std::cerr << "citybus: --levels " << levels << ": expected A-B with " << opts.startLevel
                << " <= A <= B <= " << kLevelCount << "\n";
      return 2;
    }
    opts.firstLevel = a;
    opts.lastLevel = b;
  }
  rt.prefs->setInt("CarSelection", opts.bus);
  rt.prefs->setInt("Levels", opts.startLevel);
  rt.prefs->setInt("OpenMod", 0);
  rt.opts_.scene = "GamePlay";
  rt.addSystem(std::make_unique<Bot>(rt, opts));
  return 0;
}

}  // namespace cb
