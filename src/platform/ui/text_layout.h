#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace cb {

// One line of laid-out text: its code points and its width in pixels (trailing spaces left out).
struct TextLine {
  std::vector<uint32_t> cps;
  float width = 0;
};

// The pen advance from `prev` (0 at a line's start) to `cp`, kerning included, at the text's size.
using GlyphAdvance = std::function<float(uint32_t prev, uint32_t cp)>;

// Breaks text into lines no wider than maxWidth (when `wrap`) at spaces and at '\n'. A wrapped
// paragraph never ends on one word alone when the line before can give it company: words move
// down while the last line stays within maxWidth. The renderer and the layout dump share it, so
// what is measured is what is drawn.
void layoutText(std::string_view s, float maxWidth, bool wrap, const GlyphAdvance& advance,
                std::vector<TextLine>& out);

// UTF-8 to code points; invalid bytes read as U+FFFD.
std::vector<uint32_t> utf8CodePoints(std::string_view s);

// The metrics of the interface's two faces (DejaVu Sans, regular and bold) read with
// stb_truetype, as the renderer reads them, without a GPU: the headless game measures with it.
class FontMetrics {
 public:
  static constexpr float kBakeSize = 40.f;  // the em size the renderer bakes its glyphs at

  FontMetrics();
  ~FontMetrics();
  FontMetrics(const FontMetrics&) = delete;
  FontMetrics& operator=(const FontMetrics&) = delete;

  // `dir` "" = $CB_FONT_DIR, then the system's DejaVu folder. False with a message.
  bool load(const std::string& dir, std::string* error);

  // At `size` pixels.
  float advance(bool bold, uint32_t prev, uint32_t cp, float size) const;
  float lineHeight(bool bold, float size) const;
  // The lines of `s` wrapped to maxWidth and their extent (widest line, line count x height).
  glm::vec2 measure(std::string_view s, float size, bool bold, float maxWidth, bool wrap = true) const;

 private:
  struct Face;
  Face* face(bool bold) const;
  Face* regular_;
  Face* bold_;
};

}  // namespace cb
