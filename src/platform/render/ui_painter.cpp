/*
 * Collects 2D shapes and text as triangles in verts_ and draws them all in one flush. Each vertex
 * carries its shape's parameters in a and b, with the kind of shape in b.w, and the fragment
 * shader works out smooth edges from them. Boxes, circles, lines and arcs all end in box(); icons
 * are built from those and triangles; text adds quads that point into the font atlas. The
 * transform is applied as vertices are added, so it affects only what is drawn after it is set. A
 * frame runs begin, drawing calls, flush, with init done once beforehand.
 */
#include "platform/render/ui_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/render/gl_util.h"

namespace cb {

namespace {

// Positions are in pixels with y down, and the y term is flipped for clip space: on an 800 x 600
// screen (0, 0) goes to (-1, 1) and (400, 300) to (0, 0).
const char* kUiVertex = R"GLSL(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aA;
layout(location = 4) in vec4 aB;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vA;
out vec4 vB;
void main() {
  vUv = aUv;
  vColor = aColor;
  vA = aA;
  vB = aB;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)GLSL";

// For a box, d is the distance to the edge in pixels, negative inside, and alpha is one half at d
// = 0. A border keeps only the band just inside the edge: with a border of 4, d = -2 stays opaque
// and d = -10 disappears. For text, an atlas value of 0.5 is the glyph's outline, and fwidth keeps
// the fade narrow on screen at any text size.
const char* kUiFragment = R"GLSL(
in vec2 vUv;
in vec4 vColor;
in vec4 vA;
in vec4 vB;
uniform sampler2D uAtlas;
layout(location = 0) out vec4 fragColor;
float sdRoundBox(vec2 p, vec2 b, float r) {
  vec2 q = abs(p) - b + r;
  return min(max(q.x, q.y), 0.0) + length(max(q, 0.0)) - r;
}
// MODE (vB.w) 0: a rounded box; 1: text from the atlas; 2: a triangle. One program a mode:
// a software rasteriser runs every branch of a shader, so a box would pay for the text's texture.
void main() {
  float alpha = 1.0;
#if MODE == 0
  float d = sdRoundBox(vA.xy, vA.zw, vB.x);
  float aa = max(vB.z, 0.75);
  alpha = 1.0 - smoothstep(-aa, aa, d);
  if (vB.y > 0.0) alpha *= smoothstep(-0.75, 0.75, d + vB.y);
#elif MODE == 1
  float s = texture(uAtlas, vUv).r;
  float w = clamp(fwidth(s) * 0.75, 0.004, 0.25);
  alpha = smoothstep(0.5 - w, 0.5 + w, s);
#else
  float d = min(min(vA.x, vA.y), vA.z);
  alpha = clamp(d + 0.5, 0.0, 1.0);
#endif
  fragColor = vec4(vColor.rgb, vColor.a * alpha);
}
)GLSL";

// With y pointing down, a positive angle turns clockwise on screen: (1, 0) turned by 90 points
// down. The icons' angles follow this.
glm::vec2 rot(glm::vec2 v, float deg) {
  float a = glm::radians(deg);
  return {v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a)};
}

// Alpha is left alone, so an icon's darker details fade along with the rest of it.
glm::vec4 shade(glm::vec4 c, float k) { return {glm::vec3(c) * k, c.a}; }

}  // namespace

UiPainter::UiPainter() = default;

// Deleting these names needs the GL context they were made in to be current still.
UiPainter::~UiPainter() {
  for (auto& p : progs_)
    if (p.prog) glDeleteProgram(p.prog);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (atlasTex_) glDeleteTextures(1, &atlasTex_);
}

// The result is remembered so that init does not load the font a second time; after a failure init
// tries again.
bool UiPainter::loadFont(const std::string& fontDir, std::string* error) {
  fontLoaded_ = font_.load(fontDir, error);
  return fontLoaded_;
}

// Needs a current GL context. It stops at the first program that does not build, before the
// buffers and the atlas texture are made.
bool UiPainter::init(const std::string& fontDir, std::string* error) {
  if (!fontLoaded_ && !loadFont(fontDir, error)) return false;
  for (int m = 0; m < kModes; ++m) {
    // The define goes ahead of the shared source, so each program compiles only its own branch.
    // The index m must match the mode that box, text and triangle write into b.w.
    std::string fs = "#define MODE " + std::to_string(m) + "\n" + kUiFragment;
    Program& p = progs_[m];
    p.prog = gl::buildProgram("interface", kUiVertex, fs.c_str(), error);
    if (!p.prog) return false;
    p.screen = gl::uniform(p.prog, "uScreen");
    p.atlas = gl::uniform(p.prog, "uAtlas");
  }
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // The attribute numbers and sizes have to agree with the layout lines of the vertex shader and
  // with Vertex; a changed field needs all three changed.
  const GLsizei stride = sizeof(Vertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, pos));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, uv));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, color));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, a));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, b));
  glBindVertexArray(0);

  glGenTextures(1, &atlasTex_);
  glBindTexture(GL_TEXTURE_2D, atlasTex_);
  // The atlas has one byte per pixel, and GL's default alignment of 4 would misread rows whose
  // width is not a multiple of four.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font_.width(), font_.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
               font_.pixels().data());
  // The whole atlas has just been uploaded, so the pending change is taken here; otherwise the
  // first flush would send it again.
  font_.takeChanged();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return true;
}

// Sizes are kept at 1 or more because the vertex shader divides by them. Vertices not yet flushed
// are dropped.
void UiPainter::begin(int width, int height) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  verts_.clear();
  resetTransform();
}

