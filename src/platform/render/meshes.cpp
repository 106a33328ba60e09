#include "platform/render/meshes.h"

#include <algorithm>
#include <cmath>

namespace cb::render {

namespace {

constexpr float kPi = 3.14159265358979f;

// segment counts by level of detail
int pick(int lod, int l0, int l1, int l2) { return lod <= 0 ? l0 : lod == 1 ? l1 : l2; }

struct Builder {
  MeshData m;
  int slot = 0;
  uint32_t partStart = 0;

  void beginPart(int s) {
    endPart();
    slot = s;
    partStart = uint32_t(m.indices.size());
  }
  void endPart() {
    uint32_t n = uint32_t(m.indices.size()) - partStart;
    if (n > 0) m.parts.push_back({partStart, n, slot});
    partStart = uint32_t(m.indices.size());
  }
  uint32_t vert(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    m.vertices.push_back({p, n, uv});
    return uint32_t(m.vertices.size() - 1);
  }
  void tri(uint32_t a, uint32_t b, uint32_t c) {
    m.indices.push_back(a);
    m.indices.push_back(b);
    m.indices.push_back(c);
  }
  void quad(glm::vec3 o, glm::vec3 u, glm::vec3 v, glm::vec3 n) {  // o + s*u + t*v, ccw seen from n
    uint32_t a = vert(o, n, {0, 0});
    uint32_t b = vert(o + u, n, {1, 0});
    uint32_t c = vert(o + u + v, n, {1, 1});
    uint32_t d = vert(o + v, n, {0, 1});
    tri(a, b, c);
    tri(a, c, d);
  }
  MeshData done() {
    endPart();
    return std::move(m);
  }
};

void addBox(Builder& b, glm::vec3 lo, glm::vec3 hi, bool topSlot) {
  glm::vec3 d = hi - lo;
  b.beginPart(0);
  b.quad({lo.x, lo.y, hi.z}, {d.x, 0, 0}, {0, d.y, 0}, {0, 0, 1});    // +Z
  b.quad({hi.x, lo.y, lo.z}, {-d.x, 0, 0}, {0, d.y, 0}, {0, 0, -1});  // -Z
  b.quad({hi.x, lo.y, hi.z}, {0, 0, -d.z}, {0, d.y, 0}, {1, 0, 0});   // +X
  b.quad({lo.x, lo.y, lo.z}, {0, 0, d.z}, {0, d.y, 0}, {-1, 0, 0});   // -X
  if (topSlot) b.beginPart(1);
  b.quad({lo.x, hi.y, hi.z}, {d.x, 0, 0}, {0, 0, -d.z}, {0, 1, 0});  // +Y
  b.quad({lo.x, lo.y, lo.z}, {d.x, 0, 0}, {0, 0, d.z}, {0, -1, 0});  // -Y
}

// A ring of vertices around Y at height y; returns the index of the first.
void ringStrip(Builder& b, int seg, float r0, float y0, float r1, float y1, glm::vec2 n0, glm::vec2 n1) {
  // n = (radial, y) normal components at the two rings
  uint32_t base = uint32_t(b.m.vertices.size());
  for (int i = 0; i <= seg; ++i) {
    float a = 2 * kPi * float(i) / float(seg);
    float c = std::cos(a), s = -std::sin(a);
    b.vert({c * r0, y0, s * r0}, glm::normalize(glm::vec3(c * n0.x, n0.y, s * n0.x)), {float(i) / seg, 0});
    b.vert({c * r1, y1, s * r1}, glm::normalize(glm::vec3(c * n1.x, n1.y, s * n1.x)), {float(i) / seg, 1});
  }
  for (int i = 0; i < seg; ++i) {
    uint32_t a = base + 2 * i;
    b.tri(a, a + 2, a + 3);
    b.tri(a, a + 3, a + 1);
  }
}

void disc(Builder& b, int seg, float r, float y, bool up) {
  glm::vec3 n(0, up ? 1.f : -1.f, 0);
  uint32_t c = b.vert({0, y, 0}, n, {0.5f, 0.5f});
  uint32_t base = uint32_t(b.m.vertices.size());
  for (int i = 0; i <= seg; ++i) {
    float a = 2 * kPi * float(i) / float(seg);
    b.vert({std::cos(a) * r, y, -std::sin(a) * r}, n, {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
  }
  for (int i = 0; i < seg; ++i) {
    if (up)
      b.tri(c, base + i, base + i + 1);
    else
      b.tri(c, base + i + 1, base + i);
  }
}

// Latitude/longitude ellipsoid-ish surface of revolution: radius(t) and y(t) for t in [0, 1].
template <class F>
void lathe(Builder& b, int seg, int rings, F profile) {
  uint32_t base = uint32_t(b.m.vertices.size());
  for (int j = 0; j <= rings; ++j) {
    float t = float(j) / rings;
    glm::vec3 pn = profile(t);  // x = radius, y = height, z = angle of normal from +Y (radians)
    for (int i = 0; i <= seg; ++i) {
      float a = 2 * kPi * float(i) / float(seg);
      float c = std::cos(a), s = -std::sin(a);
      glm::vec3 n(c * std::sin(pn.z), std::cos(pn.z), s * std::sin(pn.z));
      b.vert({c * pn.x, pn.y, s * pn.x}, n, {float(i) / seg, t});
    }
  }
  for (int j = 0; j < rings; ++j)
    for (int i = 0; i < seg; ++i) {
      uint32_t a = base + j * (seg + 1) + i, c = a + seg + 1;
      b.tri(a, c, c + 1);
      b.tri(a, c + 1, a + 1);
    }
}

MeshData sphere(int lod) {
  Builder b;
  b.beginPart(0);
  lathe(b, pick(lod, 18, 9, 6), pick(lod, 11, 5, 4), [](float t) {
    float th = t * kPi;  // from the top down
    return glm::vec3(0.5f * std::sin(th), 0.5f * std::cos(th), th);
  });
  auto m = b.done();
  return m;
}

MeshData cylinder(int lod) {
  const int seg = pick(lod, 20, 10, 6);
  Builder b;
  b.beginPart(0);
  ringStrip(b, seg, 0.5f, -0.5f, 0.5f, 0.5f, {1, 0}, {1, 0});
  b.beginPart(1);
  disc(b, seg, 0.5f, 0.5f, true);
  disc(b, seg, 0.5f, -0.5f, false);
  auto m = b.done();
  m.radius = 0.71f;
  return m;
}

MeshData cone(int lod) {
  const int seg = pick(lod, 20, 10, 6);
  Builder b;
  b.beginPart(0);
  // slope normal: (h, r) normalised with h = 1, r = 0.5
  glm::vec2 n = glm::normalize(glm::vec2(1.f, 0.5f));
  ringStrip(b, seg, 0.5f, -0.5f, 0.001f, 0.5f, n, n);
  b.beginPart(1);
  disc(b, seg, 0.5f, -0.5f, false);
  auto m = b.done();
  m.radius = 0.71f;
  return m;
}

MeshData plane() {
  Builder b;
  b.beginPart(0);
  b.quad({-0.5f, 0, 0.5f}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0});
  auto m = b.done();
  m.radius = 0.71f;
  return m;
}

MeshData box() {
  Builder b;
  addBox(b, glm::vec3(-0.5f), glm::vec3(0.5f), true);
  auto m = b.done();
  m.radius = 0.87f;
  return m;
}

// Capsule along Y, diameter size.x (and size.z), full height size.y.
MeshData capsule(glm::vec3 size, int lod) {
  const int seg = pick(lod, 16, 8, 6);
  float r = 0.5f * std::min(size.x, size.z);
  float h = std::max(size.y, 2 * r);
  float half = 0.5f * h - r;
  Builder b;
  b.beginPart(0);
  const int rings = pick(lod, 6, 3, 2);
  lathe(b, seg, rings, [&](float t) {  // top cap
    float th = t * kPi * 0.5f;
    return glm::vec3(r * std::sin(th), half + r * std::cos(th), th);
  });
  ringStrip(b, seg, r, -half, r, half, {1, 0}, {1, 0});
  lathe(b, seg, rings, [&](float t) {  // bottom cap
    float th = kPi * 0.5f + t * kPi * 0.5f;
    return glm::vec3(r * std::sin(th), -half + r * std::cos(th), th);
  });
  auto m = b.done();
  // Non-round capsules are squashed to the requested x/z extent.
  float sx = size.x / (2 * r), sz = size.z / (2 * r);
  for (auto& v : m.vertices) {
    v.pos.x *= sx;
    v.pos.z *= sz;
    v.normal = glm::normalize(glm::vec3(v.normal.x / sx, v.normal.y, v.normal.z / sz));
  }
  m.unit = false;
  m.size = size;
  m.radius = 0.5f * glm::length(size);
  return m;
}

// A wheel rolling about X: width along X, diameter along Y and Z. Tyre (slot 0) with a rounded
// tread, an inset rim and hub (slot 1) on both faces.
MeshData wheel(int lod) {
  Builder b;
  const int seg = pick(lod, 24, 12, 8);
  auto ringX = [&](float r0, float x0, float r1, float x1, glm::vec2 n0, glm::vec2 n1) {
    // same as ringStrip, but around X: (x, radial) normals
    uint32_t base = uint32_t(b.m.vertices.size());
    for (int i = 0; i <= seg; ++i) {
      float a = 2 * kPi * float(i) / float(seg);
      float c = std::cos(a), s = std::sin(a);
      b.vert({x0, c * r0, s * r0}, glm::normalize(glm::vec3(n0.x, c * n0.y, s * n0.y)), {float(i) / seg, 0});
      b.vert({x1, c * r1, s * r1}, glm::normalize(glm::vec3(n1.x, c * n1.y, s * n1.y)), {float(i) / seg, 1});
    }
    for (int i = 0; i < seg; ++i) {
      uint32_t a = base + 2 * i;
      // outward is the profile direction (x, r) turned a quarter: keep profiles in that sense
      b.tri(a, a + 2, a + 3);
      b.tri(a, a + 3, a + 1);
    }
  };
  const float R = 0.5f, w = 0.5f;
  b.beginPart(0);
  // tread and rounded shoulders
  ringX(R * 0.93f, -w, R, -w * 0.75f, {-0.7f, 0.7f}, {-0.2f, 1.f});
  ringX(R, -w * 0.75f, R, w * 0.75f, {0, 1}, {0, 1});
  ringX(R, w * 0.75f, R * 0.93f, w, {0.2f, 1.f}, {0.7f, 0.7f});
  // sidewalls down to the rim
  ringX(R * 0.93f, w, R * 0.62f, w * 0.96f, {1, 0.1f}, {1, 0});
  ringX(R * 0.62f, -w * 0.96f, R * 0.93f, -w, {-1, 0}, {-1, 0.1f});
  b.beginPart(1);
  // rims: shallow dish with a hub cap
  for (int side = -1; side <= 1; side += 2) {
    float x = side * w * 0.9f;
    glm::vec3 n(float(side), 0, 0);
    uint32_t c = b.vert({side * w * 1.0f, 0, 0}, n, {0.5f, 0.5f});
    uint32_t base = uint32_t(b.m.vertices.size());
    for (int i = 0; i <= seg; ++i) {
      float a = 2 * kPi * float(i) / float(seg);
      // spokes: a wavy rim edge reads as a five-spoke wheel at driving distance
      float rr = R * 0.62f;
      b.vert({x, std::cos(a) * rr, std::sin(a) * rr},
             glm::normalize(glm::vec3(float(side), std::cos(a) * 0.3f, std::sin(a) * 0.3f)),
             {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int i = 0; i < seg; ++i) {
      if (side > 0)
        b.tri(c, base + i, base + i + 1);
      else
        b.tri(c, base + i + 1, base + i);
    }
  }
  auto m = b.done();
  m.radius = 0.71f;
  return m;
}

}  // namespace

bool isPrimitive(const std::string& n) {
  return n == "box" || n == "cylinder" || n == "sphere" || n == "capsule" || n == "plane" || n == "cone" ||
         n == "wheel";
}

bool primitiveIsUnit(const std::string& n) { return n != "capsule"; }

MeshData buildPrimitive(const std::string& n, const glm::vec3& size, int lod) {
  if (n == "cylinder") return cylinder(lod);
  if (n == "sphere") return sphere(lod);
  if (n == "capsule") return capsule(glm::max(size, glm::vec3(0.001f)), lod);
  if (n == "plane") return plane();
  if (n == "cone") return cone(lod);
  if (n == "wheel") return wheel(lod);
  return box();
}

bool primitiveHasLod(const std::string& n) { return n != "box" && n != "plane"; }

MeshData buildLimb(int lod) {
  const int seg = pick(lod, 10, 6, 5);
  Builder b;
  b.beginPart(0);
  // hangs from the joint: a rounded cylinder from y = 0 to y = -1, slightly tapered
  const float r0 = 0.5f, r1 = 0.42f, cap = 0.12f;
  lathe(b, seg, pick(lod, 3, 2, 1), [&](float t) {
    float th = t * kPi * 0.5f;
    return glm::vec3(r0 * std::sin(th), -cap + cap * std::cos(th), th);
  });
  ringStrip(b, seg, r1, -1 + cap, r0, -cap, {1, 0}, {1, 0});
  lathe(b, seg, pick(lod, 3, 2, 1), [&](float t) {
    float th = kPi * 0.5f + t * kPi * 0.5f;
    return glm::vec3(r1 * std::sin(th), -1 + cap + cap * std::cos(th), th);
  });
  auto m = b.done();
  m.radius = 1.f;
  return m;
}

MeshData buildRoundBox(int lod) {
  Builder b;
  b.beginPart(0);
  // A superellipsoid-like box: lathe with a squarish profile reads as a soft torso.
  lathe(b, pick(lod, 14, 8, 6), pick(lod, 8, 5, 4), [&](float t) {
    float th = t * kPi;
    float s = std::sin(th), c = std::cos(th);
    float rs = std::pow(std::max(s, 0.f), 0.35f);  // sin(pi) is a hair below zero
    float rc = std::copysign(std::pow(std::abs(c), 0.35f), c);
    return glm::vec3(0.5f * rs, 0.5f * rc, th);
  });
  auto m = b.done();
  m.radius = 0.87f;
  return m;
}

}  // namespace cb::render
