/*
 * Ties the screen size, path lookup, presses by code and overlay text to the engine's scenes and
 * the input. Once a frame, frameStart drops stale captures, clears the old hover marks, turns
 * mouse and touch events into pointer calls, then marks hover anew and ends with pad focus.
 * Between frames it holds plain pointers to controls and entities, so sceneUnloading has to drop
 * those of a scene before its entities go.
 */
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"

// The system: the screen, scene changes, presses by path, the overlay and each frame's dispatch.
namespace cb {

UiSystem::UiSystem(Engine& engine, Input* input) : engine_(engine), input_(input) {
  if (input_) input_->setWindowSize(screen_);
}

void UiSystem::setScreenSize(glm::ivec2 size) {
  // Each axis is at least 1, so a size of (0, 720) is kept as (1, 720).
  screen_ = glm::max(size, glm::ivec2(1));
  if (input_) input_->setWindowSize(screen_);
}

glm::vec2 UiSystem::referenceToScreen(glm::vec2 ref) const {
  // Each axis scales on its own: on a 1280x720 screen, (960, 540) becomes (640, 360).
  return ref * glm::vec2(screen_) / glm::vec2(1920.f, 1080.f);
}

void UiSystem::sceneLoaded(Scene&) { cachedScene_ = nullptr; }

void UiSystem::sceneUnloading(Scene& scene) {
  // The entity is read through the pointer here, so the scene must still be alive.
  if (focused_ && &focused_->entity().scene() == &scene) focused_ = nullptr;
  std::erase_if(banners_, [&](const Entity* b) { return &b->scene() == &scene; });
  std::erase_if(captures_, [&](const Capture& c) { return c.scene == &scene; });
  std::erase_if(hovered_, [&](const auto& h) { return h.second == &scene; });
  nodes_.clear();
  work_.clear();
  canvases_.clear();
  cachedScene_ = nullptr;
}

Entity* UiSystem::findPath(std::string_view path) const {
  // The current scene wins when both scenes hold the same path.
  if (Scene* s = engine_.scene())
    if (Entity* e = s->findPath(path)) return e;
  return engine_.keptScene().findPath(path);
}

bool UiSystem::shown(std::string_view path) const {
  Entity* e = findPath(path);
  if (!e || !e->activeInHierarchy()) return false;
  // The walk starts at the entity itself, so a disabled canvas on it hides it just as one on a
  // parent does.
  for (Entity* p = e; p; p = p->parent())
    if (auto* cv = p->get<Canvas>(); cv && !cv->enabled()) return false;
  return true;
}

namespace {
Button* pressableButton(const UiSystem& ui, Entity* e, std::string_view path) {
  if (!e || !ui.shown(path)) return nullptr;
  auto* b = e->get<Button>();
  return b && b->enabled() && b->interactable ? b : nullptr;
}
}  // namespace

bool UiSystem::pressable(std::string_view path) const {
  return pressableButton(*this, findPath(path), path) != nullptr;
}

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

bool UiSystem::hold(std::string_view path, bool down) {
  Button* b = pressableButton(*this, findPath(path), path);
  if (!b) return false;
  // Asking for the state it already has succeeds without firing again: two holds with down true
  // fire `down` once.
  if (b->held == down) return true;
  b->held = down;
  engine_.guarded([b, down] { b->fire(down ? b->down : b->up); });
  return true;
}

void UiSystem::overlayLabel(const UiRect& rect, std::string text, const OverlayStyle& style) {
  overlay_.push_back({rect, std::move(text), style, overlayDepth_});
}

std::vector<OverlayLabel> UiSystem::overlayLabels() const {
  std::vector<OverlayLabel> out = overlay_;
  // Greatest depth first, and equal depths keep the order they were added in: depths 0, 2, 0 come
  // out as 2, 0, 0.
  std::stable_sort(out.begin(), out.end(),
                   [](const OverlayLabel& a, const OverlayLabel& b) { return a.depth > b.depth; });
  return out;
}

void UiSystem::frameStart() {
  // One layout serves the whole dispatch, laid out again only after a control has run code.
  dispatching_ = true;
  stale_ = true;
  // Lowers the flag on every way out, the early return without input included.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{dispatching_};
  overlay_.clear();
  dropStaleCaptures();
  for (auto& [c, s] : hovered_) c->hovered = false;
  hovered_.clear();
  if (!input_) return;

  glm::vec2 mouse = input_->mousePosition();
  // Press, move, release in this order, so a click that starts and ends within one frame still
  // arrives as a full pair.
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
  // A held control shows as hovered only while its pointer is inside its rectangle.
  for (auto& cap : captures_) {
    UiRect r;
    if (screenRect(&cap.control->entity(), r) && r.contains(cap.pos))
      hovered_.push_back({cap.control, cap.scene});
  }
  for (auto& [c, s] : hovered_) c->hovered = true;
  padFocus();
}

}  // namespace cb
