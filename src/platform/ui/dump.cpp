#include "platform/ui/dump.h"

#include <cmath>

#include "platform/i18n/i18n.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/ui.h"

// The layout dump: what the layout check and anyone changing the layout read.
namespace cb {

namespace {

double tenth(float v) { return std::round(double(v) * 10.0) / 10.0; }

bool draws(const UiNode& n) {
  if (n.image && n.image->alpha() > 0.002f) return true;
  if (n.text && !n.text->text.empty() && n.text->color.a > 0.002f) return true;
  return n.control != nullptr && !n.image;  // sliders and joysticks have a look of their own
}

}  // namespace

UiRect textExtent(const FontMetrics& fonts, const UiNode& n) {
  const std::string& s = i18n::shown(n.text->text);
  float size = fonts.fittedSize(s, n.text->fontSize * n.scale, n.text->bold, n.rect.w, n.rect.h);
  glm::vec2 m = fonts.measure(s, size, n.text->bold, n.rect.w);
  const UiRect& r = n.rect;
  float x = r.x, y = r.y;
  if (n.text->hAlign() == HAlign::Center)
    x = r.x + (r.w - m.x) * 0.5f;
  else if (n.text->hAlign() == HAlign::Right)
    x = r.x + r.w - m.x;
  if (n.text->vAlign() == VAlign::Middle)
    y = r.y + (r.h - m.y) * 0.5f;
  else if (n.text->vAlign() == VAlign::Bottom)
    y = r.y + r.h - m.y;
  return {x, y, m.x, m.y};
}

bool textFits(const FontMetrics& fonts, const UiNode& n) {
  if (!n.text || n.text->text.empty()) return true;
  const std::string& s = i18n::shown(n.text->text);
  float size = fonts.fittedSize(s, n.text->fontSize * n.scale, n.text->bold, n.rect.w, n.rect.h);
  return fonts.fits(s, size, n.text->bold, n.rect.w, n.rect.h);
}

nlohmann::ordered_json dumpLayout(UiSystem& ui, const FontMetrics& fonts) {
  nlohmann::ordered_json out;
  out["width"] = ui.screenSize().x;
  out["height"] = ui.screenSize().y;
  auto& elements = out["elements"] = nlohmann::ordered_json::array();
  glm::vec2 screen(ui.screenSize());
  for (const UiNode& n : ui.layout()) {
    if (!draws(n)) continue;
    // wholly beside the screen (a panel waiting to slide in) nobody sees it
    if (n.rect.x >= screen.x || n.rect.y >= screen.y || n.rect.x + n.rect.w <= 0 || n.rect.y + n.rect.h <= 0)
      continue;
    nlohmann::ordered_json e;
    e["path"] = n.entity->path();
    e["rect"] = {tenth(n.rect.x), tenth(n.rect.y), tenth(n.rect.w), tenth(n.rect.h)};
    // the shape drawn, so a check can tell marks apart by more than their colour
    if (n.image && n.image->alpha() > 0.002f && !n.image->sprite.empty()) e["sprite"] = n.image->sprite;
    bool hasText = n.text && !n.text->text.empty() && n.text->color.a > 0.002f;
    if (hasText) e["text"] = i18n::shown(n.text->text);  // as the player reads it
    e["fits"] = hasText ? textFits(fonts, n) : true;
    if (hasText) {
      UiRect t = textExtent(fonts, n);  // where the lines are drawn: what may touch a neighbour
      e["textRect"] = {tenth(t.x), tenth(t.y), tenth(t.w), tenth(t.h)};
    }
    // a button a finger presses (what the touch-target check measures)
    if (auto* b = dynamic_cast<const Button*>(n.control); b && b->interactable) e["press"] = true;
    elements.push_back(std::move(e));
  }
  return out;
}

std::vector<nlohmann::ordered_json> dumpLayoutAt(UiSystem& ui, const FontMetrics& fonts,
                                                 const std::vector<glm::ivec2>& sizes) {
  std::vector<nlohmann::ordered_json> out;
  glm::ivec2 was = ui.screenSize();
  for (glm::ivec2 s : sizes) {
    ui.setScreenSize(s);
    out.push_back(dumpLayout(ui, fonts));
  }
  ui.setScreenSize(was);
  return out;
}

}  // namespace cb
