#include <algorithm>
#include <cmath>

#include "platform/core/scene.h"
#include "platform/ui/camera_framing.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/ui.h"

// Layout: canvases to screen rectangles, back to front.
namespace cb {

void UiSystem::collectCanvases() {
  Scene* s = engine_.scene();
  Scene& kept = engine_.keptScene();
  size_t n = s ? s->components().size() : 0;
  if (cachedScene_ == s && s && cachedCount_ == n && cachedKeptCount_ == kept.components().size()) return;
  cachedScene_ = s;
  cachedCount_ = n;
  cachedKeptCount_ = kept.components().size();
  canvases_.clear();
  for (Scene* sc : {s, &kept}) {
    if (!sc) continue;
    for (Canvas* cv : sc->all<Canvas>()) {
      bool nested = false;
      for (Entity* p = cv->entity().parent(); p && !nested; p = p->parent())
        nested = p->get<Canvas>() != nullptr;
      if (!nested) canvases_.push_back(cv);
    }
  }
}

struct UiPlacement {
  UiRect rect;  // reference pixels, y up, x/y the bottom-left corner
  glm::vec2 pivot{0.f};
  glm::vec2 scale{1.f};  // accumulated entity scales
  float grew = 1.f;      // what the text size grew it by
};

namespace {

using Placed = UiPlacement;

// Where `e` sits inside `parent`, Unity-style (see RectTransform).
Placed place(const Entity* e, const UiRect& parent, glm::vec2 parentScale, glm::vec2 slideStretch,
             const glm::vec2* fitted = nullptr, float spread = 1.f) {
  glm::vec3 ls = e->localScale();
  glm::vec2 own(ls.x, ls.y);
  Placed p;
  if (auto* rt = e->get<RectTransform>()) {
    glm::vec2 pmin(parent.x, parent.y), psize(parent.w, parent.h);
    glm::vec2 lo = pmin + rt->anchorMin * psize, hi = pmin + rt->anchorMax * psize;
    glm::vec2 size = glm::abs(((hi - lo) + (fitted ? *fitted : rt->size) * parentScale) *
                              own);  // a mirrored element keeps its area
    glm::vec2 at = glm::vec2(e->localPosition()) * (rt->slides ? slideStretch : glm::vec2(1.f)) * spread;
    p.pivot = glm::mix(lo, hi, rt->pivot) + at * parentScale;
    glm::vec2 mn = p.pivot - rt->pivot * size;
    p.rect = {mn.x, mn.y, size.x, size.y};
  } else {
    glm::vec2 c = parent.center();
    glm::vec2 size = glm::abs(glm::vec2(parent.w, parent.h) * own);
    p.rect = {c.x - size.x * 0.5f, c.y - size.y * 0.5f, size.x, size.y};
    p.pivot = c;
  }
  p.scale = glm::abs(parentScale * own);
  return p;
}

// The size a FitToText gives its element, in reference pixels; one that will grow by `growBy`
// wraps its text sooner, so that grown it is still no wider than `maxWidth`.
glm::vec2 fittedSize(const FitToText& f, const FontMetrics& fonts, float growBy) {
  const Text& t = *f.label;
  float maxWidth = f.maxWidth / std::max(growBy, 1.f);
  float wrapAt = std::max(1.f, maxWidth - f.padding.x);
  glm::vec2 m = fonts.measure(t.text, t.fontSize, t.bold, wrapAt);
  // a pixel either way for the rounding of glyphs drawn at another scale
  glm::vec2 size = m + f.padding + glm::vec2(2.f);
  return {std::clamp(size.x, f.minSize.x, std::max(f.minSize.x, maxWidth)), std::max(size.y, f.minSize.y)};
}

// Grows a placed element by up to `want` about its pivot, as far as it stays inside `room` with
// what it holds (a ribbon or a button may stand out over its card's edge); returns the growth.
// One that `widens` and got less than it wanted stretches its box on each axis as far as the
// room allows, what it holds keeping the growth it got.
float grow(Placed& p, const Entity& e, const UiRect& room, float want, glm::vec2 slideStretch, bool widens) {
  if (want <= 1.f || p.rect.w <= 0 || p.rect.h <= 0) return 1.f;
  glm::vec2 lo(p.rect.x, p.rect.y), hi = lo + glm::vec2(p.rect.w, p.rect.h);
  const glm::vec2 boxLo = lo, boxHi = hi;
  for (const Entity* ch : e.children()) {
    if (!ch->activeSelf()) continue;
    Placed c = place(ch, p.rect, p.scale, slideStretch);
    lo = glm::min(lo, glm::vec2(c.rect.x, c.rect.y));
    hi = glm::max(hi, glm::vec2(c.rect.x + c.rect.w, c.rect.y + c.rect.h));
  }
  glm::vec2 below = p.pivot - lo, above = hi - p.pivot;
  glm::vec2 rlo(room.x, room.y), rhi(room.x + room.w, room.y + room.h);
  float g = want;
  for (int a = 0; a < 2; ++a) {
    if (below[a] > 0) g = std::min(g, (p.pivot[a] - rlo[a]) / below[a]);
    if (above[a] > 0) g = std::min(g, (rhi[a] - p.pivot[a]) / above[a]);
  }
  g = std::max(g, 1.f);  // no room (or already past the edge): as authored
  glm::vec2 mn = p.pivot - (p.pivot - boxLo) * g, size = (boxHi - boxLo) * g;
  if (widens && g < want) {
    for (int a = 0; a < 2; ++a) {
      // the box's sides move out by k; what stands out over them stays as far out
      float bb = p.pivot[a] - mn[a], ba = mn[a] + size[a] - p.pivot[a];
      float over = (boxLo[a] - lo[a]) * g, overHi = (hi[a] - boxHi[a]) * g;
      float k = want / g, margin = 24.f;  // off the screen's edge
      if (bb > 0) k = std::min(k, (p.pivot[a] - rlo[a] - margin - over) / bb);
      if (ba > 0) k = std::min(k, (rhi[a] - p.pivot[a] - margin - overHi) / ba);
      if (k <= 1.f) continue;
      mn[a] = p.pivot[a] - bb * k;
      size[a] = (bb + ba) * k;
    }
  }
  p.rect = {mn.x, mn.y, size.x, size.y};
  p.scale *= g;
  p.grew = g;
  return g;
}

}  // namespace

float Canvas::scaleFor(glm::vec2 screen) const {
  glm::vec2 ref = glm::max(referenceResolution, glm::vec2(1.f));
  float sw = screen.x / ref.x, sh = screen.y / ref.y;
  if (screenMatchMode == "match") {
    float m = std::clamp(match, 0.f, 1.f);
    return std::exp((1 - m) * std::log(sw) + m * std::log(sh));
  }
  if (screenMatchMode == "shrink") return std::max(sw, sh);
  return std::min(sw, sh);  // "expand": the whole reference area is on every screen
}

void UiSystem::addBanner(Entity* banner) {
  if (banner && std::find(banners_.begin(), banners_.end(), banner) == banners_.end())
    banners_.push_back(banner);
}

float UiSystem::bannerBottom() {
  float bottom = 0.f;
  for (Entity* b : banners_) bottom = std::max(bottom, bannerBottom(b));
  return bottom;
}

float UiSystem::bannerBottom(Entity* banner) {
  if (!banner->activeInHierarchy()) return 0.f;
  // the banner's chain up to its canvas, laid out from the top
  std::vector<Entity*> chain;
  Canvas* cv = nullptr;
  for (Entity* e = banner; e; e = e->parent()) {
    if (auto* c = e->get<Canvas>()) {
      cv = c;
      break;
    }
    chain.push_back(e);
  }
  if (!cv || !cv->activeAndEnabled()) return 0.f;
  float s = cv->scaleFor(glm::vec2(screen_));
  UiRect r = canvasArea(s, 0.f);
  glm::vec2 scale(1.f);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    Placed p = place(*it, r, scale, glm::vec2(1.f));
    r = p.rect;
    scale = p.scale;
  }
  float H = float(screen_.y);
  return std::clamp(H - r.y * s, 0.f, H);
}

