/*
 * Runs the interface: canvases are laid out into flat lists of screen rectangles, mouse, touch and
 * gamepad input is routed to controls, and controls call named actions on other entities.
 * frameStart drives the input: a pointer is hit-tested against the layout, captured by the control
 * it lands on and followed until it lifts or is cancelled. Parents come before children and lower
 * canvases before higher ones in a node list, so hit testing walks it backwards to find the
 * topmost. Control code run during the dispatch marks the cached layout stale. sceneUnloading
 * drops the raw pointers held between frames.
 */
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/core/errors.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"

namespace cb {

// ---------------------------------------------------------------- bindings

namespace {

// Searches in component order, so the first component offering the name wins. owner is written
// only on success, and components without a registered type are passed over.
const ActionInfo* findAction(Entity& target, const std::string& name, Component** owner) {
  for (auto& c : target.components()) {
    if (!c->type()) continue;
    if (const ActionInfo* a = c->type()->action(name)) {
      *owner = c.get();
      return a;
    }
  }
  return nullptr;
}

std::string bindingError(const Component& from, const std::string& field, const std::string& name, Entity& target) {
  return from.entity().path() + ": " + from.typeName() + "." + field + ": no action \"" + name + "\" on " + target.path();
}

// Calls the action `name` of the first component of `target` that has one; "SetActive" falls
// back to switching the target itself.
void callAction(const Component& from, const std::string& field, Entity& target, const std::string& name, double arg) {
  // A component's own "SetActive" action comes first; the entity switch is used only when no
  // component offers that name. An unknown name throws.
  Component* owner = nullptr;
  if (const ActionInfo* a = findAction(target, name, &owner)) {
    a->call(*owner, arg);
    return;
  }
  if (name == "SetActive") {
    target.setActive(arg != 0);
    return;
  }
  throw ContentError(bindingError(from, field, name, target));
}

// Applies the lookup of callAction without calling anything, so a wrong name is reported when the
// control begins and not at the first press. "SetActive" passes because callAction can handle it
// on any entity.
void checkAction(const Component& from, const std::string& field, Entity& target, const std::string& name) {
  if (name.empty() || name == "SetActive") return;
  Component* owner = nullptr;
  if (!findAction(target, name, &owner)) throw ContentError(bindingError(from, field, name, target));
}

}  // namespace

// ---------------------------------------------------------------- components

glm::vec2 RectTransform::anchoredPosition() const { return glm::vec2(entity().localPosition()); }

// Replaces x and y only; the entity's z is kept.
void RectTransform::setAnchoredPosition(glm::vec2 p) {
  entity().setLocalPosition(glm::vec3(p, entity().localPosition().z));
}

// Matches lower-case words anywhere in the string, so "upper left" gives Left here and Top in
// vAlign. A string with neither word is centred.
HAlign Text::hAlign() const {
  if (alignment.find("left") != std::string::npos) return HAlign::Left;
  if (alignment.find("right") != std::string::npos) return HAlign::Right;
  return HAlign::Center;
}

VAlign Text::vAlign() const {
  if (alignment.find("upper") != std::string::npos || alignment.find("top") != std::string::npos) return VAlign::Top;
  if (alignment.find("lower") != std::string::npos || alignment.find("bottom") != std::string::npos) return VAlign::Bottom;
  return VAlign::Middle;
}

void Image::setOpacity(float a) {
  opacityBase = a;
  // A negative duration means no fade, so setting the opacity directly also cancels a running one.
  fadeDuration_ = -1;
}

void Image::fadeTo(float target, double seconds) {
  if (seconds <= 0) {
    setOpacity(target);
    return;
  }
  // Must be read before the fields below change, since opacity() depends on them. Starting from
  // the value shown now lets a new fade take over a running one without a jump.
  fadeFrom_ = opacity();
  fadeTarget_ = target;
  fadeStart_ = engine().time().time;
  fadeDuration_ = seconds;
}

bool Image::fading() const { return fadeDuration_ >= 0 && !engine().time().reached(fadeStart_ + fadeDuration_); }

// Computed from the clock on demand, with no per-frame update. A fade from 1 to 0 over 2 seconds
// gives 0.75 after 0.5 seconds. Once finished it keeps returning the target, while opacityBase
// still holds the value from before the fade.
float Image::opacity() const {
  if (fadeDuration_ < 0) return opacityBase;
  const Time& t = engine().time();
  if (t.reached(fadeStart_ + fadeDuration_)) return fadeTarget_;
  float k = float(std::clamp((t.time - fadeStart_) / fadeDuration_, 0.0, 1.0));
  return fadeFrom_ + (fadeTarget_ - fadeFrom_) * k;
}

// An unbound button needs no target. A bound one must have it, because fire dereferences target
// without a check of its own; the message quotes the first binding that is set.
void Button::onBegin() {
  if (action.empty() && down.empty() && up.empty()) return;
  if (!target)
    throw ContentError(entity().path() + ": Button.target is not set, but the button is bound to \"" +
                       (action.empty() ? (down.empty() ? up : down) : action) + "\"");
  Entity& t = *target;
  checkAction(*this, "action", t, action);
  checkAction(*this, "down", t, down);
  checkAction(*this, "up", t, up);
}

void Button::fire(const std::string& name) {
  if (name.empty()) return;
  // The field name chosen here only serves the error text. When two bindings share a name, the
  // earlier one in this chain is reported.
  callAction(*this, name == action ? "action" : name == down ? "down" : "up", *target, name, arg);
}

void Button::pointerDown(const UiPointer&) { fire(down); }

void Button::pointerUp(const UiPointer& p) {
  // The up action runs first and may disable or hide the button, which is why the state is tested
  // after it. Lifting outside the rectangle fires up alone, so sliding off a button abandons the
  // press.
  fire(up);
  if (p.over && interactable && activeAndEnabled()) {
    engine().trace().write("button", {{"path", entity().path()}});
    if (auto* ui = engine().service<UiSystem>(); ui && ui->onPress) ui->onPress(*this);
    fire(action);
    if (onClick) onClick();
  }
}

// Balances the down action already fired, but leaves out the press itself: no trace entry,
// onPress, action or onClick.
void Button::pointerCancel() { fire(up); }

// A whole press in one call, used by press() and the gamepad. It does not test interactable or
// visibility itself, so callers do that beforehand.
void Button::click() {
  engine().trace().write("button", {{"path", entity().path()}});
  if (auto* ui = engine().service<UiSystem>(); ui && ui->onPress) ui->onPress(*this);
  fire(down);
  fire(up);
  fire(action);
  if (onClick) onClick();
}

void Slider::onBegin() {
  if (action.empty()) return;
  if (!target) throw ContentError(entity().path() + ": Slider.target is not set, but the slider is bound to \"" + action + "\"");
  checkAction(*this, "action", *target, action);
}

void Slider::setValue(float v, bool notify) {
  v = std::clamp(v, 0.f, 1.f);
  // An unchanged value ends here, so dragging past either end does not call the action again and
  // again.
  if (v == value) return;
  value = v;
  if (notify && !action.empty()) callAction(*this, "action", *target, action, v);
}

void Slider::fromPointer(const UiPointer& p) {
  if (p.rect.w <= 0) return;
  // A track starting at x 100 and 200 wide reads a pointer at 150 as 0.25; positions beyond the
  // track are clamped by setValue.
  setValue((p.position.x - p.rect.x) / p.rect.w);
}

void Slider::pointerDown(const UiPointer& p) { fromPointer(p); }
void Slider::pointerMove(const UiPointer& p) { fromPointer(p); }

// Sources are tried in order of priority: a finger, this stick's scripted value, the system-wide
// scripted value, then the keyboard axes. A drag wins even when it reads zero inside the dead
// zone, so a resting finger is not overridden.
glm::vec2 Joystick::value() const {
  if (dragging_) return drag_;
  if (scripted_ != glm::vec2(0.f)) return scripted_;
  if (auto* ui = engine().service<UiSystem>(); ui && ui->scriptedJoystick() != glm::vec2(0.f)) return ui->scriptedJoystick();
  if (keyboard)
    if (Input* in = engine().service<Input>()) {
      // Two axes at full tilt give (1, 1), of length 1.41; dividing by the length keeps diagonals
      // no faster than straight movement.
      glm::vec2 k(in->axis("Horizontal"), in->axis("Vertical"));
      float len = glm::length(k);
      return len > 1.f ? k / len : k;
    }
  return glm::vec2(0.f);
}

void Joystick::pointerDown(const UiPointer& p) {
  dragging_ = true;
  pointerMove(p);
}

void Joystick::pointerMove(const UiPointer& p) {
  if (!dragging_) return;
  // The shorter side sets the radius. On a 200 by 200 stick, a pointer 50 to the right of the
  // centre gives (0.5, 0), and one 150 above it gives (0, 1) after the flip and the limit.
  float radius = std::min(p.rect.w, p.rect.h) * 0.5f;
  if (radius <= 0) return;
  glm::vec2 d = (p.position - p.rect.center()) / radius;
  d.y = -d.y;  // up the screen is forward
  float len = glm::length(d);
  if (len > 1.f) d /= len;
  // Inside the dead zone the result is zero; outside it the length is used as it is, not rescaled
  // to start from zero.
  drag_ = len < deadZone ? glm::vec2(0.f) : d;
}

void Joystick::pointerUp(const UiPointer&) { pointerCancel(); }

void Joystick::pointerCancel() {
  dragging_ = false;
  drag_ = glm::vec2(0.f);
}

void Joystick::onLateFrame() {
  // Shows the stick: the handle (first child) follows the value within the joystick's radius.
  Entity* handle = entity().child(0);
  auto* rt = entity().get<RectTransform>();
  if (!handle || !rt) return;
  float radius = std::min(rt->size.x, rt->size.y) * 0.5f * handleRange;
  glm::vec2 v = value() * radius;
  glm::vec3 lp = handle->localPosition();
  // Writes only when the handle has to move, and keeps its z.
  if (lp.x != v.x || lp.y != v.y) handle->setLocalPosition({v.x, v.y, lp.z});
}

// ---------------------------------------------------------------- registration

void registerUiTypes(Registry& reg) {
  // The strings are the names the registry knows the types and fields by, so renaming a C++ member
  // leaves them alone, while changing a string changes the registered name.
  reg.type<Canvas>("Canvas")
      .field("sortOrder", &Canvas::sortOrder)
      .field("referenceResolution", &Canvas::referenceResolution)
      .field("match", &Canvas::match);
  reg.type<RectTransform>("RectTransform")
      .field("anchorMin", &RectTransform::anchorMin)
      .field("anchorMax", &RectTransform::anchorMax)
      .field("pivot", &RectTransform::pivot)
      .field("size", &RectTransform::size);
  reg.type<Text>("Text")
      .field("text", &Text::text)
      .field("fontSize", &Text::fontSize)
      .field("color", &Text::color)
      .field("alignment", &Text::alignment)
      .field("bold", &Text::bold);
  // "opacity" maps to opacityBase, the value used while no fade has been started, and not to the
  // computed opacity().
  reg.type<Image>("Image")
      .field("color", &Image::color)
      .field("opacity", &Image::opacityBase)
      .field("sprite", &Image::sprite)
      .field("raycastTarget", &Image::raycastTarget);
  reg.type<Button>("Button")
      .field<bool>("interactable", &Button::interactable)
      .field("target", &Button::target)
      .field("action", &Button::action)
      .field("down", &Button::down)
      .field("up", &Button::up)
      .field("arg", &Button::arg);
  reg.type<Slider>("Slider")
      .field<bool>("interactable", &Slider::interactable)
      .field("value", &Slider::value)
      .field("target", &Slider::target)
      .field("action", &Slider::action);
  reg.type<Joystick>("Joystick")
      .field<bool>("interactable", &Joystick::interactable)
      .field("handleRange", &Joystick::handleRange)
      .field("deadZone", &Joystick::deadZone)
      .field("keyboard", &Joystick::keyboard);
}

// ---------------------------------------------------------------- the system

UiSystem::UiSystem(Engine& engine, Input* input) : engine_(engine), input_(input) {
  if (input_) input_->setWindowSize(screen_);
}

void UiSystem::setScreenSize(glm::ivec2 size) {
  // At least one pixel each way: build takes the logarithm of the size and divides by the
  // resulting scale, which a zero would break.
  screen_ = glm::max(size, glm::ivec2(1));
  if (input_) input_->setWindowSize(screen_);
}

glm::vec2 UiSystem::referenceToScreen(glm::vec2 ref) const {
  // Scales each axis on its own against a fixed 1920 by 1080, whatever a canvas's
  // referenceResolution says. On a 1280 by 720 screen, (960, 540) becomes (640, 360).
  return ref * glm::vec2(screen_) / glm::vec2(1920.f, 1080.f);
}

// A new scene could have the address and component count of the old one, so the canvas list is
// dropped explicitly.
void UiSystem::sceneLoaded(Scene&) { cachedScene_ = nullptr; }

// Has to run while the scene's components still exist, since the focused button is asked for its
// scene. Captures and hovers carry their scene pointer, so they are filtered without touching the
// control; those in the kept scene stay.
void UiSystem::sceneUnloading(Scene& scene) {
  if (focused_ && &focused_->entity().scene() == &scene) focused_ = nullptr;
  std::erase_if(captures_, [&](const Capture& c) { return c.scene == &scene; });
  std::erase_if(hovered_, [&](const auto& h) { return h.second == &scene; });
  nodes_.clear();
  work_.clear();
  canvases_.clear();
  cachedScene_ = nullptr;
}

void UiSystem::collectCanvases() {
  Scene* s = engine_.scene();
  Scene& kept = engine_.keptScene();
  size_t n = s ? s->components().size() : 0;
  // The list is reused while the scene and both component counts are unchanged. Without a current
  // scene it is gathered anew on each call.
  if (cachedScene_ == s && s && cachedCount_ == n && cachedKeptCount_ == kept.components().size()) return;
  cachedScene_ = s;
  cachedCount_ = n;
  cachedKeptCount_ = kept.components().size();
  canvases_.clear();
  for (Scene* sc : {s, &kept}) {
    if (!sc) continue;
    for (Canvas* cv : sc->all<Canvas>()) {
      bool nested = false;
      // A canvas below another one is reached by layoutEntity through its parent; listing it here
      // as well would lay it out twice.
      for (Entity* p = cv->entity().parent(); p && !nested; p = p->parent()) nested = p->get<Canvas>() != nullptr;
      if (!nested) canvases_.push_back(cv);
    }
  }
}

// Lays `e` out inside `parent` (reference pixels, y up, x/y the bottom-left corner), then its children.
void UiSystem::layoutEntity(std::vector<UiNode>& out, Entity* e, const UiRect& parent, glm::vec2 parentScale, float canvasScale, float rot,
                            float screenH, int order) {
  // Returning here leaves out the whole subtree, as does a disabled nested canvas below.
  if (!e->activeInHierarchy()) return;
  if (auto* cv = e->get<Canvas>(); cv && !cv->enabled()) return;
  glm::vec3 ls = e->localScale();
  glm::vec2 own(ls.x, ls.y);
  UiRect r;
  glm::vec2 pivotPos;
  if (auto* rt = e->get<RectTransform>()) {
    glm::vec2 pmin(parent.x, parent.y), psize(parent.w, parent.h);
    glm::vec2 lo = pmin + rt->anchorMin * psize, hi = pmin + rt->anchorMax * psize;
    // size is added to the span between the anchors. In a parent 200 wide, anchors 0 and 1 with
    // size -20 and pivot 0.5 give a width of 180, running from 10 to 190.
    glm::vec2 size = glm::abs(((hi - lo) + rt->size * parentScale) * own);  // a mirrored element keeps its area
    pivotPos = glm::mix(lo, hi, rt->pivot) + glm::vec2(e->localPosition()) * parentScale;
    glm::vec2 mn = pivotPos - rt->pivot * size;
    r = {mn.x, mn.y, size.x, size.y};
  } else {
    // Without a RectTransform the entity takes its parent's rectangle, scaled about the centre,
    // and its local position is not used. A plain grouping entity thus passes the area on to its
    // children.
    glm::vec2 c = parent.center();
    glm::vec2 size = glm::abs(glm::vec2(parent.w, parent.h) * own);
    r = {c.x - size.x * 0.5f, c.y - size.y * 0.5f, size.x, size.y};
    pivotPos = c;
  }
  glm::vec2 scale = glm::abs(parentScale * own);
  float angle = rot + e->localEuler().z;

  UiNode n;
  n.entity = e;
  // Layout has y up and the screen has y down, so the top edge is measured from the screen height.
  // With scale 2, height 1080, y 100 and h 50, the top is at 1080 - 300 = 780. The rectangle does
  // not include the rotation, which is carried separately.
  n.rect = {r.x * canvasScale, screenH - (r.y + r.h) * canvasScale, r.w * canvasScale, r.h * canvasScale};
  n.pivot = {pivotPos.x * canvasScale, screenH - pivotPos.y * canvasScale};
  n.rotation = angle;
  n.scale = canvasScale * scale.y;
  n.canvasOrder = order;
  // Disabled parts stay out of the node, yet the node itself is still added, so screenRect finds
  // the entity and its children are laid out.
  if (auto* im = e->get<Image>(); im && im->enabled()) n.image = im;
  if (auto* tx = e->get<Text>(); tx && tx->enabled()) n.text = tx;
  if (auto* ct = e->get<UiControl>(); ct && ct->enabled()) n.control = ct;
  out.push_back(n);

  // Children follow their parent in the list, which puts them on top of it for hit().
  for (Entity* ch : e->children()) layoutEntity(out, ch, r, scale, canvasScale, angle, screenH, order);
}

// The returned list is refilled by the next layout() call and emptied by sceneUnloading, so its
// pointers should not be kept.
const std::vector<UiNode>& UiSystem::layout() {
  build(nodes_);
  return nodes_;
}

void UiSystem::build(std::vector<UiNode>& out) {
  collectCanvases();
  // Sorted every time from scene order: content may change a canvas's order while it runs.
  std::vector<Canvas*> sorted = canvases_;
  // The stable sort keeps scene order among canvases with the same sortOrder, with the kept
  // scene's after the current one's.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  out.clear();
  float W = float(screen_.x), H = float(screen_.y);
  for (Canvas* cv : sorted) {
    if (!cv->activeAndEnabled()) continue;
    glm::vec2 ref = glm::max(cv->referenceResolution, glm::vec2(1.f));
    float m = std::clamp(cv->match, 0.f, 1.f);
    // Blends the two ratios as logarithms, so doubling and halving cancel out. A 3840 by 540
    // screen against 1920 by 1080 has ratios 2 and 0.5; match 0.5 gives 1, where a plain average
    // would give 1.25.
    float s = std::exp((1 - m) * std::log(W / ref.x) + m * std::log(H / ref.y));
    UiRect root{0, 0, W / s, H / s};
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
}

// Queries lay out into their own list, so that they may be called while someone walks layout().
const std::vector<UiNode>& UiSystem::current() {
  // Outside frameStart each query lays out again, as anything may have changed. During the
  // dispatch work_ is reused until control code has run, which also keeps references to it usable
  // across nested queries.
  if (!dispatching_ || stale_) {
    build(work_);
    stale_ = false;
  }
  return work_;
}

// False when the entity was not laid out, for instance because it is inactive or under no canvas;
// out is then left untouched.
bool UiSystem::screenRect(const Entity* e, UiRect& out) {
  if (!e) return false;
  for (auto& n : current())
    if (n.entity == e) {
      out = n.rect;
      return true;
    }
  return false;
}

UiControl* UiSystem::hit(glm::vec2 p) {
  const auto& nodes = current();
  // Walks from the last node, the topmost, to the first.
  for (size_t i = nodes.size(); i-- > 0;) {
    const UiNode& n = nodes[i];
    bool catches = n.control || (n.image && n.image->raycastTarget);
    if (!catches || !n.rect.contains(p)) continue;
    // The first control at or above what was hit takes it (a label on a button is the button).
    for (Entity* e = n.entity; e; e = e->parent()) {
      // A control that is not interactable still absorbs the hit, so the press does not reach what
      // lies beneath it. The same goes for a raycastTarget image with no control above it.
      if (auto* c = e->get<UiControl>(); c && c->enabled()) return c->interactable ? c : nullptr;
      if (e->get<Canvas>()) break;
    }
    return nullptr;
  }
  return nullptr;
}

// The current scene is searched first, so its entity hides one with the same path in the kept
// scene.
Entity* UiSystem::findPath(std::string_view path) const {
  if (Scene* s = engine_.scene())
    if (Entity* e = s->findPath(path)) return e;
  return engine_.keptScene().findPath(path);
}

// An active entity can still be out of view when a canvas above it is disabled, so the whole
// parent chain is checked.
bool UiSystem::shown(std::string_view path) const {
  Entity* e = findPath(path);
  if (!e || !e->activeInHierarchy()) return false;
  for (Entity* p = e; p; p = p->parent())
    if (auto* cv = p->get<Canvas>(); cv && !cv->enabled()) return false;
  return true;
}

namespace {
// Tests state only, not whether something covers the button; reachable() adds that for the
// gamepad.
Button* pressableButton(const UiSystem& ui, Entity* e, std::string_view path) {
  if (!e || !ui.shown(path)) return nullptr;
  auto* b = e->get<Button>();
  return b && b->enabled() && b->interactable ? b : nullptr;
}
}  // namespace

bool UiSystem::pressable(std::string_view path) const { return pressableButton(*this, findPath(path), path) != nullptr; }

// A missing path is logged, while a button that cannot be pressed just returns false. True means
// the click was dispatched, not that its action succeeded.
bool UiSystem::press(std::string_view path) {
  Entity* e = findPath(path);
  if (!e) {
    engine_.log().warn("press: nothing at " + std::string(path));
    return false;
  }
  Button* b = pressableButton(*this, e, path);
  if (!b) return false;
  engine_.guarded([b] { b->click(); });
  return true;
}

// Fires the down or up binding alone, never action or onClick. Repeating the current state returns
// true without firing again, so a script may call this every frame.
bool UiSystem::hold(std::string_view path, bool down) {
  Button* b = pressableButton(*this, findPath(path), path);
  if (!b) return false;
  if (b->held == down) return true;
  b->held = down;
  engine_.guarded([b, down] { b->fire(down ? b->down : b->up); });
  return true;
}

void UiSystem::overlayLabel(const UiRect& rect, std::string text, const OverlayStyle& style) {
  // Labels last until the next frameStart clears them, so they have to be added again each frame.
  // The current overlayDepth_ is stored with each one.
  overlay_.push_back({rect, std::move(text), style, overlayDepth_});
}

std::vector<OverlayLabel> UiSystem::overlayLabels() const {
  std::vector<OverlayLabel> out = overlay_;
  // Greatest depth comes first, and equal depths keep the order they were added in: depths 0, 2, 1
  // come out as 2, 1, 0.
  std::stable_sort(out.begin(), out.end(), [](const OverlayLabel& a, const OverlayLabel& b) { return a.depth > b.depth; });
  return out;
}

// ---------------------------------------------------------------- pointers

UiPointer UiSystem::pointerFor(const Capture& c, glm::vec2 pos) {
  UiPointer p;
  p.id = c.pointer;
  p.position = pos;
  p.start = c.start;
  for (auto& n : current())
    if (n.entity == &c.control->entity()) {
      p.rect = n.rect;
      p.scale = n.scale;
      break;
    }
  p.over = p.rect.contains(pos);
  return p;
}

void UiSystem::pointerDown(int id, glm::vec2 pos) {
  for (size_t i = 0; i < captures_.size(); ++i)
    if (captures_[i].pointer == id) {  // its lift was lost: let go without firing
      UiControl* old = captures_[i].control;
      captures_.erase(captures_.begin() + long(i));
      old->held = old->hovered = false;
      engine_.guarded([old] { old->pointerCancel(); });
      stale_ = true;
      break;
    }
  // Looked up after the old capture was cancelled, because that call may have changed what is
  // under the pointer.
  UiControl* c = hit(pos);
  if (!c) return;
  for (auto& cap : captures_)
    if (cap.control == c) return;  // one finger per control
  Capture cap{id, c, &c->entity().scene(), pos, pos};
  // The capture and the held flag are in place before the control's code runs. The event is built
  // from the local copy, not from the entry in captures_.
  captures_.push_back(cap);
  UiPointer p = pointerFor(cap, pos);
  c->held = true;
  c->hovered = p.over;
  engine_.guarded([&] { c->pointerDown(p); });
  stale_ = true;
}

void UiSystem::pointerMove(int id, glm::vec2 pos) {
  for (auto& cap : captures_)
    if (cap.pointer == id) {
      // The latest position is stored for the hover test at the end of frameStart. After the
      // control's code has run, the loop returns without using cap again.
      cap.pos = pos;
      UiPointer p = pointerFor(cap, pos);
      UiControl* c = cap.control;
      c->hovered = p.over;
      engine_.guarded([&] { c->pointerMove(p); });
      stale_ = true;
      return;
    }
}

void UiSystem::pointerUp(int id, glm::vec2 pos) {
  for (size_t i = 0; i < captures_.size(); ++i)
    if (captures_[i].pointer == id) {
      Capture cap = captures_[i];
      // Released before the control's code runs, so that code already finds the pointer free. The
      // copy in cap supplies the start position and the control.
      captures_.erase(captures_.begin() + long(i));
      UiPointer p = pointerFor(cap, pos);
      UiControl* c = cap.control;
      c->held = false;
      c->hovered = false;
      engine_.guarded([&] { c->pointerUp(p); });
      stale_ = true;
      return;
    }
}

// A control that was switched off under a finger lets go without firing.
void UiSystem::dropStaleCaptures() {
  // The index advances only past captures that stay; erasing shifts the next one into the same
  // slot.
  for (size_t i = 0; i < captures_.size();) {
    UiControl* c = captures_[i].control;
    if (c->activeAndEnabled()) {
      ++i;
      continue;
    }
    captures_.erase(captures_.begin() + long(i));
    c->held = false;
    c->hovered = false;
    engine_.guarded([c] { c->pointerCancel(); });
    stale_ = true;
  }
}

void UiSystem::frameStart() {
  // One layout serves the whole dispatch, laid out again only after a control has run code.
  dispatching_ = true;
  stale_ = true;
  // Clears the flag on every way out, including the early return without input and an exception.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{dispatching_};
  overlay_.clear();
  dropStaleCaptures();
  // Last frame's hover marks are taken off before the pointers are handled, and hover is worked
  // out again once they are done.
  for (auto& [c, s] : hovered_) c->hovered = false;
  hovered_.clear();
  if (!input_) return;

  glm::vec2 mouse = input_->mousePosition();
  // The mouse uses pointer id -1. Press, move and release are handled in this order, so a click
  // that starts and ends within one frame still reaches its control.
  if (input_->mousePressed()) pointerDown(-1, mouse);
  if (input_->mouseHeld() && input_->mouseDelta() != glm::vec2(0.f)) pointerMove(-1, mouse);
  if (input_->mouseReleased()) pointerUp(-1, mouse);
  for (const Touch& t : input_->touches()) {
    switch (t.phase) {
      case TouchPhase::Began: pointerDown(t.id, t.position); break;
      case TouchPhase::Moved: pointerMove(t.id, t.position); break;
      case TouchPhase::Stationary: break;
      case TouchPhase::Ended: pointerUp(t.id, t.position); break;
    }
  }
  dropStaleCaptures();  // an action may have hidden a held control
  // Hover: whatever the mouse is over, and every held control under its finger.
  if (!input_->cursorLocked())
    if (UiControl* c = hit(mouse)) hovered_.push_back({c, &c->entity().scene()});
  for (auto& cap : captures_) {
    UiRect r;
    if (screenRect(&cap.control->entity(), r) && r.contains(cap.pos)) hovered_.push_back({cap.control, cap.scene});
  }
  for (auto& [c, s] : hovered_) c->hovered = true;
  padFocus();
}

// A button the focus may sit on: shown, interactable, and on top at its own centre.
bool UiSystem::reachable(const Button* b) {
  if (!b || !b->activeAndEnabled() || !b->interactable) return false;
  UiRect r;
  if (!screenRect(&b->entity(), r)) return false;
  return hit(r.center()) == b;
}

void UiSystem::padFocus() {
  padTaken_ = false;
  // A focused button that was hidden, disabled or covered since last frame loses the focus before
  // any key is read.
  if (focused_ && !reachable(focused_)) focused_ = nullptr;
  glm::vec2 dir(0.f);
  if (input_->padPressed("up")) dir = {0.f, -1.f};
  else if (input_->padPressed("down")) dir = {0.f, 1.f};
  else if (input_->padPressed("left")) dir = {-1.f, 0.f};
  else if (input_->padPressed("right")) dir = {1.f, 0.f};
  if (dir != glm::vec2(0.f)) {
    // The nearest reachable button in that direction (off-axis distance counts double); with
    // no focus yet, the one nearest the screen's centre.
    UiRect fr;
    bool from = focused_ && screenRect(&focused_->entity(), fr);
    glm::vec2 origin = from ? fr.center() : glm::vec2(screen_) * 0.5f;
    Button* best = nullptr;
    float bestScore = 0;
    std::vector<Button*> seen;
    // The loop walks work_ while reachable() and screenRect() query it again. That holds only
    // because this runs inside the dispatch and no control code runs here, so the list is not
    // rebuilt.
    for (const UiNode& n : current()) {
      auto* b = dynamic_cast<Button*>(n.control);
      if (!b || b == focused_ || std::find(seen.begin(), seen.end(), b) != seen.end()) continue;
      seen.push_back(b);
      if (!reachable(b)) continue;
      UiRect r;
      screenRect(&b->entity(), r);
      glm::vec2 d = r.center() - origin;
      float along = glm::dot(d, dir);
      float across = std::fabs(dir.x != 0.f ? d.y : d.x);
      // Skips buttons behind the focus or level with it, within one pixel. Without a focus the
      // direction does not filter anything.
      if (from && along <= 1.f) continue;
      // Pressing right from (100, 100), a button at (300, 100) scores 200 and one at (150, 200)
      // scores 50 + 2 * 100 = 250, so the first wins. On a tie the earlier node stays.
      float score = from ? along + 2.f * across : glm::length(d);
      if (!best || score < bestScore) best = b, bestScore = score;
    }
    if (best) focused_ = best;
  }
  // Read after the move, so a direction and "a" in the same frame press the newly focused button.
  // padTaken_ stays set until the next padFocus.
  if (focused_ && input_->padPressed("a")) {
    padTaken_ = true;
    Button* b = focused_;
    engine_.guarded([b] { b->click(); });
    stale_ = true;
  }
}

}  // namespace cb
