// Low quality's light that does not move. The sun's shadows of the still parts of the city
// (buildings, trees, poles, shelters) are flattened onto the ground along the sun's rays once,
// when those parts change (a scene loads, a level opens), into one mesh kept in cells of the
// city; each frame the cells in view are laid over the ground's pixels as a multiply, with the
// moving things' parts flattened the same way. No shadow map, no lookup per pixel.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>

#include "platform/core/component.h"
#include "platform/core/scene.h"
#include "platform/render/gl_util.h"
#include "platform/render/renderer.h"
#include "platform/render/shaders.h"

namespace cb {

namespace {

constexpr float kCell = 48.f;  // metres a side of a cell of the still shadows' mesh

uint64_t mix64(uint64_t h, uint64_t v) { return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }

glm::vec3 toLinear(glm::vec3 c) {
  c = glm::max(c, glm::vec3(0.f));
  return c * c;
}

// The shaders' tone map: the shade a shadow multiplies the shown picture by.
glm::vec3 toneMap(glm::vec3 x) {
  x *= 0.9f;
  glm::vec3 c = glm::clamp((x * (2.51f * x + 0.03f)) / (x * (2.43f * x + 0.59f) + 0.14f), 0.f, 1.f);
  return glm::sqrt(c);
}

// The convex outline of points (Andrew's monotone chain), counter-clockwise.
std::vector<glm::vec2> convexHull(std::vector<glm::vec2> p) {
  std::sort(p.begin(), p.end(),
            [](const glm::vec2& a, const glm::vec2& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  p.erase(std::unique(p.begin(), p.end()), p.end());
  if (p.size() < 3) return {};
  auto cross = [](const glm::vec2& o, const glm::vec2& a, const glm::vec2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  std::vector<glm::vec2> h(2 * p.size());
  size_t k = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0.f) --k;
    h[k++] = p[i];
  }
  for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0.f) --k;
    h[k++] = p[i - 1];
  }
  h.resize(k - 1);
  return h;
}

}  // namespace

