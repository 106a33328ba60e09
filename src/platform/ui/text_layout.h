#pragma once
#include <cstddef>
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

// One glyph of a shaped run, in ems (1 = the font size): which face draws it, the face's
// glyph index, the pen advance and the offset from the pen.
struct ShapedGlyph {
  uint8_t face = 0;  // FontMetrics::Face
  uint32_t glyph = 0;
  float advance = 0, dx = 0, dy = 0;  // dy up
};

// The interface's faces, shaped with HarfBuzz: DejaVu Sans (regular and bold) for Latin,
// Cyrillic and the rest, Noto Sans Devanagari (regular and bold) for Hindi. A text is cut into
// runs by script and each run shaped with its face, so a line mixing Hindi and a street name
// measures and draws as one. The renderer draws these glyphs, and the headless game and the
// layout dump measure with the same, so what is measured is what is drawn.
class FontMetrics {
 public:
  enum Face : uint8_t { Regular, Bold, Devanagari, DevanagariBold, kFaces };
  static constexpr float kBakeSize = 40.f;  // the em size the renderer bakes its glyphs at

  FontMetrics();
  ~FontMetrics();
  FontMetrics(const FontMetrics&) = delete;
  FontMetrics& operator=(const FontMetrics&) = delete;

  // `dir` "" = $CB_FONT_DIR, then the system's DejaVu folder; the Devanagari faces from
  // $CB_DEVANAGARI_FONT_DIR, `dir`, then the system's Noto folder. False with a message when
  // DejaVu cannot be read; without Noto, Hindi shows as missing glyphs (and `warning` says so).
  bool load(const std::string& dir, std::string* error, std::string* warning = nullptr);

  // The glyphs of `cps` (cached; the reference stays valid until the next call).
  const std::vector<ShapedGlyph>& shape(const std::vector<uint32_t>& cps, bool bold) const;
  float width(const std::vector<uint32_t>& cps, bool bold, float size) const;
  float lineHeight(bool bold, float size) const;
  // The lines of `s` wrapped to maxWidth (when `wrap`) at `size` pixels: what is drawn.
  void layout(std::string_view s, float size, bool bold, float maxWidth, bool wrap,
              std::vector<TextLine>& out) const;
  // The lines' extent (widest line, line count x height).
  glm::vec2 measure(std::string_view s, float size, bool bold, float maxWidth, bool wrap = true) const;
  // Whether `s` fits a box of w x h at `size`: its lines within both, and no word cut between
  // letters for want of width.
  bool fits(std::string_view s, float size, bool bold, float w, float h) const;
  // The size a label's text is drawn at: its own when it fits its box, else the largest down to
  // three quarters of it that does (a longer language's word in a box made for English), else
  // that smallest (and the layout check reports it).
  float fittedSize(std::string_view s, float size, bool bold, float w, float h) const;
  // The code points of `s` no face has a glyph for (empty: all drawn).
  std::vector<uint32_t> missing(std::string_view s, bool bold) const;

  // The faces' files as read (the renderer bakes its glyphs from them); empty when not loaded.
  const std::vector<unsigned char>& data(Face f) const;
  float ascent(Face f) const;  // in ems
  float descent(Face f) const;
  float lineGap(Face f) const;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace cb