// Returns the number of draw calls made, 0 when there is nothing to draw or init has built no
// program. It empties verts_, so each shape is drawn once. Blending is switched off again at the
// end, while the depth test and face culling stay off for whatever is drawn next.
int UiPainter::flush() {
  if (verts_.empty() || !progs_[0].prog) return 0;
  glDisable(GL_DEPTH_TEST);
  // Pixel coordinates run downwards, so a box's triangles come out clockwise in GL's view and
  // default back-face culling would drop them.
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has factors of its own, so the target's alpha builds up as coverage instead of being
  // multiplied by the source alpha twice.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlasTex_);
  // This must come before the draws, as text() may have placed glyphs that the texture does not
  // hold yet. The size is given again because the atlas can have grown.
  if (font_.takeChanged()) {
    // glyphs baked since the last frame (a language's first texts)
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font_.width(), font_.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font_.pixels().data());
  }
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts_.size() * sizeof(Vertex)), verts_.data(), GL_STREAM_DRAW);
  // In painting order, one call per run of triangles of the same kind
  int calls = 0;
  bool set[kModes] = {};
  // Only whole triangles are drawn. The mode is read from the first vertex of each, so all three
  // vertices must carry the same one.
  size_t n = verts_.size() - verts_.size() % 3;
  // Runs are never reordered, since later shapes blend over earlier ones. Box, box, text, box
  // gives three calls: the two boxes together, the text, then the last box.
  for (size_t i = 0; i < n;) {
    int mode = std::clamp(int(std::lround(verts_[i].b.w)), 0, kModes - 1);
    size_t j = i + 3;
    while (j < n && std::clamp(int(std::lround(verts_[j].b.w)), 0, kModes - 1) == mode) j += 3;
    Program& p = progs_[mode];
    glUseProgram(p.prog);
    // Uniforms stay with their program, so each program needs them only the first time it is used
    // in a flush.
    if (!set[mode]) {
      set[mode] = true;
      glUniform2f(p.screen, float(width_), float(height_));
      glUniform1i(p.atlas, 0);
    }
    glDrawArrays(GL_TRIANGLES, GLint(i), GLsizei(j - i));
    ++calls;
    i = j;
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glUseProgram(0);
  verts_.clear();
  return calls;
}

// Points are first scaled about scaleCenter, then turned about pivot. For 90 degrees cos_ is 0 and
// sin_ is -1, so a point 10 to the right of the pivot lands 10 above it.
void UiPainter::setTransform(glm::vec2 pivot, float degrees, glm::vec2 scaleCenter, float scale) {
  pivot_ = pivot;
  // screen y points down: counter-clockwise on screen is a negative angle in these axes
  float a = glm::radians(-degrees);
  cos_ = std::cos(a);
  sin_ = std::sin(a);
  scaleCenter_ = scaleCenter;
  scale_ = scale;
  // Exact comparison is enough: it only lets xf skip the arithmetic when the caller passed
  // precisely 0 and 1.
  transformed_ = degrees != 0.f || scale != 1.f;
}

// The pivot and scale centre may keep old values, as xf does not read them while transformed_ is
// false.
void UiPainter::resetTransform() {
  cos_ = 1.f;
  sin_ = 0.f;
  scale_ = 1.f;
  transformed_ = false;
}

glm::vec2 UiPainter::xf(glm::vec2 p) const {
  if (!transformed_) return p;
  p = scaleCenter_ + (p - scaleCenter_) * scale_;
  glm::vec2 d = p - pivot_;
  return pivot_ + glm::vec2(d.x * cos_ - d.y * sin_, d.x * sin_ + d.y * cos_);
}

// Adds one quad of two triangles, turned so that its width runs along axisX, which must have
// length 1. Empty or fully transparent boxes add nothing. A border of 0 means filled.
void UiPainter::box(glm::vec2 center, glm::vec2 axisX, glm::vec2 half, float radius, float border, float soft,
                    glm::vec4 color) {
  if (color.a <= 0.f || half.x <= 0.f || half.y <= 0.f) return;
  glm::vec2 axisY(-axisX.y, axisX.x);
  // The quad is larger than the shape so that the fade outside the edge has pixels to land on.
  float pad = 1.5f + soft;
  glm::vec2 ext = half + pad;
  // A corner cannot be rounder than half the shorter side, so callers may pass too large a radius:
  // 28 on a box 40 high becomes 20 and gives round ends.
  radius = std::clamp(radius, 0.f, std::min(half.x, half.y));
  glm::vec4 b(radius, border, soft, 0.f);
  // The shader measures in screen pixels, so the position, half extents, radius and border all
  // take the transform's scale: at 0.94 a half width of 50 is passed as 47. Softness is not
  // scaled, and rotation needs no correction because it keeps distances.
  auto v = [&](float sx, float sy) {
    glm::vec2 local(sx * ext.x, sy * ext.y);
    glm::vec2 p = center + axisX * local.x + axisY * local.y;
    verts_.push_back({xf(p),
                      {0, 0},
                      color,
                      {local.x * (transformed_ ? scale_ : 1.f), local.y * (transformed_ ? scale_ : 1.f),
                       half.x * (transformed_ ? scale_ : 1.f), half.y * (transformed_ ? scale_ : 1.f)},
                      b * glm::vec4(transformed_ ? scale_ : 1.f, transformed_ ? scale_ : 1.f, 1.f, 1.f)});
  };
  v(-1, -1), v(1, -1), v(1, 1);
  v(-1, -1), v(1, 1), v(-1, 1);
}

