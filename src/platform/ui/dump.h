#pragma once
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/math.h"

namespace cb {

class FontMetrics;
class UiSystem;
struct UiNode;

struct UiRect;

// Where an element's text lines are drawn inside its rectangle (its ink box, line height tall).
UiRect textExtent(const FontMetrics& fonts, const UiNode& n);

// Whether an element's text fits inside its rectangle at its font size, wrapped as drawn.
bool textFits(const FontMetrics& fonts, const UiNode& n);

// Every element a player can see now, as {"width", "height", "elements": [{"path", "rect":
// [x, y, w, h] (window pixels, top left), "text", "fits", "textRect"}]}: active in the hierarchy, under a
// shown canvas, and drawing something (an image not fully transparent, a text, a control).
nlohmann::ordered_json dumpLayout(UiSystem& ui, const FontMetrics& fonts);

// The same laid out at each of `sizes` in turn (the state of the game as it is now); the
// screen size is given back afterwards.
std::vector<nlohmann::ordered_json> dumpLayoutAt(UiSystem& ui, const FontMetrics& fonts,
                                                 const std::vector<glm::ivec2>& sizes);

}  // namespace cb