UiRect UiSystem::canvasArea(float s, float top) const {
  float W = float(screen_.x), H = float(screen_.y);
  // insets beyond a third of the screen are not believed
  float l = std::min(safe_.x, W / 3), t = std::min(safe_.y, H / 3);
  float r = std::min(safe_.z, W / 3), b = std::min(safe_.w, H / 3);
  top = std::max(top, t);
  return {l / s, b / s, std::max(1.f, W - l - r) / s, std::max(1.f, H - top - b) / s};
}

// Where `e` goes inside `parent` (reference pixels, y up, x/y the bottom-left corner): its
// anchors, its fitted text, its framing, its growth with the text and the line it keeps above.
// `stacked`: a row of a RowStack, which sets its height's place itself.
UiPlacement UiSystem::placeEntity(const std::vector<UiNode>& out, Entity* e, const UiRect& parent,
                                  glm::vec2 parentScale, float canvasScale, float screenH, bool stacked) {
  auto* rt = e->get<RectTransform>();
  glm::vec2 fitted;
  bool fits = false;
  if (auto* ft = e->get<FitToText>(); ft && fonts_ && ft->label && !ft->label->text.empty()) {
    fitted = fittedSize(*ft, *fonts_, rt && rt->grows ? textScale_ / growth_ : 1.f);
    fits = true;
  }
  float spread = rt && rt->spreads ? textScale_ / growth_ : 1.f;
  Placed p = place(e, parent, parentScale, slideStretch_, fits ? &fitted : nullptr, spread);
  if (auto* fa = e->get<FramingAnchor>(); fa && fa->framing) {
    // the subject's place on this screen, in the canvas's reference pixels (y up)
    glm::vec2 c;
    float radius;
    fa->framing->subjectOnScreen(glm::vec2(screen_), c, radius);
    glm::vec2 at = glm::vec2(c.x, screenH - c.y) / canvasScale + fa->offset * (radius / canvasScale);
    glm::vec2 pv = e->get<RectTransform>() ? e->get<RectTransform>()->pivot : glm::vec2(0.5f);
    p.rect = {at.x - pv.x * p.rect.w, at.y - pv.y * p.rect.h, p.rect.w, p.rect.h};
    p.pivot = at;
  }
  if (rt && rt->grows) {
    // inside what grows, only what is left to grow, within that
    UiRect room = *root_;
    if (growRoom_) {
      const float margin = 12.f;  // off the edge of the card it grows in
      const UiRect& g = *growRoom_;
      room = {g.x + margin, g.y + margin, std::max(1.f, g.w - 2 * margin), std::max(1.f, g.h - 2 * margin)};
    }
    if (stacked) room = {parent.x, p.rect.y - 1e5f, parent.w, 2e5f};  // the stack moves it up or down
    grow(p, *e, room, textScale_ / growth_, slideStretch_, rt->widens);
  }
  if (rt && rt->above) {
    for (const UiNode& n : out) {
      if (n.entity != rt->above.get()) continue;
      float left = n.rect.x / canvasScale, right = (n.rect.x + n.rect.w) / canvasScale;
      if (right <= p.rect.x || left >= p.rect.x + p.rect.w) break;  // not under it
      float top = (screenH - n.rect.y) / canvasScale + rt->aboveGap * parentScale.y * (textScale_ / growth_);
      float raise = top - p.rect.y;
      if (raise > 0) {
        p.rect.h = std::max(1.f, p.rect.h - raise);
        p.rect.y = top;
        p.pivot.y = std::max(p.pivot.y, top);
      }
      break;
    }
  }
  return p;
}