void UiPainter::rect(const UiRect& r, glm::vec4 color, float radius, float border, float softness) {
  box({r.x + r.w * 0.5f, r.y + r.h * 0.5f}, {1.f, 0.f}, {r.w * 0.5f, r.h * 0.5f}, radius, border, softness,
      color);
}

// A square box whose corner radius equals its half size is a circle; a border makes it a ring that
// grows inwards from the radius.
void UiPainter::circle(glm::vec2 c, float radius, glm::vec4 color, float border) {
  box(c, {1.f, 0.f}, {radius, radius}, radius, border, 0.f, color);
}

// A box with fully rounded ends that reach half the width past a and b, so strokes sharing a point
// join without a notch. When a and b coincide any axis will do, and the result is a dot.
void UiPainter::line(glm::vec2 a, glm::vec2 b, float width, glm::vec4 color) {
  glm::vec2 d = b - a;
  float len = glm::length(d);
  glm::vec2 ax = len > 1e-4f ? d / len : glm::vec2(1.f, 0.f);
  float hw = width * 0.5f;
  box((a + b) * 0.5f, ax, {len * 0.5f + hw, hw}, hw, 0.f, 0.f, color);
}

// Angles are in degrees, 0 to the right and growing clockwise on screen. The curve is made of
// straight pieces of roughly 15 degrees, at least three: a sweep of 290 gives 19 pieces. The sweep
// may run either way.
void UiPainter::arc(glm::vec2 c, float radius, float fromDeg, float toDeg, float width, glm::vec4 color) {
  int n = std::max(3, int(std::abs(toDeg - fromDeg) / 15.f));
  glm::vec2 prev = c + rot({radius, 0.f}, fromDeg);
  for (int i = 1; i <= n; ++i) {
    float t = fromDeg + (toDeg - fromDeg) * float(i) / float(n);
    glm::vec2 p = c + rot({radius, 0.f}, t);
    line(prev, p, width, color);
    prev = p;
  }
}

// Each corner stores its height above the opposite edge in a component of its own, with 0 in the
// other two. Interpolated across the triangle, the three components are the distances to the three
// edges, and the shader fades by the smallest. The corners are transformed first so that these
// heights are in screen pixels.
void UiPainter::triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec4 color) {
  if (color.a <= 0.f) return;
  a = xf(a), b = xf(b), c = xf(c);
  auto dist = [](glm::vec2 p, glm::vec2 q, glm::vec2 r) {  // distance from p to the line qr
    glm::vec2 e = r - q;
    float l = glm::length(e);
    // An edge of no length has no direction to measure from, and dividing by it would spoil the
    // vertex.
    if (l < 1e-5f) return 0.f;
    return std::abs((p.x - q.x) * e.y - (p.y - q.y) * e.x) / l;
  };
  float ha = dist(a, b, c), hb = dist(b, c, a), hc = dist(c, a, b);
  verts_.push_back({a, {0, 0}, color, {ha, 0, 0, 0}, {0, 0, 0, 2}});
  verts_.push_back({b, {0, 0}, color, {0, hb, 0, 0}, {0, 0, 0, 2}});
  verts_.push_back({c, {0, 0}, color, {0, 0, hc, 0}, {0, 0, 0, 2}});
}

// The icons by name: each shape draws into the square it is fitted into, in [-1, 1] (y down).
struct UiPainter::IconPen {
  // The pen holds references and lives for one icon() call, which sets the first five fields. The
  // rest are derived in order of declaration: c and s need r, and stroke needs s, so they must
  // stay below what they read.
  UiPainter& painter;
  std::string_view name;  // (some shapes come in variants by name)
  const UiRect& r;
  glm::vec4 color;
  float unit;
  glm::vec2 c = r.center();
  float s = std::min(r.w, r.h) * 0.5f;  // half of the icon square
  glm::vec4 dark = shade(color, 0.55f);
  float stroke = std::max(1.5f, s * 0.16f);

  // Maps icon coordinates to pixels: with c at (100, 50) and s = 20, P(0.5, -1) is (110, 30).
  glm::vec2 P(float x, float y) const { return c + glm::vec2(x, y) * s; }
  void rect(const UiRect& q, glm::vec4 k, float radius = 0, float border = 0, float soft = 0) const {
    painter.rect(q, k, radius, border, soft);
  }
  void circle(glm::vec2 at, float radius, glm::vec4 k, float border = 0) const {
    painter.circle(at, radius, k, border);
  }
  void line(glm::vec2 a, glm::vec2 b, float width, glm::vec4 k) const { painter.line(a, b, width, k); }
  void arc(glm::vec2 at, float radius, float fromDeg, float toDeg, float width, glm::vec4 k) const {
    painter.arc(at, radius, fromDeg, toDeg, width, k);
  }
  void triangle(glm::vec2 a, glm::vec2 b, glm::vec2 d, glm::vec4 k) const { painter.triangle(a, b, d, k); }
  void box(glm::vec2 at, glm::vec2 axisX, glm::vec2 half, float radius, float border, float soft,
           glm::vec4 k) const {
    painter.box(at, axisX, half, radius, border, soft, k);
  }

  void plain() const { rect(r, color); }

  void rounded() const { rect(r, color, std::min(std::min(r.w, r.h) * 0.5f, 22.f * unit)); }

