/*
 * Draws a heading-up map by reusing slot entities that already exist in the scene, so no interface
 * piece is created here. Each late frame first decides whether the map shows at all, then builds a
 * Frame centred on the bus and runs the streets, the route and the dots through it. Lines go from
 * drawLines to piece to clip, and the count of slots used comes back so that hideFrom can switch
 * off the rest. Street points and signals are gathered once in onBegin, while the route and
 * pick-up marker are looked up again when the level number changes.
 */
#include "level/minimap.h"

#include <algorithm>
#include <cmath>

#include "level/gameplay.h"
#include "level/hud.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/ui.h"
#include "state/aids_keys.h"
#include "traffic/traffic_light.h"

namespace cb {

namespace {

// Height is dropped, so world z becomes the second coordinate of every map vector.
glm::vec2 flat(const glm::vec3& v) { return {v.x, v.z}; }

void show(Entity* e, bool on) {
  if (e && e->activeSelf() != on) e->setActive(on);
}

// The part of segment a-b inside the circle of radius r about the origin; false if none.
bool clip(glm::vec2& a, glm::vec2& b, float r) {
  // Solves |a + t*d| = r for t and keeps the part of 0..1 between the roots. With a = (-200, 0), b
  // = (200, 0) and r = 100, t runs from 0.25 to 0.75, giving ends at x = -100 and x = 100.
  glm::vec2 d = b - a;
  float A = glm::dot(d, d), B = 2.f * glm::dot(a, d), C = glm::dot(a, a) - r * r;
  // A segment of almost no length has no direction to solve for, and dividing by A would blow up;
  // it counts as inside or outside as a point.
  if (A < 1e-6f) return C <= 0;
  float disc = B * B - 4.f * A * C;
  if (disc <= 0) return false;
  float s = std::sqrt(disc);
  float t0 = std::max(0.f, (-B - s) / (2.f * A)), t1 = std::min(1.f, (-B + s) / (2.f * A));
  // The difference is negative when the line meets the circle only beyond the segment's ends.
  if (t1 - t0 < 1e-4f) return false;
  glm::vec2 a0 = a;
  a = a0 + d * t0;
  b = a0 + d * t1;
  return true;
}

const glm::vec4 kRed{0.95f, 0.22f, 0.18f, 1.f}, kAmber{1.f, 0.72f, 0.1f, 1.f},
    kGreen{0.2f, 0.85f, 0.35f, 1.f};

}  // namespace

// Signal dot i stays tied to lights_[i], so the order collected here decides which slot shows
// which light.
void Minimap::onBegin() {
  streetPts_.clear();
  for (const glm::vec4& s : streets) {
    streetPts_.push_back({s.x, s.y});
    streetPts_.push_back({s.z, s.w});
  }
  lights_.clear();
  if (Scene* scene = engine().scene())
    for (TrafficLight* t : scene->all<TrafficLight>()) lights_.push_back(t);
}

// The cached pointers are cleared before the early return, so free drive (level 0) or a level
// without a root never keeps the previous level's route. Level 3 is child 2 of the levels entity.
void Minimap::levelChanged(int level) {
  level_ = level;
  route_ = nullptr;
  pickMarker_ = nullptr;
  GamePlay* gp = GamePlay::instance;
  Entity* root = level > 0 && gp && gp->level.levels ? gp->level.levels->child(level - 1) : nullptr;
  if (!root) return;
  if (Entity* r = root->childByName("route")) route_ = r->get<GuideRoute>();
  if (Entity* pick = root->childByName("pickup")) pickMarker_ = pick->childByName("marker");
}

// A true result also guarantees that GamePlay::instance and the bus exist; onLateFrame
// dereferences both without checking again.
bool Minimap::wanted() const {
  GamePlay* gp = GamePlay::instance;
  if (!gp || !gp->bus.player || !gp->bus.player->activeInHierarchy()) return false;
  if (engine().prefs().getInt(keys::MinimapOff) == 1) return false;
  if (gp->hud.canvas && gp->hud.canvas->activeInHierarchy())
    return false;  // on foot: the walk has its own guide
  for (const Ref<Entity>& c : covers)
    if (c && c->activeInHierarchy()) return false;
  if (gp->openWorld()) return true;
  int level = gp->level.count;
  return level >= 1 && gp->level.levels && gp->level.levels->child(level - 1) &&
         gp->level.levels->child(level - 1)->activeSelf();
}

void Minimap::hideFrom(Entity* holder, int used) {
  if (!holder) return;
  const auto& kids = holder->children();
  for (size_t i = size_t(std::max(0, used)); i < kids.size(); ++i) show(kids[i], false);
}

// Returns the next free slot index. A piece outside the disc gives back `used` unchanged, so its
// slot goes to the next one; once the slots run out, further pieces are dropped.
int Minimap::piece(Entity* holder, int used, glm::vec2 a, glm::vec2 b, float width) {
  if (!holder || used >= int(holder->children().size())) return used;
  // The radius shrinks by half the width because the piece is lengthened by that much at each end:
  // a 12 pixel road on a 130 pixel disc is clipped at 124.
  if (!clip(a, b, radiusPx - width * 0.5f)) return used;
  Entity* slot = holder->child(used);
  Entity* p = slot ? slot->child(0) : nullptr;
  auto* rt = p ? p->get<RectTransform>() : nullptr;
  if (!rt) return used;
  show(slot, true);
  glm::vec2 d = b - a, c = (a + b) * 0.5f;
  // Each piece runs half a width past both ends, so the joints of a line are closed.
  rt->size = {glm::length(d) + width, width};
  p->setLocalPosition({c.x, c.y, 0.f});
  p->setLocalRotation(glm::angleAxis(std::atan2(d.y, d.x), glm::vec3(0.f, 0.f, 1.f)));
  return used + 1;
}

int Minimap::drawLines(Entity* holder, int used, const std::vector<glm::vec2>& pts, bool strip, float width,
                       const Frame& f) {
  // A strip joins each point to the next, so 4 points make 3 pieces; otherwise the points are
  // separate pairs and 4 of them make 2.
  size_t step = strip ? 1 : 2;
  for (size_t i = 0; i + 1 < pts.size(); i += step)
    used = piece(holder, used, f.map(pts[i]), f.map(pts[i + 1]), width);
  return used;
}

void Minimap::dot(Entity* slot, bool on, glm::vec2 p, const glm::vec4* color) {
  if (!slot) return;
  Entity* d = slot->child(0);
  // Dots are not cut at the rim but vanish whole, 8 pixels before it: at 122 on a 130 pixel disc.
  on = on && d && glm::length(p) <= radiusPx - 8.f;
  show(slot, on);
  if (!on) return;
  d->setLocalPosition({p.x, p.y, 0.f});
  if (color)
    if (auto* img = d->get<Image>(); img && img->color != *color) img->color = *color;
}

void Minimap::onLateFrame() {
  GamePlay* gp = GamePlay::instance;
  // The rest of the method relies on wanted() having passed, so this test has to stay first.
  showing_ = wanted();
  show(disc.get(), showing_);
  if (!showing_) return;
  int level = gp->openWorld() ? 0 : gp->level.count;
  // Checked only while the map shows, so a level change behind a panel is picked up on the next
  // visible frame. level_ starts at -1, which makes even free drive count as a change the first
  // time.
  if (level != level_) levelChanged(level);

  const Entity& bus = *gp->bus.player;
  Frame f;
  f.at = flat(bus.worldPosition());
  glm::vec2 fw = flat(bus.forward());
  // A bus pointing straight up or down has no heading on the ground, and normalizing a zero vector
  // would spread NaN through every mapped point.
  f.fwd = glm::length(fw) > 1e-4f ? glm::normalize(fw) : glm::vec2(0.f, -1.f);
  f.right = {-f.fwd.y, f.fwd.x};  // right of heading (dx, dz) is (-dz, dx)
  f.scale = radiusPx / std::max(1.f, metres);

  hideFrom(roads.get(), drawLines(roads.get(), 0, streetPts_, false, roadWidth, f));

  // The route from the bus on to the next stop.
  std::vector<glm::vec2> line;
  toDrop_ = false;
  int stop = -1;
  if (route_ && !route_->stops.empty() && route_->points.size() >= 2) {
    const auto& P = route_->points;
    bool pickFirst = route_->stops.size() >= 2;
    // With a single stop the target is the drop-off from the start; with two, it is the pick-up
    // for as long as its marker is active.
    toDrop_ = !(pickFirst && pickMarker_ && pickMarker_->activeInHierarchy());
    stop = std::clamp(toDrop_ ? route_->stops.back() : route_->stops.front(), 0, int(P.size()) - 1);
    int best = 0;
    float bestD = 1e30f;
    glm::vec2 on = flat(P[0]);
    // Finds the closest point of the road before the target stop, clamping t to each segment. For
    // a = (0, 0), b = (0, -10) and the bus at (3, -4), t is 0.4 and the point is (0, -4). Segments
    // past the stop are left out, so the line cannot begin beyond it.
    for (int s = 0; s < stop; ++s) {
      glm::vec2 a = flat(P[size_t(s)]), b = flat(P[size_t(s + 1)]), ab = b - a;
      float len2 = glm::dot(ab, ab);
      float t = len2 > 1e-6f ? std::clamp(glm::dot(f.at - a, ab) / len2, 0.f, 1.f) : 0.f;
      glm::vec2 q = a + ab * t;
      float d = glm::distance(f.at, q);
      if (d < bestD) bestD = d, best = s, on = q;
    }
    line.push_back(f.at);
    if (stop > 0) {
      line.push_back(on);
      // Starts at the far end of the nearest segment, so road already driven is not drawn.
      for (int s = best + 1; s <= stop; ++s) line.push_back(flat(P[size_t(s)]));
    } else {
      line.push_back(flat(P[0]));
    }
  }
  // Without a route `line` is empty, drawLines returns 0 and the next call hides every route slot.
  routeShown_ = drawLines(route.get(), 0, line, true, routeWidth, f);
  hideFrom(route.get(), routeShown_);

  // The stops: the next one, and the drop-off beyond a pick-up.
  if (stops) {
    const auto& kids = stops->children();
    for (size_t i = 0; i < kids.size(); ++i) {
      bool on = false;
      glm::vec2 p{0.f};
      if (route_ && i < route_->stops.size() && stop >= 0) {
        int idx = std::clamp(route_->stops[i], 0, int(route_->points.size()) - 1);
        // Only the pick-up can count as passed, and only when a second stop follows it.
        bool passed = route_->stops.size() >= 2 && i == 0 && toDrop_;
        on = !passed;
        p = f.map(flat(route_->points[size_t(idx)]));
      }
      dot(kids[i], on, p);
    }
  }

  if (signals) {
    const auto& kids = signals->children();
    for (size_t i = 0; i < kids.size(); ++i) {
      // Slots beyond the number of lights get null and are hidden; the position below is read only
      // when `on` has proved t valid.
      TrafficLight* t = i < lights_.size() ? lights_[i] : nullptr;
      bool on = t && t->entity().activeInHierarchy();
      const glm::vec4* c = nullptr;
      if (on)
        c = t->phase() == TrafficLight::Phase::Red     ? &kRed
            : t->phase() == TrafficLight::Phase::Amber ? &kAmber
                                                       : &kGreen;
      dot(kids[i], on, on ? f.map(flat(t->entity().worldPosition())) : glm::vec2(0.f), c);
    }
  }
}

// Only the authored settings are registered. The cached pointers and shown figures are rebuilt by
// onBegin, levelChanged and onLateFrame.
void registerMinimapTypes(Registry& reg) {
  reg.type<Minimap>("Minimap")
      .field("disc", &Minimap::disc)
      .field("roads", &Minimap::roads)
      .field("route", &Minimap::route)
      .field("stops", &Minimap::stops)
      .field("signals", &Minimap::signals)
      .field("covers", &Minimap::covers)
      .field("streets", &Minimap::streets)
      .field("metres", &Minimap::metres)
      .field("radiusPx", &Minimap::radiusPx)
      .field("roadWidth", &Minimap::roadWidth)
      .field("routeWidth", &Minimap::routeWidth);
}

}  // namespace cb