// Lays `e` out inside `parent` (reference pixels, y up, x/y the bottom-left corner), then its
// children; `given`: where it goes, already worked out (a stack's row).
void UiSystem::layoutEntity(std::vector<UiNode>& out, Entity* e, const UiRect& parent, glm::vec2 parentScale,
                            float canvasScale, float rot, float screenH, int order,
                            const UiPlacement* given) {
  if (!e->activeInHierarchy()) return;
  if (auto* cv = e->get<Canvas>(); cv && !cv->enabled()) return;
  Placed p = given ? *given : placeEntity(out, e, parent, parentScale, canvasScale, screenH, false);
  const UiRect& r = p.rect;
  glm::vec2 scale = p.scale;
  float angle = rot + e->localEuler().z;

  UiNode n;
  n.entity = e;
  n.rect = {r.x * canvasScale, screenH - (r.y + r.h) * canvasScale, r.w * canvasScale, r.h * canvasScale};
  n.pivot = {p.pivot.x * canvasScale, screenH - p.pivot.y * canvasScale};
  n.rotation = angle;
  n.scale = canvasScale * scale.y;
  n.canvasOrder = order;
  if (auto* im = e->get<Image>(); im && im->enabled()) n.image = im;
  if (auto* tx = e->get<Text>(); tx && tx->enabled()) n.text = tx;
  if (auto* ct = e->get<UiControl>(); ct && ct->enabled()) n.control = ct;
  // a backdrop filling its canvas's safe area fills the screen (its children keep inside)
  if (&parent == root_ && n.image && safe_ != glm::vec4(0.f) && std::abs(r.x - parent.x) < 0.5f &&
      std::abs(r.y - parent.y) < 0.5f && std::abs(r.w - parent.w) < 0.5f && std::abs(r.h - parent.h) < 0.5f) {
    n.rect = {0, 0, float(screen_.x), float(screen_.y)};
    n.pivot = {n.rect.w * 0.5f, n.rect.h * 0.5f};
  }
  out.push_back(n);

  float grownBefore = growth_;
  const UiRect* roomBefore = growRoom_;
  if (auto* rt = e->get<RectTransform>(); rt && rt->grows) {
    growth_ *= p.grew;
    growRoom_ = &r;
  }
  if (auto* st = e->get<RowStack>(); st && st->enabled())
    layoutRows(out, *st, e, r, scale, canvasScale, angle, screenH, order);
  else
    for (Entity* ch : e->children()) layoutEntity(out, ch, r, scale, canvasScale, angle, screenH, order);
  growth_ = grownBefore;
  growRoom_ = roomBefore;
}