  // Painted from the bottom up: a soft shadow shifted right and down, the body, then a thin light
  // outline. The shadow and outline multiply in the colour's alpha so the whole panel fades
  // together.
  void panel() const {
    rect({r.x + 4 * unit, r.y + 10 * unit, r.w, r.h}, {0.f, 0.f, 0.f, 0.35f * color.a}, 28.f * unit, 0.f,
         14.f * unit);
    rect(r, color, std::min(std::min(r.w, r.h) * 0.5f, 28.f * unit));
    rect(r, {1.f, 1.f, 1.f, 0.18f * color.a}, std::min(std::min(r.w, r.h) * 0.5f, 28.f * unit), 2.5f * unit);
  }

  // (and a circle)
  void pill() const { rect(r, color, std::min(r.w, r.h) * 0.5f); }

  void ring() const { rect(r, color, std::min(r.w, r.h) * 0.5f, std::max(2.f, std::min(r.w, r.h) * 0.08f)); }

  // an outline that follows a rounded tile's edge
  void frame() const {
    rect(r, color, std::min(std::min(r.w, r.h) * 0.5f, 22.f * unit), std::max(2.f, 5.f * unit));
  }

  void shadow() const { rect(r, color, 24.f * unit, 0.f, 16.f * unit); }

  // The corner radius is half the shorter side and the softness 0.3 of that side, so the edge
  // fades over a wide band on both sides.
  void glow() const {
    box(c, {1, 0}, {r.w * 0.5f, r.h * 0.5f}, std::min(r.w, r.h) * 0.5f, 0.f, std::min(r.w, r.h) * 0.3f,
        color);
  }

  // Drawn pointing right and turned by name; names not tested here keep that direction. With y
  // down, -90 is up.
  void arrow() const {
    float deg = 0.f;
    if (name == "arrow_left" || name == "back" || name == "left") deg = 180.f;
    if (name == "arrow_up") deg = -90.f;
    if (name == "arrow_down") deg = 90.f;
    auto Q = [&](float x, float y) { return c + rot({x, y}, deg) * s; };
    line(Q(-0.7f, 0.f), Q(0.2f, 0.f), stroke * 1.6f, color);
    triangle(Q(0.85f, 0.f), Q(0.05f, -0.62f), Q(0.05f, 0.62f), color);
  }

  // k mirrors the x coordinates, so one set of points serves both directions.
  void chevron() const {
    float k = name == "chevron_left" ? -1.f : 1.f;
    line(P(-0.25f * k, -0.6f), P(0.35f * k, 0.f), stroke * 1.4f, color);
    line(P(0.35f * k, 0.f), P(-0.25f * k, 0.6f), stroke * 1.4f, color);
  }

  void play() const { triangle(P(-0.5f, -0.75f), P(0.8f, 0.f), P(-0.5f, 0.75f), color); }

  void video() const {
    rect({c.x - s * 0.95f, c.y - s * 0.7f, s * 1.9f, s * 1.4f}, color, s * 0.3f);
    triangle(P(-0.3f, -0.38f), P(0.45f, 0.f), P(-0.3f, 0.38f), dark);
  }

  void pause() const {
    rect({c.x - s * 0.6f, c.y - s * 0.75f, s * 0.42f, s * 1.5f}, color, s * 0.1f);
    rect({c.x + s * 0.18f, c.y - s * 0.75f, s * 0.42f, s * 1.5f}, color, s * 0.1f);
  }

  void stop() const { rect({c.x - s * 0.65f, c.y - s * 0.65f, s * 1.3f, s * 1.3f}, color, s * 0.12f); }

  // The door comes last because it is a darker patch painted over the body, not a hole.
  void home() const {
    triangle(P(0.f, -0.9f), P(0.95f, -0.05f), P(-0.95f, -0.05f), color);
    rect({c.x - s * 0.65f, c.y - s * 0.15f, s * 1.3f, s * 0.95f}, color, s * 0.06f);
    rect({c.x + s * 0.35f, c.y - s * 0.8f, s * 0.2f, s * 0.45f}, color);
    rect({c.x - s * 0.2f, c.y + s * 0.25f, s * 0.4f, s * 0.55f}, dark, s * 0.08f);
  }

  // The arc leaves a gap of 70 degrees, and the arrowhead sits at its start, pointing into the gap
  // against the sweep.
  void replay() const {
    arc(c, s * 0.62f, -120.f, 170.f, stroke * 1.3f, color);
    glm::vec2 tip = c + rot({s * 0.62f, 0.f}, -120.f);
    glm::vec2 tan = rot({0.f, -1.f}, -120.f);  // direction of travel at the start, reversed
    glm::vec2 nrm = rot({1.f, 0.f}, -120.f);
    triangle(tip + tan * s * 0.45f, tip + nrm * s * 0.32f, tip - nrm * s * 0.32f, color);
  }

  // The teeth reach from 0.52 to 0.92 of s and the ring's outer edge is at 0.68, so they overlap
  // it and leave no gap. The border of 0.34 leaves a hole of radius 0.34.
  void gear() const {
    for (int i = 0; i < 8; ++i) {
      glm::vec2 d = rot({1.f, 0.f}, float(i) * 45.f);
      box(c + d * s * 0.72f, d, {s * 0.2f, s * 0.15f}, s * 0.04f, 0.f, 0.f, color);
    }
    circle(c, s * 0.68f, color, s * 0.34f);
  }

  void close() const {
    line(P(-0.6f, -0.6f), P(0.6f, 0.6f), stroke * 1.5f, color);
    line(P(0.6f, -0.6f), P(-0.6f, 0.6f), stroke * 1.5f, color);
  }

