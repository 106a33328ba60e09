#pragma once
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <epoxy/gl.h>

#include "platform/core/math.h"
#include "platform/render/font.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/ui.h"

namespace cb {

// Immediate 2D drawing for the interface, in window pixels (origin top-left, y down): rounded
// rectangles, circles, rings, lines, triangles, icons by name and text. Everything of a frame
// goes into one vertex batch, drawn at flush() in order with a call per run of one kind of shape.
class UiPainter {
 public:
  UiPainter();
  ~UiPainter();
  UiPainter(const UiPainter&) = delete;
  UiPainter& operator=(const UiPainter&) = delete;

  // Needs a current GL context. `fontDir` "" = $CB_FONT_DIR or the system's DejaVu folder.
  // Loads the fonts unless loadFont() already has.
  bool init(const std::string& fontDir, std::string* error);
  // Reads and bakes the fonts. No GL: may run on another thread while the window opens.
  bool loadFont(const std::string& fontDir, std::string* error);

  void begin(int width, int height);
  int flush();  // draws what was added since begin(); returns the draw calls made

  // Everything added until resetTransform() is scaled about `scaleCenter`, then turned by
  // `degrees` counter-clockwise on screen about `pivot`.
  void setTransform(glm::vec2 pivot, float degrees, glm::vec2 scaleCenter = {0, 0}, float scale = 1.f);
  void resetTransform();

  // radius: corner radius; border > 0 draws only an outline that wide; softness blurs the edge
  // (drop shadows).
  void rect(const UiRect& r, glm::vec4 color, float radius = 0, float border = 0, float softness = 0);
  void circle(glm::vec2 c, float radius, glm::vec4 color, float border = 0);
  void line(glm::vec2 a, glm::vec2 b, float width, glm::vec4 color);  // round caps
  void arc(glm::vec2 c, float radius, float fromDeg, float toDeg, float width, glm::vec4 color);
  void triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec4 color);
  // A shape by name, fitted into `r` ("rounded", "circle", "ring", "arrow", "wheel", "pedal",
  // "star", "coin", "home", "gear", "frame", ...). `unit` is screen pixels per reference pixel.
  // Unknown names draw a plain rectangle (warned once).
  void icon(std::string_view name, const UiRect& r, glm::vec4 color, float unit);
  static bool knownIcon(std::string_view name);

  // Text wrapped to the rectangle's width (when `wrap`), aligned inside it. `size` in pixels.
  void text(const UiRect& r, std::string_view s, float size, glm::vec4 color, bool bold, HAlign h, VAlign v,
            bool wrap = true);
  glm::vec2 measure(std::string_view s, float size, bool bold, float maxWidth = 1e9f);

  const render::FontAtlas& font() const { return font_; }
  const FontMetrics& metrics() const { return font_.metrics(); }

 private:
  struct Vertex {
    glm::vec2 pos;
    glm::vec2 uv;
    glm::vec4 color;
    glm::vec4 a;  // box: local position, half size; triangle: edge distances
    glm::vec4 b;  // box: radius, border, softness, mode; text: -, -, -, mode
  };
  using Line = TextLine;
  struct IconPen;  // the shapes icon() draws by name (ui_painter.cpp)
  glm::vec2 xf(glm::vec2 p) const;
  void box(glm::vec2 center, glm::vec2 axisX, glm::vec2 half, float radius, float border, float soft,
           glm::vec4 color);
  void layout(std::string_view s, float size, bool bold, float maxWidth, bool wrap, std::vector<Line>& out);

  // one program per kind of shape (Vertex::b.w): boxes, text, triangles
  static constexpr int kModes = 3;
  struct Program {
    GLuint prog = 0;
    GLint screen = -1, atlas = -1;
  };
  Program progs_[kModes];
  GLuint vao_ = 0, vbo_ = 0, atlasTex_ = 0;
  render::FontAtlas font_;
  bool fontLoaded_ = false;
  std::vector<Vertex> verts_;
  int width_ = 1, height_ = 1;
  glm::vec2 pivot_{0.f}, scaleCenter_{0.f};
  float cos_ = 1.f, sin_ = 0.f, scale_ = 1.f;
  bool transformed_ = false;
  std::unordered_set<std::string> warned_;
};

}  // namespace cb