// A stack's rows, top down from `first`, as many as fit (always one); then its other children.
void UiSystem::layoutRows(std::vector<UiNode>& out, RowStack& st, Entity* e, const UiRect& r, glm::vec2 scale,
                          float canvasScale, float rot, float screenH, int order) {
  std::vector<Entity*> rows;
  for (Entity* ch : e->children())
    if (ch->activeSelf() && ch != st.pager.get()) rows.push_back(ch);
  st.total = int(rows.size());
  int keep = std::clamp(st.keep, 0, st.total);
  if (st.first < keep || st.first >= st.total) st.first = keep;
  float top = r.y + r.h;
  int placed = 0;
  st.shown = 0;  // after the kept rows
  auto lay = [&](int i) {
    Placed c = placeEntity(out, rows[size_t(i)], r, scale, canvasScale, screenH, true);
    float gap = placed ? st.gap * scale.y * c.grew : 0.f;
    if (i >= keep && st.shown && top - gap - c.rect.h < r.y - 0.5f) return false;
    float dy = top - gap - (c.rect.y + c.rect.h);
    c.rect.y += dy;
    c.pivot.y += dy;
    layoutEntity(out, rows[size_t(i)], r, scale, canvasScale, rot, screenH, order, &c);
    top = c.rect.y;
    ++placed;
    return true;
  };
  for (int i = 0; i < keep; ++i) lay(i);
  for (int i = st.first; i < st.total && lay(i); ++i) ++st.shown;
  if (Entity* pg = st.pager.get(); pg && pg->parent() == e && st.paging())
    layoutEntity(out, pg, r, scale, canvasScale, rot, screenH, order);
}

const std::vector<UiNode>& UiSystem::layout() {
  build(nodes_);
  return nodes_;
}

void UiSystem::build(std::vector<UiNode>& out) {
  collectCanvases();
  // Sorted every time from scene order: content may change a canvas's order while it runs.
  std::vector<Canvas*> sorted = canvases_;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  out.clear();
  float W = float(screen_.x), H = float(screen_.y);
  float banner = bannerBottom();
  for (Canvas* cv : sorted) {
    if (!cv->activeAndEnabled()) continue;
    float s = cv->scaleFor({W, H});
    // A canvas that keeps clear of the banner lays out in the screen below it while it shows.
    float top = cv->clearOfBanner ? std::min(banner, H - 1.f) : 0.f;
    const UiRect root = canvasArea(s, top);
    root_ = &root;
    slideStretch_ = glm::max(glm::vec2(1.f),
                             glm::vec2(root.w, root.h) / glm::max(cv->referenceResolution, glm::vec2(1.f)));
    // The canvas itself fills the screen; its own transform does not move it.
    Entity& ce = cv->entity();
    UiNode n;
    n.entity = &ce;
    n.rect = {0, 0, W, H};
    n.pivot = {W * 0.5f, H * 0.5f};
    n.scale = s;
    n.canvasOrder = cv->sortOrder;
    if (auto* im = ce.get<Image>(); im && im->enabled()) n.image = im;
    if (auto* tx = ce.get<Text>(); tx && tx->enabled()) n.text = tx;
    if (auto* ct = ce.get<UiControl>(); ct && ct->enabled()) n.control = ct;
    out.push_back(n);
    for (Entity* ch : ce.children()) layoutEntity(out, ch, root, glm::vec2(1.f), s, 0.f, H, cv->sortOrder);
  }
  root_ = nullptr;
}

// Queries lay out into their own list, so that they may be called while someone walks layout().
const std::vector<UiNode>& UiSystem::current() {
  if (!dispatching_ || stale_) {
    build(work_);
    stale_ = false;
  }
  return work_;
}

bool UiSystem::screenRect(const Entity* e, UiRect& out) {
  if (!e) return false;
  for (auto& n : current())
    if (n.entity == e) {
      out = n.rect;
      return true;
    }
  return false;
}

}  // namespace cb