  void check() const {
    line(P(-0.65f, 0.05f), P(-0.2f, 0.5f), stroke * 1.5f, color);
    line(P(-0.2f, 0.5f), P(0.7f, -0.5f), stroke * 1.5f, color);
  }

  void plus() const {
    line(P(-0.65f, 0.f), P(0.65f, 0.f), stroke * 1.5f, color);
    line(P(0.f, -0.65f), P(0.f, 0.65f), stroke * 1.5f, color);
  }

  void minus() const { line(P(-0.65f, 0.f), P(0.65f, 0.f), stroke * 1.5f, color); }

  // Ten points 36 degrees apart, starting at the top, alternate between the tips and the inner
  // corners. A fan from the centre fills them, and the index modulo 10 closes it.
  void star() const {
    glm::vec2 pts[10];
    for (int i = 0; i < 10; ++i) {
      float rr = (i % 2 == 0) ? 0.95f : 0.4f;
      pts[i] = c + rot({0.f, -rr * s}, float(i) * 36.f);
    }
    for (int i = 0; i < 10; ++i) triangle(c, pts[i], pts[(i + 1) % 10], color);
  }

  // an unearned star: the same points as an outline, so it reads without its colour
  void starOutline() const {
    glm::vec2 pts[10];
    for (int i = 0; i < 10; ++i) {
      float rr = (i % 2 == 0) ? 0.95f : 0.4f;
      pts[i] = c + rot({0.f, -rr * s}, float(i) * 36.f);
    }
    float w = std::max(1.5f, s * 0.14f);
    for (int i = 0; i < 10; ++i) line(pts[i], pts[(i + 1) % 10], w, color);
  }

  // a stop sign's eight sides (a red signal on the map)
  void octagon() const {
    glm::vec2 pts[8];
    // The 22.5 degrees put corners on both sides of the top, which gives the octagon a flat upper
    // edge.
    for (int i = 0; i < 8; ++i) pts[i] = c + rot({0.f, -0.95f * s}, 22.5f + float(i) * 45.f);
    for (int i = 0; i < 8; ++i) triangle(c, pts[i], pts[(i + 1) % 8], color);
  }

  // a map pin: a round head over a point, with a hole (the pick-up stop)
  void pin() const {
    circle(P(0.f, -0.3f), s * 0.6f, color);
    // The top of the point lies inside the head: the circle is about 0.53 wide to each side at
    // that height, and the triangle 0.52.
    triangle(P(-0.52f, -0.02f), P(0.52f, -0.02f), P(0.f, 0.95f), color);
    circle(P(0.f, -0.3f), s * 0.24f, dark);
  }

  // a chequered flag on a pole (the drop-off stop, the route's end)
  void flag() const {
    line(P(-0.62f, -0.9f), P(-0.62f, 0.92f), stroke * 1.2f, color);
    UiRect cloth{c.x - s * 0.55f, c.y - s * 0.88f, s * 1.4f, s * 0.9f};
    rect(cloth, color, s * 0.06f);
    float cw = cloth.w / 4.f, ch = cloth.h / 3.f;
    // Each row starts one cell further on than the row before: dark cells are 0 and 2 in the first
    // row, 1 and 3 in the second.
    for (int y = 0; y < 3; ++y)
      for (int x = (y % 2); x < 4; x += 2)
        rect({cloth.x + float(x) * cw, cloth.y + float(y) * ch, cw, ch}, dark);
  }

  // a warning triangle with a "!" cut in it
  void alert() const {
    triangle(P(0.f, -0.9f), P(0.95f, 0.8f), P(-0.95f, 0.8f), color);
    // The mark is a much darker shade of the colour painted on top; nothing behind the icon shows
    // through.
    glm::vec4 cut = shade(color, 0.25f);
    line(P(0.f, -0.35f), P(0.f, 0.25f), stroke * 1.2f, cut);
    circle(P(0.f, 0.55f), stroke * 0.7f, cut);
  }

  void coin() const {
    circle(c, s * 0.95f, shade(color, 0.8f));
    circle(c, s * 0.82f, color);
    circle(c, s * 0.62f, shade(color, 0.85f), s * 0.08f);
    glm::vec4 mark = shade(color, 0.72f);
    glm::vec2 pts[10];
    for (int i = 0; i < 10; ++i)
      pts[i] = c + rot({0.f, -((i % 2 == 0) ? 0.42f : 0.18f) * s}, float(i) * 36.f);
    for (int i = 0; i < 10; ++i) triangle(c, pts[i], pts[(i + 1) % 10], mark);
  }

  void lock() const {
    // From 180 to 360 degrees is the upper half of the circle, as y points down. The two legs run
    // into the body, which is painted over their ends.
    arc(c + glm::vec2(0.f, -s * 0.2f), s * 0.42f, 180.f, 360.f, stroke * 1.3f, color);
    line(P(-0.42f, -0.2f), P(-0.42f, 0.05f), stroke * 1.3f, color);
    line(P(0.42f, -0.2f), P(0.42f, 0.05f), stroke * 1.3f, color);
    rect({c.x - s * 0.7f, c.y - s * 0.05f, s * 1.4f, s * 0.95f}, color, s * 0.15f);
    circle(P(0.f, 0.35f), s * 0.13f, dark);
  }

