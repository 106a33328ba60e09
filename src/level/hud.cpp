#include "level/hud.h"

#include <algorithm>
#include <cmath>

#include "level/gameplay.h"
#include "platform/anim/animator.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/i18n/i18n.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/bus_vehicle.h"

namespace cb {

namespace {

constexpr int kPeopleLayer = 16;  // riders and boarders

void show(Entity* e, bool on) {
  if (e && e->activeSelf() != on) e->setActive(on);
}
void show(const Ref<Entity>& e, bool on) { show(e.get(), on); }

void say(const Ref<Text>& t, const std::string& s) {
  if (t && t->text != s) t->setText(s);
}

// The nearest point to p on segment a-b (ground plane), as a share t of the way.
float along(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  glm::vec2 ab = b - a;
  float len2 = glm::dot(ab, ab);
  return len2 > 1e-6f ? std::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f) : 0.f;
}

glm::vec2 flat(const glm::vec3& v) { return {v.x, v.z}; }

}  // namespace

void Hud::levelChanged(int level) {
  level_ = level;
  segment_ = 0;
  route_ = nullptr;
  pickMarker_ = waitingGroup_ = dropMarker_ = nullptr;
  GamePlay* gp = GamePlay::instance;
  Entity* root = level > 0 && gp && gp->level.levels ? gp->level.levels->child(level - 1) : nullptr;
  if (root) {
    if (Entity* r = root->childByName("route")) route_ = r->get<GuideRoute>();
    if (Entity* pick = root->childByName("pickup")) {
      pickMarker_ = pick->childByName("marker");
      waitingGroup_ = pick->childByName("people");
    }
    if (Entity* drop = root->childByName("dropoff")) dropMarker_ = drop->childByName("marker");
  }
  say(objective_txt, level > 0 && size_t(level) <= objectives.size() ? objectives[size_t(level - 1)] : "");
  objectiveUntil_ = level > 0 && objective_txt && !objective_txt->text.empty()
                        ? engine().time().time + objective_seconds
                        : 0;
}

void Hud::onLateFrame() {
  GamePlay* gp = GamePlay::instance;
  if (!gp) return;
  Entity* bus = gp->bus.player;
  // The level controller's start runs again for every level, a moment after the next button.
  int level = gp->openWorld() ? 0 : gp->level.count;
  bool started = gp->openWorld() || (level >= 1 && gp->level.levels && gp->level.levels->child(level - 1) &&
                                     gp->level.levels->child(level - 1)->activeSelf());
  if (!begun_ || level != level_) {
    begun_ = true;
    levelChanged(level);
  }
  // Level 1 begins on foot: the engine starts when the driver takes his seat.
  bool onFoot = gp->hud.canvas && gp->hud.canvas->activeInHierarchy();
  BusVehicle* v = bus ? bus->get<BusVehicle>() : nullptr;
  driving(v, v && v->engineOn && !onFoot);

  bool career = !gp->openWorld() && level >= 1 && started && bus;
  show(passengers, career);
  show(objective, career && engine().time().time < objectiveUntil_);
  if (!career) {
    show(guide, false);
    show(waiting, false);
    worldTags(false);
    return;
  }
  int waitingNow = riders(*bus);
  bool guiding = route_ && route_->stops.size() >= 1 && !onFoot && !gp->result.chkComp && !gp->result.faeel;
  show(guide, guiding);
  if (guiding) guidance(*bus);
  worldTags(guiding);
  // Who waits is news while the pick-up stop is where the bus is headed.
  bool toPick = guiding && !toDrop_ && waitingNow > 0;
  show(waiting, toPick);
  if (toPick) say(waiting_txt, i18n::trn("%d WAITING AT THE STOP", "%d WAITING AT THE STOP", waitingNow));
}

void Hud::driving(BusVehicle* v, bool engineRuns) {
  int kmh = v ? int(std::lround(v->speedKmh())) : 0;
  if (kmh != speed_) {
    speed_ = kmh;
    say(speed_txt, std::to_string(kmh));
  }
  if (rpm) {
    int bars = std::min(17, int(rpm->children().size()));
    float revs = engineRuns && v ? v->rpm() : 0.f;
    int lit =
        std::clamp(int(std::lround(revs / BusVehicle::kGaugeRpm * float(bars))), engineRuns ? 1 : 0, bars);
    if (lit != lit_) {
      lit_ = lit;
      for (int i = 0; i < bars; ++i) rpm->child(i)->setActive(i < lit);
    }
  }
  if (gear_txt) say(gear_txt, engineRuns && v ? v->gearName() : "-");
  if (v) v->engineHeard = engineRuns;  // and heard as the dashboard shows it
  // The ring and its caption: one state, the engine's.
  for (const Ref<Entity>* faces : {&engine_on, &engine_of})
    if (*faces) {
      show((*faces)->child(1), engineRuns);
      show((*faces)->child(2), !engineRuns);
    }
}