void Renderer::bakeStill(const std::vector<const Scene*>& scenes) {
  using namespace render::shaders;
  if (!planarProg_ && !lowFailed_) {
    std::string error;
    planarProg_ = gl::buildProgram("planar", kPlanarVertex, kShadowLayFragment, &error);
    if (planarProg_)
      stillProg_ = gl::buildProgram("still-shadow", kStillShadowVertex, kShadowLayFragment, &error);
    if (!planarProg_ || !stillProg_) {
      lowFailed_ = true;
      std::fprintf(stderr, "render: %s (no shadows in Low)\n", error.c_str());
      return;
    }
    auto U = [](GLuint p, const char* n) { return gl::uniform(p, n); };
    for (auto [prog, u] : {std::pair{planarProg_, &plu_}, std::pair{stillProg_, &stu_}}) {
      u->viewProj = U(prog, "uViewProj");
      u->sunDir = U(prog, "uSunDir");
      u->shade = U(prog, "uShade");
      u->camPos = U(prog, "uCamPos");
      u->fog = U(prog, "uFog");
      u->reach = U(prog, "uReach");
    }
    glGenVertexArrays(1, &stillVao_);
    glGenBuffers(1, &stillVbo_);
  }
  if (lowFailed_) return;

  // The still casters, by what and where they are: a change bakes again.
  glm::vec3 L = glm::normalize(settings.sunDirection);
  uint64_t sig = mix64(1469598103934665603ull,
                       uint64_t(std::llround(L.x * 1e4f)) ^ (uint64_t(std::llround(L.z * 1e4f)) << 24));
  struct Still {
    const MeshRenderer* mr;
    float bottom;
  };
  std::vector<Still> still;
  for (const Scene* s : scenes) {
    if (!s) continue;
    for (Component* comp : s->components()) {
      auto* mr = dynamic_cast<MeshRenderer*>(comp);
      if (!mr || !mr->activeAndEnabled() || !mr->castShadow || moverRoot(mr->entity())) continue;
      const glm::mat4& m = mr->entity().worldMatrix();
      glm::vec3 size = mr->size;
      if (mr->mesh == "plane") size.y = 0.f;
      // world height of the part's box, rotations included
      float height = 0.f;
      for (int a = 0; a < 3; ++a) height += std::abs(m[a].y) * size[a];
      if (height <= 0.3f) continue;  // flat things cast nothing worth drawing
      still.push_back({mr, m[3].y - 0.5f * height});
      sig = mix64(sig, uint64_t(reinterpret_cast<uintptr_t>(mr)));
      sig = mix64(sig, uint64_t(std::llround(m[3].x * 20.f)) ^ (uint64_t(std::llround(m[3].z * 20.f)) << 21) ^
                           (uint64_t(std::llround(m[3].y * 20.f)) << 42));
    }
  }
  // at once the first time, then once things have kept still for a moment
  if (sig == stillSignature_ || (still_.bakes > 0 && frameCounter_ < stillFrame_ + 20)) return;
  stillSignature_ = sig;
  stillFrame_ = frameCounter_;
  auto t0 = std::chrono::steady_clock::now();

  std::map<std::pair<int, int>, std::vector<glm::vec3>> cells;
  stillBoxes_.clear();
  const float k = 1.f / std::max(L.y, 0.2f);
  for (const Still& st : still) {
    const MeshRenderer* mr = st.mr;
    // the coarse mesh: a shadow's outline needs few facets
    const GpuMesh* mesh = meshFor(mr->mesh, mr->size, render::primitiveHasLod(mr->mesh) ? 1 : 0);
    const glm::mat4& world = mr->entity().worldMatrix();
    glm::vec3 size = mr->size;
    if (mr->mesh == "plane") size.y = 1.f;
    glm::mat4 model = mesh->data.unit ? world * glm::scale(glm::mat4(1.f), size) : world;
    glm::vec3 ext = mesh->data.unit ? glm::vec3(1.f) : mesh->data.size;
    // on the ground it stands on; a part held up (leaves, a shelter's roof) over a pavement's height
    float plane = (st.bottom < 0.5f ? st.bottom : 0.15f) + 0.01f;
    glm::vec3 c(model[3]);
    auto& out = cells[{int(std::floor(c.x / kCell)), int(std::floor(c.z / kCell))}];
    // a part is convex: its shadow is the outline of its corners flattened along the sun's
    // rays, one fan of triangles that covers each pixel once
    std::vector<glm::vec2> pts;
    for (const auto& mv : mesh->data.vertices) {
      glm::vec3 q(model * glm::vec4(mv.pos, 1.f));
      float t = std::clamp(q.y - plane, 0.f, settings.casterHeight) * k;  // as tall as High's sun map reaches
      pts.push_back({q.x - L.x * t, q.z - L.z * t});
    }
    std::vector<glm::vec2> hull = convexHull(pts);
    for (size_t i = 1; i + 1 < hull.size(); ++i)
      for (const glm::vec2& h : {hull[0], hull[i], hull[i + 1]}) out.push_back({h.x, plane, h.y});
    // the part as a box: what stands between a moving thing and the sun
    StillBox box;
    box.toLocal = glm::inverse(model);
    box.half = 0.5f * ext;
    box.xz = {c.x, c.z};
    glm::vec3 he = 0.5f * (glm::abs(glm::vec3(model[0])) * ext.x + glm::abs(glm::vec3(model[1])) * ext.y +
                           glm::abs(glm::vec3(model[2])) * ext.z);
    box.reach = glm::length(glm::vec2(he.x, he.z)) + (c.y + he.y) * k;
    stillBoxes_.push_back(box);
  }
  std::vector<glm::vec3> all;
  stillCells_.clear();
  for (auto& [key, tri] : cells) {
    if (tri.empty()) continue;
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (auto& q : tri) {
      lo = glm::min(lo, q);
      hi = glm::max(hi, q);
    }
    stillCells_.push_back(
        {0.5f * (lo + hi), 0.5f * glm::length(hi - lo) + 0.1f, GLint(all.size()), GLsizei(tri.size())});
    all.insert(all.end(), tri.begin(), tri.end());
  }
  glBindVertexArray(stillVao_);
  glBindBuffer(GL_ARRAY_BUFFER, stillVbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(all.size() * sizeof(glm::vec3)),
               all.empty() ? nullptr : all.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
  glBindVertexArray(0);
  still_.casters = int(still.size());
  still_.triangles = int(all.size() / 3);
  still_.cells = int(stillCells_.size());
  still_.bytes = all.size() * sizeof(glm::vec3) + stillBoxes_.size() * sizeof(StillBox);
  still_.milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  ++still_.bakes;
  std::fprintf(
      stderr, "render: still shadows baked: %d casters, %d triangles in %d cells, %.1f MB, %.1f ms\n",
      still_.casters, still_.triangles, still_.cells, double(still_.bytes) / 1048576.0, still_.milliseconds);
}

float Renderer::sunShare(const glm::vec3& p) const {
  glm::vec3 L = glm::normalize(settings.sunDirection);
  if (L.y <= 0.f) return 0.f;
  for (const StillBox& b : stillBoxes_) {
    if (glm::length(b.xz - glm::vec2(p.x, p.z)) > b.reach) continue;
    // the ray towards the sun through the part's own box (slabs)
    glm::vec3 o(b.toLocal * glm::vec4(p, 1.f));
    glm::vec3 d(b.toLocal * glm::vec4(L, 0.f));
    float t0 = 0.f, t1 = 1e9f;
    bool miss = false;
    for (int a = 0; a < 3 && !miss; ++a) {
      if (std::abs(d[a]) < 1e-8f) {
        miss = std::abs(o[a]) > b.half[a];
        continue;
      }
      float ta = (-b.half[a] - o[a]) / d[a], tb = (b.half[a] - o[a]) / d[a];
      t0 = std::max(t0, std::min(ta, tb));
      t1 = std::min(t1, std::max(ta, tb));
      miss = t0 > t1;
    }
    if (!miss) return 0.f;
  }
  return 1.f;
}

void Renderer::drawGroundShadows(const View& view, size_t firstInstance,
                                 const std::vector<glm::vec4>& frustum) {
  if (lowFailed_ || !stillProg_) return;
  glm::vec3 sun = glm::normalize(settings.sunDirection);
  // what a shadow leaves of the sunlit ground, as shown (a mid-grey ground facing up)
  glm::vec3 albedo(0.1f), amb = toLinear(settings.ambientSky);
  glm::vec3 litC = toneMap(albedo * (amb + settings.sunColor * std::max(sun.y, 0.f)));
  glm::vec3 shade = toneMap(albedo * amb) / glm::max(litC, glm::vec3(1e-3f));
  glm::mat4 viewProj = view.proj * view.view;
  // as far as High's sun map covers the view, fading out over its last fifth
  const float reach = std::max(settings.shadowDistance, 5.f);
  // each ground pixel darkened once (its stencil goes from 1 to 2), whatever overlaps it
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ZERO, GL_SRC_COLOR);
  glStencilFunc(GL_EQUAL, 1, 0xff);
  glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  for (auto [prog, u] : {std::pair{stillProg_, &stu_}, std::pair{planarProg_, &plu_}}) {
    glUseProgram(prog);
    glUniformMatrix4fv(u->viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(u->sunDir, 1, glm::value_ptr(sun));
    glUniform3fv(u->shade, 1, glm::value_ptr(shade));
    glUniform3fv(u->camPos, 1, glm::value_ptr(view.eye));
    glUniform1f(u->fog, settings.fogDensity);
    glUniform2f(u->reach, reach * 0.8f, 1.f / (reach * 0.2f));
    if (prog == stillProg_) {
      glBindVertexArray(stillVao_);
      for (const ShadowCell& c : stillCells_) {
        if (glm::length(c.center - view.eye) - c.radius > reach) continue;
        bool seen = true;
        for (auto& p : frustum)
          if (glm::dot(glm::vec3(p), c.center) + p.w < -c.radius) seen = false;
        if (!seen) continue;
        glDrawArrays(GL_TRIANGLES, c.first, c.count);
        ++stats_.drawCalls;
        ++stats_.sceneDrawCalls;
      }
      glBindVertexArray(0);
    } else {
      drawItems(planar_, Pass::Flat, firstInstance);
    }
  }
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
}

}  // namespace cb
