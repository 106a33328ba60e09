/*
 * Walks the nodes that UiSystem lays out and turns each one into UiPainter calls, so the layout's
 * order is the painting order. For each node it finds the button it belongs to, derives a look
 * from that button's state, and sets the painter's transform before drawing the picture and then
 * the text over it. The focus ring and the overlay labels are drawn with the transform reset, so
 * no node's rotation or press scale leaks into them. Nothing here flushes: the caller begins and
 * flushes the painter.
 */
#include "platform/render/ui_draw.h"

#include "platform/i18n/i18n.h"

#include "platform/render/ui_painter.h"
#include "platform/ui/ui.h"

namespace cb {

namespace {

struct ButtonLook {
  const UiControl* control = nullptr;
  UiRect rect;
  bool pressed = false, hovered = false, disabled = false;
};

// The nearest button (or other control with a look) at or above an element, up to its canvas.
const Button* owningButton(const Entity* e) {
  // The button is tested before the canvas, so a button on the canvas element itself still counts.
  // One that is not enabled is passed over and the search goes on upwards.
  for (; e; e = e->parent()) {
    if (auto* b = e->get<Button>(); b && b->enabled()) return b;
    if (e->get<Canvas>()) break;
  }
  return nullptr;
}

// Disabled wins over pressed, and pressed over hovered. Disabled pulls a colour 70% towards its
// grey, darkens it and halves its opacity: opaque red (1, 0, 0) has grey 0.3, becomes (0.51, 0.21,
// 0.21), then about (0.43, 0.18, 0.18) at alpha 0.5.
glm::vec4 applyLook(glm::vec4 c, const ButtonLook& look) {
  if (look.disabled) {
    float l = glm::dot(glm::vec3(c), glm::vec3(0.3f, 0.59f, 0.11f));
    glm::vec3 g = glm::mix(glm::vec3(c), glm::vec3(l), 0.7f);
    return {g * 0.85f, c.a * 0.5f};
  }
  if (look.pressed) return {glm::vec3(c) * 0.78f, c.a};
  if (look.hovered) return {glm::min(glm::vec3(c) * 1.08f + 0.02f, glm::vec3(1.f)), c.a};
  return c;
}

void drawSlider(UiPainter& p, const Slider& s, const UiNode& n, glm::vec4 fill, const ButtonLook& look) {
  const UiRect& r = n.rect;
  float h = std::max(4.f, r.h * 0.3f);
  UiRect track{r.x, r.y + (r.h - h) * 0.5f, r.w, h};
  float v = glm::clamp(s.value, 0.f, 1.f);
  p.rect(track, applyLook({0.f, 0.f, 0.f, 0.35f}, look), h * 0.5f);
  // The fill is at least as wide as it is high, so at value 0 it is still a whole round dot.
  p.rect({track.x, track.y, std::max(h, track.w * v), track.h}, applyLook(fill, look), h * 0.5f);
  float knob = std::max(h * 1.1f, r.h * 0.48f);
  glm::vec2 kc(r.x + r.w * v, r.y + r.h * 0.5f);
  kc.x = glm::clamp(kc.x, r.x + knob * 0.5f, r.x + r.w - knob * 0.5f);
  p.circle(kc + glm::vec2(0.f, knob * 0.08f), knob, {0.f, 0.f, 0.f, 0.25f});
  p.circle(kc, knob, applyLook({1.f, 1.f, 1.f, 1.f}, look));
  p.circle(kc, knob * 0.45f, applyLook(fill, look));
}

}  // namespace

void drawInterface(UiPainter& p, UiSystem& ui) {
  ButtonLook none;
  for (const UiNode& n : ui.layout()) {
    ButtonLook look;
    if (const Button* b = owningButton(n.entity)) {
      look.control = b;
      look.disabled = !b->interactable;
      look.pressed = b->held && b->hovered && b->interactable;
      look.hovered = b->hovered && b->interactable;
      ui.screenRect(&b->entity(), look.rect);
    }
    // The shrink is centred on the button's rect, not the node's, so the label and icon inside a
    // button move together with it.
    float press = look.pressed ? 0.94f : 1.f;
    p.setTransform(n.pivot, n.rotation, look.rect.center(), press);

    if (auto* slider = dynamic_cast<const Slider*>(n.control)) {
      glm::vec4 fill =
          n.image ? glm::vec4(glm::vec3(n.image->color), n.image->alpha()) : glm::vec4(0.2f, 0.65f, 1.f, 1.f);
      // A slider can be disabled by itself or by the button around it; the copy keeps its own
      // state out of the look its text uses below.
      ButtonLook sl = look;
      sl.disabled = sl.disabled || !slider->interactable;
      drawSlider(p, *slider, n, fill, sl);
    } else if (n.image) {
      glm::vec4 c = n.image->color;
      c.a = n.image->alpha();
      if (c.a > 0.002f) p.icon(n.image->sprite, n.rect, applyLook(c, look), n.scale);
    } else if (dynamic_cast<const Joystick*>(n.control)) {
      // a joystick without an authored look still shows where to put the thumb
      glm::vec2 c = n.rect.center();
      float rr = std::min(n.rect.w, n.rect.h) * 0.5f;
      p.circle(c, rr, {0.f, 0.f, 0.f, 0.25f});
      p.circle(c, rr, {1.f, 1.f, 1.f, 0.5f}, std::max(2.f, rr * 0.06f));
    }
    if (n.text && !n.text->text.empty()) {
      glm::vec4 c = applyLook(n.text->color, look);
      const std::string& shown = i18n::shown(n.text->text);
      float size =
          p.metrics().fittedSize(shown, n.text->fontSize * n.scale, n.text->bold, n.rect.w, n.rect.h);
      p.text(n.rect, shown, size, c, n.text->bold, n.text->hAlign(), n.text->vAlign());
    }
  }
  p.resetTransform();
  // The game controller's focus: a ring round the button the pad's "a" would press.
  UiRect f;
  if (const Button* b = ui.focused(); b && ui.screenRect(&b->entity(), f)) {
    float pad = std::max(4.f, f.h * 0.08f);
    UiRect ring{f.x - pad, f.y - pad, f.w + 2 * pad, f.h + 2 * pad};
    p.rect(ring, {1.f, 0.85f, 0.2f, 1.f}, std::min(ring.w, ring.h) * 0.5f, std::max(3.f, f.h * 0.05f));
  }
  (void)none;
}

void drawOverlay(UiPainter& p, const UiSystem& ui) {
  p.resetTransform();
  for (const OverlayLabel& l : ui.overlayLabels()) {
    // a soft shadow keeps overlay text readable over any scene
    UiRect sh = l.rect;
    sh.x += 1.f;
    sh.y += 1.f;
    const std::string& shown = i18n::shown(l.text);
    // The shadow takes 0.6 of the label's own alpha, so both fade out together.
    p.text(sh, shown, l.style.fontSize, {0.f, 0.f, 0.f, 0.6f * l.style.color.a}, false, l.style.hAlign,
           l.style.vAlign);
    p.text(l.rect, shown, l.style.fontSize, l.style.color, false, l.style.hAlign, l.style.vAlign);
  }
}

}  // namespace cb