int Hud::riders(const Entity& bus) {
  if (rideOf_ != &bus) {
    // The bus's riders: the animated people of its ride group (its exit volume is not one).
    rideOf_ = &bus;
    riders_.clear();
    if (Entity* ride = bus.childByName("ride"))
      for (Entity* c : ride->children())
        if (c->layer == kPeopleLayer && c->get<Animator>()) riders_.push_back(c);
  }
  int onBoard = 0;
  for (const Entity* r : riders_) onBoard += r->activeSelf();
  say(riders_txt, std::to_string(onBoard));
  int waitingNow = 0;
  // Boarders wait at the pick-up stop until they have climbed in (and been switched off).
  if (waitingGroup_ && waitingGroup_->activeInHierarchy())
    for (const Entity* c : waitingGroup_->children()) waitingNow += c->activeSelf() && c->tag == "People";
  return waitingNow;
}

// The distance is along the road from the point of it nearest the bus; the arrow aims at the
// road a little way ahead, or straight at the stop when the bus has left the road.
void Hud::guidance(const Entity& bus) {
  const auto& P = route_->points;
  bool pickFirst = route_->stops.size() >= 2;
  toDrop_ = !(pickFirst && pickMarker_ && pickMarker_->activeInHierarchy());
  int stop = std::clamp(toDrop_ ? route_->stops.back() : route_->stops.front(), 0, int(P.size()) - 1);
  glm::vec2 at = flat(bus.worldPosition());
  say(guide_label, toDrop_ ? N_("TO DROP-OFF") : N_("TO PICK-UP"));
  show(guide_pick, !toDrop_);
  show(guide_drop, toDrop_);

  // Follow the bus along the road: look a few segments either side of the last one.
  segment_ = std::clamp(segment_, 0, std::max(0, stop - 1));
  int best = segment_;
  float bestD = 1e30f, bestT = 0;
  for (int s = std::max(0, segment_ - 2); s < std::min(stop, segment_ + 6); ++s) {
    float t = along(at, flat(P[size_t(s)]), flat(P[size_t(s + 1)]));
    float d = glm::distance(at, glm::mix(flat(P[size_t(s)]), flat(P[size_t(s + 1)]), t));
    if (d < bestD) bestD = d, best = s, bestT = t;
  }
  glm::vec2 target = flat(P[size_t(stop)]);
  float metres;
  if (stop == 0 || bestD > off_route) {
    metres = glm::distance(at, target);
  } else {
    segment_ = best;
    glm::vec2 a = flat(P[size_t(best)]), b = flat(P[size_t(best + 1)]);
    glm::vec2 on = glm::mix(a, b, bestT);
    metres = bestD + glm::distance(on, b);
    for (int s = best + 1; s < stop; ++s) metres += glm::distance(flat(P[size_t(s)]), flat(P[size_t(s + 1)]));
    // The aim: look_ahead metres on along the road, never past the stop.
    float left = look_ahead;
    glm::vec2 from = on;
    target = flat(P[size_t(stop)]);
    for (int next = best + 1; next <= stop; ++next) {
      glm::vec2 to = flat(P[size_t(next)]);
      float seg = glm::distance(from, to);
      if (seg >= left) {
        target = from + (to - from) * (left / seg);
        break;
      }
      left -= seg;
      from = to;
    }
  }
  distance_ = metres;
  int shown = int(std::lround(metres));
  say(guide_txt, shown >= 1000 ? i18n::format(i18n::tr("%s km"), {std::to_string(shown / 100 / 10) +
                                                                  i18n::trc("decimal separator", ".") +
                                                                  std::to_string(shown / 100 % 10)})
                               : i18n::format(i18n::tr("%d m"), {std::to_string(shown)}));
  // Bearing of the aim from the bus's heading: positive to the right.
  glm::vec2 fwd = glm::normalize(flat(bus.forward()) + glm::vec2(1e-6f, 0.f));
  glm::vec2 d = target - at;
  // Our axes: right of heading (dx, dz) is (-dz, dx).
  float ahead = glm::dot(d, fwd), right = glm::dot(d, glm::vec2(-fwd.y, fwd.x));
  arrow_ = glm::degrees(std::atan2(right, ahead));
  if (guide_arrow)
    guide_arrow->setLocalRotation(glm::angleAxis(glm::radians(-arrow_), glm::vec3(0.f, 0.f, 1.f)));
}