  void sound() const {
    rect({c.x - s * 0.85f, c.y - s * 0.3f, s * 0.4f, s * 0.6f}, color, s * 0.05f);
    // Two triangles sharing a diagonal make the cone, as there is no call for a general four-sided
    // shape; horn and cart do the same.
    triangle(P(-0.6f, -0.3f), P(0.05f, -0.8f), P(0.05f, 0.8f), color);
    triangle(P(-0.6f, -0.3f), P(0.05f, 0.8f), P(-0.6f, 0.3f), color);
    if (name == "mute") {
      line(P(0.3f, -0.35f), P(0.9f, 0.35f), stroke, color);
      line(P(0.9f, -0.35f), P(0.3f, 0.35f), stroke, color);
    } else {
      arc(P(0.05f, 0.f), s * 0.38f, -45.f, 45.f, stroke, color);
      arc(P(0.05f, 0.f), s * 0.72f, -45.f, 45.f, stroke, color);
    }
  }

  void music() const {
    circle(P(-0.42f, 0.55f), s * 0.27f, color);
    circle(P(0.48f, 0.38f), s * 0.27f, color);
    line(P(-0.2f, 0.55f), P(-0.2f, -0.65f), stroke, color);
    line(P(0.7f, 0.38f), P(0.7f, -0.85f), stroke, color);
    line(P(-0.2f, -0.65f), P(0.7f, -0.85f), stroke * 1.8f, color);
  }

  void horn() const {
    triangle(P(-0.35f, -0.25f), P(0.75f, -0.75f), P(0.75f, 0.75f), color);
    triangle(P(-0.35f, -0.25f), P(0.75f, 0.75f), P(-0.35f, 0.25f), color);
    rect({c.x - s * 0.85f, c.y - s * 0.2f, s * 0.55f, s * 0.4f}, color, s * 0.08f);
    rect({c.x + s * 0.7f, c.y - s * 0.8f, s * 0.18f, s * 1.6f}, color, s * 0.08f);
  }

  void door() const {
    rect({c.x - s * 0.55f, c.y - s * 0.9f, s * 1.1f, s * 1.8f}, color, s * 0.1f, stroke);
    line(P(0.f, -0.8f), P(0.f, 0.8f), stroke * 0.7f, color);
    circle(P(0.28f, 0.05f), s * 0.09f, color);
    circle(P(-0.28f, 0.05f), s * 0.09f, color);
  }

  void bus() const {
    rect({c.x - s * 0.95f, c.y - s * 0.65f, s * 1.9f, s * 1.1f}, color, s * 0.18f);
    for (int i = 0; i < 3; ++i)
      rect({c.x - s * 0.78f + float(i) * s * 0.5f, c.y - s * 0.5f, s * 0.4f, s * 0.38f}, dark, s * 0.06f);
    rect({c.x + s * 0.72f - s * 0.2f, c.y - s * 0.5f, s * 0.32f, s * 0.75f}, dark, s * 0.06f);
    circle(P(-0.5f, 0.5f), s * 0.2f, dark);
    circle(P(0.5f, 0.5f), s * 0.2f, dark);
    circle(P(-0.5f, 0.5f), s * 0.08f, color);
    circle(P(0.5f, 0.5f), s * 0.08f, color);
  }

  void cart() const {
    line(P(-0.95f, -0.7f), P(-0.65f, -0.7f), stroke, color);
    triangle(P(-0.7f, -0.45f), P(0.9f, -0.45f), P(0.65f, 0.25f), color);
    triangle(P(-0.7f, -0.45f), P(0.65f, 0.25f), P(-0.5f, 0.25f), color);
    line(P(-0.65f, -0.7f), P(-0.45f, 0.4f), stroke, color);
    line(P(-0.45f, 0.4f), P(0.65f, 0.4f), stroke, color);
    circle(P(-0.35f, 0.7f), s * 0.14f, color);
    circle(P(0.55f, 0.7f), s * 0.14f, color);
  }

  void info() const {
    circle(c, s * 0.9f, color, stroke);
    circle(P(0.f, -0.42f), s * 0.12f, color);
    rect({c.x - s * 0.1f, c.y - s * 0.15f, s * 0.2f, s * 0.65f}, color, s * 0.06f);
  }

  // The triangle's upper corners meet the outer sides of the two circles, so the outline runs on
  // smoothly to the point.
  void heart() const {
    circle(P(-0.4f, -0.3f), s * 0.45f, color);
    circle(P(0.4f, -0.3f), s * 0.45f, color);
    triangle(P(-0.83f, -0.15f), P(0.83f, -0.15f), P(0.f, 0.85f), color);
  }

  void gift() const {
    rect({c.x - s * 0.8f, c.y - s * 0.2f, s * 1.6f, s * 1.0f}, color, s * 0.08f);
    rect({c.x - s * 0.9f, c.y - s * 0.5f, s * 1.8f, s * 0.35f}, color, s * 0.08f);
    rect({c.x - s * 0.12f, c.y - s * 0.5f, s * 0.24f, s * 1.3f}, dark);
    circle(P(-0.28f, -0.68f), s * 0.2f, color, stroke * 0.8f);
    circle(P(0.28f, -0.68f), s * 0.2f, color, stroke * 0.8f);
  }

  void clock() const {
    circle(c, s * 0.9f, color, stroke);
    line(c, P(0.f, -0.55f), stroke, color);
    line(c, P(0.4f, 0.15f), stroke, color);
  }

  void menu() const {
    for (int i = -1; i <= 1; ++i)
      line(P(-0.7f, 0.5f * float(i)), P(0.7f, 0.5f * float(i)), stroke * 1.3f, color);
  }

