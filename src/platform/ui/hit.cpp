#include <algorithm>
#include <cmath>

#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"

// Hit testing and pointer dispatch: which control a finger lands on, and what it is told.
namespace cb {

UiControl* UiSystem::hit(glm::vec2 p) {
  const auto& nodes = current();
  for (size_t i = nodes.size(); i-- > 0;) {
    const UiNode& n = nodes[i];
    bool catches = n.control || (n.image && n.image->raycastTarget);
    if (!catches || !n.rect.contains(p)) continue;
    // The first control at or above what was hit takes it (a label on a button is the button).
    for (Entity* e = n.entity; e; e = e->parent()) {
      if (auto* c = e->get<UiControl>(); c && c->enabled()) return c->interactable ? c : nullptr;
      if (e->get<Canvas>()) break;
    }
    return nullptr;
  }
  return nullptr;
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
  UiControl* c = hit(pos);
  if (!c) return;
  for (auto& cap : captures_)
    if (cap.control == c) return;  // one finger per control
  Capture cap{id, c, &c->entity().scene(), pos, pos};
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

// A button the focus may sit on: shown, interactable, and on top at its own centre.
bool UiSystem::reachable(const Button* b) {
  if (!b || !b->activeAndEnabled() || !b->interactable) return false;
  UiRect r;
  if (!screenRect(&b->entity(), r)) return false;
  return hit(r.center()) == b;
}

void UiSystem::padFocus() {
  padTaken_ = false;
  if (focused_ && !reachable(focused_)) focused_ = nullptr;
  glm::vec2 dir(0.f);
  if (input_->padPressed("up"))
    dir = {0.f, -1.f};
  else if (input_->padPressed("down"))
    dir = {0.f, 1.f};
  else if (input_->padPressed("left"))
    dir = {-1.f, 0.f};
  else if (input_->padPressed("right"))
    dir = {1.f, 0.f};
  if (dir != glm::vec2(0.f)) {
    // The nearest reachable button in that direction (off-axis distance counts double); with
    // no focus yet, the one nearest the screen's centre.
    UiRect fr;
    bool from = focused_ && screenRect(&focused_->entity(), fr);
    glm::vec2 origin = from ? fr.center() : glm::vec2(screen_) * 0.5f;
    Button* best = nullptr;
    float bestScore = 0;
    std::vector<Button*> seen;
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
      if (from && along <= 1.f) continue;
      float score = from ? along + 2.f * across : glm::length(d);
      if (!best || score < bestScore) best = b, bestScore = score;
    }
    if (best) focused_ = best;
  }
  // The keys move the same ring: Tab to the next button in reading order, Shift+Tab back,
  // Return presses (Alt+Return is the window's).
  if (input_->keyPressed("Tab")) {
    bool back = input_->keyHeld("Left Shift") || input_->keyHeld("Right Shift");
    std::vector<std::pair<glm::vec2, Button*>> order;
    for (const UiNode& n : current()) {
      auto* b = dynamic_cast<Button*>(n.control);
      if (!b || !reachable(b)) continue;
      if (std::any_of(order.begin(), order.end(), [b](const auto& o) { return o.second == b; })) continue;
      order.push_back({n.rect.center(), b});
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
      if (std::fabs(a.first.y - b.first.y) > 8.f) return a.first.y < b.first.y;
      return a.first.x < b.first.x;
    });
    if (!order.empty()) {
      size_t at = order.size();
      for (size_t i = 0; i < order.size(); ++i)
        if (order[i].second == focused_) at = i;
      size_t n = order.size();
      size_t next = at == n ? (back ? n - 1 : 0) : (back ? (at + n - 1) % n : (at + 1) % n);
      focused_ = order[next].second;
    }
  }
  bool enter = input_->keyPressed("Return") && !input_->keyHeld("Left Alt") && !input_->keyHeld("Right Alt");
  if (focused_ && (input_->padPressed("a") || enter)) {
    padTaken_ = true;
    Button* b = focused_;
    engine_.guarded([b] { b->click(); });
    stale_ = true;
  }
}

}  // namespace cb