void Hud::worldTags(bool on) {
  placeTag(pick_tag.get(), pickMarker_, on);
  placeTag(drop_tag.get(), dropMarker_, on);
}

// The marker's arrow through the camera in view, onto the canvas (reference pixels, y up).
void Hud::placeTag(Entity* tag, const Entity* marker, bool on) {
  if (!tag) return;
  auto* ui = engine().service<UiSystem>();
  auto* canvas = entity().get<Canvas>();
  Camera* cam = activeCamera(engine());
  on = on && ui && canvas && cam && marker && marker->activeInHierarchy();
  glm::vec2 at{0.f};
  if (on) {
    const Entity* arrow = marker->childByName("arrow");
    glm::vec3 p = (arrow ? arrow->worldPosition() : marker->worldPosition()) + glm::vec3(0.f, tag_above, 0.f);
    const Entity& ce = cam->entity();
    glm::vec2 screen(ui->screenSize());
    glm::mat4 world = glm::translate(glm::mat4(1.f), ce.worldPosition()) * glm::mat4_cast(ce.worldRotation());
    glm::vec4 v = glm::inverse(world) * glm::vec4(p, 1.f);
    float aspect = screen.x / std::max(screen.y, 1.f);
    float t = std::tan(glm::radians(std::clamp(cam->fov, 1.f, 170.f)) * 0.5f);
    on = v.z < -1.f && -v.z < tag_metres;  // ahead of the camera, and near enough to matter
    if (on) {
      glm::vec2 ndc(v.x / (-v.z * t * aspect), v.y / (-v.z * t));
      on = std::abs(ndc.x) < 1.05f && std::abs(ndc.y) < 1.05f;
      float s = std::max(canvas->scaleFor(screen), 1e-6f);
      at = (ndc + 1.f) * 0.5f * screen / s;
      // kept whole on the screen (the pivot is at the tag's bottom middle)
      glm::vec2 size = tag->get<RectTransform>() ? tag->get<RectTransform>()->size : glm::vec2(0.f);
      glm::vec2 room = screen / s;
      at.x = std::clamp(at.x, size.x * 0.5f, std::max(size.x * 0.5f, room.x - size.x * 0.5f));
      at.y = std::clamp(at.y, 0.f, std::max(0.f, room.y - size.y));
      // a tag pushed over the minimap would hide the map's own mark of the same stop
      UiRect map;
      if (tags_clear_of && tags_clear_of->activeInHierarchy() && ui->screenRect(tags_clear_of.get(), map)) {
        UiRect mine{(at.x - size.x * 0.5f) * s, screen.y - (at.y + size.y) * s, size.x * s, size.y * s};
        on = !mine.overlaps(map);
      }
    }
  }
  show(tag, on);
  if (on) tag->setLocalPosition({at.x, at.y, 0.f});
}

void registerHudTypes(Registry& reg) {
  reg.type<GuideRoute>("GuideRoute").field("points", &GuideRoute::points).field("stops", &GuideRoute::stops);
  reg.type<Hud>("Hud")
      .field("speed_txt", &Hud::speed_txt)
      .field("rpm", &Hud::rpm)
      .field("gear_txt", &Hud::gear_txt)
      .field("engine_on", &Hud::engine_on)
      .field("engine_of", &Hud::engine_of)
      .field("passengers", &Hud::passengers)
      .field("riders_txt", &Hud::riders_txt)
      .field("waiting", &Hud::waiting)
      .field("waiting_txt", &Hud::waiting_txt)
      .field("guide", &Hud::guide)
      .field("guide_arrow", &Hud::guide_arrow)
      .field("guide_txt", &Hud::guide_txt)
      .field("guide_label", &Hud::guide_label)
      .field("guide_pick", &Hud::guide_pick)
      .field("guide_drop", &Hud::guide_drop)
      .field("pick_tag", &Hud::pick_tag)
      .field("drop_tag", &Hud::drop_tag)
      .field("tags_clear_of", &Hud::tags_clear_of)
      .field("tag_above", &Hud::tag_above)
      .field("tag_metres", &Hud::tag_metres)
      .field("objective", &Hud::objective)
      .field("objective_txt", &Hud::objective_txt)
      .field("objectives", &Hud::objectives)
      .field("objective_seconds", &Hud::objective_seconds)
      .field("look_ahead", &Hud::look_ahead)
      .field("off_route", &Hud::off_route);
}

}  // namespace cb