  void wheel() const {
    circle(c, s * 0.95f, color, s * 0.2f);
    circle(c, s * 0.28f, color);
    line(c, P(-0.85f, 0.05f), s * 0.2f, color);
    line(c, P(0.85f, 0.05f), s * 0.2f, color);
    line(c, P(0.f, 0.85f), s * 0.2f, color);
    // a mark at the top shows the turn
    rect({c.x - s * 0.08f, c.y - s * 0.97f, s * 0.16f, s * 0.2f}, shade(color, 0.6f), s * 0.04f);
  }

  // Laid out over the whole rect instead of the icon square, so a tall pedal fills its control.
  // The five grooves lie at 0.2, 0.35, 0.5, 0.65 and 0.8 of the height.
  void pedal() const {
    float rr = std::min(r.w, r.h) * 0.18f;
    rect(r, color, rr);
    int grooves = 5;
    for (int i = 0; i < grooves; ++i) {
      float y = r.y + r.h * (0.2f + 0.6f * float(i) / float(grooves - 1));
      line({r.x + r.w * 0.22f, y}, {r.x + r.w * 0.78f, y}, std::max(2.f, r.h * 0.035f), dark);
    }
  }

  void camera() const {
    rect({c.x - s * 0.9f, c.y - s * 0.5f, s * 1.8f, s * 1.2f}, color, s * 0.15f);
    rect({c.x - s * 0.35f, c.y - s * 0.75f, s * 0.7f, s * 0.3f}, color, s * 0.08f);
    circle(P(0.f, 0.1f), s * 0.38f, dark);
    circle(P(0.f, 0.1f), s * 0.2f, color);
  }

  void triangleIcon() const { triangle(P(0.f, -0.85f), P(0.9f, 0.75f), P(-0.9f, 0.75f), color); }

  void diamond() const {
    triangle(P(0.f, -0.95f), P(0.75f, 0.f), P(-0.75f, 0.f), color);
    triangle(P(-0.75f, 0.f), P(0.75f, 0.f), P(0.f, 0.95f), color);
  }

  void hand() const {
    rect({c.x - s * 0.45f, c.y - s * 0.1f, s * 0.9f, s * 0.9f}, color, s * 0.3f);
    for (int i = 0; i < 4; ++i)
      rect({c.x - s * 0.45f + float(i) * s * 0.23f, c.y - s * 0.7f + (i == 0 || i == 3 ? s * 0.15f : 0.f),
            s * 0.2f, s * 0.9f},
           color, s * 0.1f);
  }

  // "tilt" is turned 20 degrees counter-clockwise and "phone" lies level. The small circle is
  // placed along the same axis, so it turns with the body.
  void tilt() const {
    glm::vec2 ax = rot({1.f, 0.f}, name == "tilt" ? -20.f : 0.f);
    box(c, ax, {s * 0.95f, s * 0.5f}, s * 0.15f, stroke, 0.f, color);
    circle(c + ax * s * 0.75f, s * 0.07f, color);
  }

  using Shape = void (IconPen::*)() const;
  // Every name an image may use, and the shape it draws (nullptr: none).
  static Shape find(std::string_view name) {
    // A shape's aliases share one string. A new alias needs only a word here, unless the shape
    // itself tests the name, as arrow, chevron, sound and tilt do.
    struct Named {
      std::string_view names;
      Shape draw;
    };
    // names a shape answers to, between spaces
    static constexpr Named kShapes[] = {
        {"rect square fill", &IconPen::plain},
        {"rounded", &IconPen::rounded},
        {"panel", &IconPen::panel},
        {"pill capsule circle", &IconPen::pill},
        {"ring", &IconPen::ring},
        {"frame", &IconPen::frame},
        {"shadow", &IconPen::shadow},
        {"glow", &IconPen::glow},
        {"arrow arrow_right next right arrow_left back left arrow_up arrow_down", &IconPen::arrow},
        {"chevron_left chevron_right", &IconPen::chevron},
        {"play", &IconPen::play},
        {"video", &IconPen::video},
        {"pause", &IconPen::pause},
        {"stop", &IconPen::stop},
        {"home", &IconPen::home},
        {"replay restart refresh", &IconPen::replay},
        {"gear settings", &IconPen::gear},
        {"close cross x", &IconPen::close},
        {"check tick", &IconPen::check},
        {"plus", &IconPen::plus},
        {"minus", &IconPen::minus},
        {"star", &IconPen::star},
        {"star_outline", &IconPen::starOutline},
        {"octagon stop_sign", &IconPen::octagon},
        {"pin", &IconPen::pin},
        {"flag", &IconPen::flag},
        {"alert warning", &IconPen::alert},
        {"coin", &IconPen::coin},
        {"lock", &IconPen::lock},
        {"sound speaker mute", &IconPen::sound},
        {"music", &IconPen::music},
        {"horn", &IconPen::horn},
        {"door", &IconPen::door},
        {"bus", &IconPen::bus},
        {"cart shop store", &IconPen::cart},
        {"info", &IconPen::info},
        {"heart", &IconPen::heart},
        {"gift", &IconPen::gift},
        {"clock timer", &IconPen::clock},
        {"menu", &IconPen::menu},
        {"wheel steering", &IconPen::wheel},
        {"pedal brake gas throttle", &IconPen::pedal},
        {"camera", &IconPen::camera},
        {"triangle", &IconPen::triangleIcon},
        {"diamond", &IconPen::diamond},
        {"hand", &IconPen::hand},
        {"tilt phone", &IconPen::tilt},
    };
    // An image without a sprite name is a plain rectangle, which also makes the empty name a known
    // icon.
    if (name.empty()) return &IconPen::plain;
    for (const Named& n : kShapes)
      for (std::string_view rest = n.names; !rest.empty();) {
        // Takes one word at a time and compares it whole, so part of a name does not match. For
        // "check tick" end is 5 and six characters are removed, leaving "tick"; there find gives
        // npos, and both limits keep the cut within the string, which ends the loop.
        size_t end = std::min(rest.find(' '), rest.size());
        if (rest.substr(0, end) == name) return n.draw;
        rest.remove_prefix(std::min(end + 1, rest.size()));
      }
    return nullptr;
  }
};

