/*
 * Covers the window while it is taller than wide. The constructor builds the whole cover once in
 * the kept scene, and frameStart then switches it on or off by comparing the window's sides. It
 * acts when that answer changes, so the engine's hold and onHold follow each turn of the window
 * once instead of being repeated every frame.
 */
#include "platform/ui/upright_cover.h"

#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace cb {

namespace {

Entity* node(Entity* parent, const char* name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
  Entity* e = parent->scene().create(name, parent);
  auto* rt = e->add<RectTransform>();
  rt->anchorMin = rt->anchorMax = anchor;
  rt->size = size;
  e->setLocalPosition({pos.x, pos.y, 0.f});
  return e;
}

Text* write(Entity* e, const char* s, float size, glm::vec4 color, bool bold) {
  auto* t = e->add<Text>();
  t->text = s;
  t->fontSize = size;
  t->color = color;
  t->bold = bold;
  return t;
}

}  // namespace

UprightCover::UprightCover(Engine& engine, UiSystem& ui, bool holds)
    : engine_(engine), ui_(ui), holds_(holds) {
  root_ = engine.keptScene().create("UprightCover");
  root_->keepAcrossLoads = true;
  auto* canvas = root_->add<Canvas>();
  canvas->sortOrder = 5000;  // over the ads too
  canvas->clearOfBanner = false;
  auto* rt = root_->add<RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->size = {0, 0};
  auto* back = root_->add<Image>();
  back->color = {0.04f, 0.05f, 0.09f, 1.f};
  back->raycastTarget = true;  // nothing under it is pressed
  auto* icon = node(root_, "icon", {0.5f, 0.5f}, {0, 260}, {260, 260})->add<Image>();
  icon->sprite = "steering";
  icon->color = {1.f, 0.78f, 0.15f, 1.f};
  icon->raycastTarget = false;
  write(node(root_, "title", {0.5f, 0.5f}, {0, 20}, {1700, 120}), "Turn sideways to drive", 84,
        {1.f, 1.f, 1.f, 1.f}, true);
  write(node(root_, "hint", {0.5f, 0.5f}, {0, -110}, {1700, 140}),
        "The game waits until the window is wider than it is tall.", 48, {0.8f, 0.85f, 0.95f, 1.f}, false);
  // Hidden to agree with showing_, which starts false: frameStart returns early while the two
  // sides match, so a cover left active here would stay up in a wide window.
  root_->setActive(false);
}

UprightCover::~UprightCover() {
  // The hold belongs to the engine and would outlast the cover. onHold is not called on this path.
  if (showing_ && holds_) engine_.setHeld(false);
}

void UprightCover::frameStart() {
  glm::ivec2 s = ui_.screenSize();
  // A square window counts as wide enough: 800 x 800 stays uncovered, 800 x 801 is covered.
  bool upright = s.y > s.x;
  if (upright == showing_) return;
  showing_ = upright;
  if (root_) root_->setActive(upright);
  if (!holds_) return;
  engine_.setHeld(upright);
  if (onHold) onHold(upright);
}

}  // namespace cb