bool UiPainter::knownIcon(std::string_view n) { return IconPen::find(n) != nullptr; }

// The shapes are const methods that draw through the painter reference. A fully transparent icon
// returns before the lookup, so its name is not reported either.
void UiPainter::icon(std::string_view name, const UiRect& r, glm::vec4 color, float unit) {
  if (color.a <= 0.f) return;
  if (IconPen::Shape shape = IconPen::find(name)) {
    const IconPen pen{*this, name, r, color, unit};
    (pen.*shape)();
    return;
  }
  // insert tells whether the name is new, so an unknown sprite is reported once per painter and
  // not every frame.
  if (warned_.insert(std::string(name)).second)
    std::fprintf(stderr, "render: unknown image sprite \"%.*s\", drawn as a rectangle\n", int(name.size()),
                 name.data());
  rect(r, color);
}

void UiPainter::layout(std::string_view s, float size, bool bold, float maxWidth, bool wrap,
                       std::vector<Line>& out) {
  font_.metrics().layout(s, size, bold, maxWidth, wrap, out);
}

// A maxWidth of 1e8 or more stands for no limit and turns wrapping off.
glm::vec2 UiPainter::measure(std::string_view s, float size, bool bold, float maxWidth) {
  return font_.metrics().measure(s, size, bold, maxWidth, maxWidth < 1e8f);
}

// Lays the string out in lines, places the block vertically and each line horizontally, then adds
// one quad per glyph. Nothing is clipped: text larger than r runs over its edges.
void UiPainter::text(const UiRect& r, std::string_view s, float size, glm::vec4 color, bool bold, HAlign h,
                     VAlign v, bool wrap) {
  if (s.empty() || size <= 0.5f || color.a <= 0.f) return;
  std::vector<Line> lines;
  layout(s, size, bold, r.w, wrap, lines);
  const FontMetrics& m = font_.metrics();
  FontMetrics::Face latin = bold ? FontMetrics::Bold : FontMetrics::Regular;
  // Glyph sizes and offsets are stored at the atlas's bake size, so text at half that size uses k
  // = 0.5.
  float k = size / render::FontAtlas::kBakeSize;
  float lh = m.lineHeight(bold, size);
  // The block is aligned as a whole: two lines of 24 in a rect 100 high start 26 below its top
  // when centred.
  float total = lh * float(lines.size());
  float y = r.y;
  if (v == VAlign::Middle)
    y = r.y + (r.h - total) * 0.5f;
  else if (v == VAlign::Bottom)
    y = r.y + r.h - total;
  for (const auto& l : lines) {
    float x = r.x;
    if (h == HAlign::Center)
      x = r.x + (r.w - l.width) * 0.5f;
    else if (h == HAlign::Right)
      x = r.x + r.w - l.width;
    // The baseline comes from the regular or bold face for the whole line, so glyphs taken from
    // other faces still stand on it.
    float base = y + (m.ascent(latin) + m.lineGap(latin) * 0.5f) * size;
    // a copy: baking a new glyph may shape again
    std::vector<ShapedGlyph> run = m.shape(l.cps, bold);
    for (const ShapedGlyph& sg : run) {
      // The height must be read before glyph(), which may bake the glyph and enlarge the atlas.
      int heightWas = font_.height();
      const auto* g = font_.glyph(sg.face, sg.glyph);
      if (font_.height() != heightWas) {
        // the atlas grew: what this frame already placed must point into the taller atlas
        float f = float(heightWas) / float(font_.height());
        // Texture coordinates are fractions of the atlas height, so growing from 512 to 1024 turns
        // a v of 0.8 into 0.4. Only vertices of mode 1 point into the atlas. The new glyph's own
        // coordinates are read after this, already for the new height.
        for (Vertex& vx : verts_)
          if (vx.b.w > 0.5f && vx.b.w < 1.5f) vx.uv.y *= f;
      }
      if (g) {
        // dy is subtracted because shaped offsets count upwards and the screen downwards.
        glm::vec2 p0(x + sg.dx * size + g->offset.x * k, base - sg.dy * size + g->offset.y * k);
        glm::vec2 p1 = p0 + g->size * k;
        glm::vec4 b(0, 0, 0, 1);
        // Each corner goes through the transform by itself, so the text turns and shrinks with its
        // button.
        glm::vec2 q00 = xf(p0), q10 = xf({p1.x, p0.y}), q11 = xf(p1), q01 = xf({p0.x, p1.y});
        verts_.push_back({q00, g->uv0, color, {}, b});
        verts_.push_back({q10, {g->uv1.x, g->uv0.y}, color, {}, b});
        verts_.push_back({q11, g->uv1, color, {}, b});
        verts_.push_back({q00, g->uv0, color, {}, b});
        verts_.push_back({q11, g->uv1, color, {}, b});
        verts_.push_back({q01, {g->uv0.x, g->uv1.y}, color, {}, b});
      }
      // The pen moves on even when there is no glyph to draw, which keeps the rest of the line in
      // place.
      x += sg.advance * size;
    }
    y += lh;
  }
}

}  // namespace cb
