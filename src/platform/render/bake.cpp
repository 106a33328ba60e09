// Low quality's light that does not move: the sun's shadows of the still parts of the city on
// the ground, baked into a light map when those parts change (a scene loads, a level opens), and
// the flattened shadows of what moves, drawn each frame.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/core/component.h"
#include "platform/core/scene.h"
#include "platform/render/gl_util.h"
#include "platform/render/renderer.h"
#include "platform/render/shaders.h"

namespace cb {

namespace {

constexpr int kTile = 512;          // light-map texels a side baked at a time
constexpr int kSunMap = 1024;       // the sun's map for one tile
constexpr int kMaxMap = 4096;       // light-map texels a side at most
constexpr float kFinest = 0.1f;     // metres per texel at best

uint64_t mix64(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

glm::vec3 toLinear(glm::vec3 c) {
  c = glm::max(c, glm::vec3(0.f));
  return c * c;
}

// The shaders' tone map, for the shade a moving thing's shadow multiplies the picture by.
glm::vec3 toneMap(glm::vec3 x) {
  x *= 0.9f;
  glm::vec3 c = glm::clamp((x * (2.51f * x + 0.03f)) / (x * (2.43f * x + 0.59f) + 0.14f), 0.f, 1.f);
  return glm::sqrt(c);
}

}  // namespace

void Renderer::bakeStep(const std::vector<const Scene*>& scenes, const View& view) {
  using namespace render::shaders;
  if (!bakeProg_ && !lowFailed_) {
    std::string error;
    bakeProg_ = gl::buildProgram("bake", kBakeVertex, kBakeFragment, &error);
    if (bakeProg_) planarProg_ = gl::buildProgram("planar", kPlanarVertex, kPlanarFragment, &error);
    if (!bakeProg_ || !planarProg_) {
      lowFailed_ = true;
      std::fprintf(stderr, "render: %s (no baked light)\n", error.c_str());
    } else {
      auto U = [](GLuint p, const char* n) { return gl::uniform(p, n); };
      bku_.viewProj = U(bakeProg_, "uViewProj");
      bku_.lightViewProj = U(bakeProg_, "uLightViewProj");
      bku_.shadowMap = U(bakeProg_, "uShadowMap");
      bku_.texel = U(bakeProg_, "uTexel");
      plu_.viewProj = U(planarProg_, "uViewProj");
      plu_.sunDir = U(planarProg_, "uSunDir");
      plu_.shade = U(planarProg_, "uShade");
      plu_.groundLight = U(planarProg_, "uGroundLight");
      plu_.groundRect = U(planarProg_, "uGroundRect");
      plu_.camPos = U(planarProg_, "uCamPos");
      plu_.fog = U(planarProg_, "uFog");
    }
  }
  if (!groundTex_) {
    // lit everywhere until something is baked (or when it cannot be)
    glGenTextures(1, &groundTex_);
    glBindTexture(GL_TEXTURE_2D, groundTex_);
    const unsigned char white = 255;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    groundSize_ = {1, 1};
  }
  if (lowFailed_) return;

  // The still parts, by what they are and where: a change starts a new bake.
  uint64_t sig = 1469598103934665603ull;
  sig = mix64(sig, uint64_t(std::lround(settings.sunDirection.x * 1000.f)) * 7 +
                       uint64_t(std::lround(settings.sunDirection.z * 1000.f)));
  struct Still {
    const MeshRenderer* mr;
    bool casts, ground;
  };
  std::vector<Still> still;
  for (const Scene* s : scenes) {
    if (!s) continue;
    for (Component* comp : s->components()) {
      auto* mr = dynamic_cast<MeshRenderer*>(comp);
      if (!mr || !mr->activeAndEnabled() || moverRoot(mr->entity())) continue;
      const glm::mat4& m = mr->entity().worldMatrix();
      glm::vec3 ws(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2])));
      glm::vec3 size = mr->size;
      if (mr->mesh == "plane") size.y = 0.f;
      glm::vec3 e = size * ws;
      // world height of the part's box (rotations included)
      glm::vec3 c0 = glm::normalize(glm::vec3(m[0])), c1 = glm::normalize(glm::vec3(m[1])), c2 = glm::normalize(glm::vec3(m[2]));
      float height = std::abs(c0.y) * e.x + std::abs(c1.y) * e.y + std::abs(c2.y) * e.z;
      float cy = m[3].y;
      bool casts = mr->castShadow && height > 0.3f;
      bool ground = height <= 0.3f && cy - 0.5f * height < 0.5f;
      if (!casts && !ground) continue;
      still.push_back({mr, casts, ground});
      sig = mix64(sig, uint64_t(reinterpret_cast<uintptr_t>(mr)));
      sig = mix64(sig, uint64_t(std::llround(m[3].x * 50.f)) ^ (uint64_t(std::llround(m[3].z * 50.f)) << 20) ^
                           (uint64_t(std::llround(cy * 50.f)) << 40) ^ (casts ? 1u : 2u));
    }
  }
  // a new bake: at once for the first, else once things have been still for a moment
  if (sig != groundSignature_ && (ground_.bakes == 0 || frameCounter_ >= groundFrame_ + 20)) {
    groundSignature_ = sig;
    groundFrame_ = frameCounter_;
    auto t0 = std::chrono::steady_clock::now();
    Bake& b = bake_;
    b.instances.clear();
    b.casters.clear();
    b.receivers.clear();
    b.tiles.clear();
    glm::vec4 bounds(1e9f, 1e9f, -1e9f, -1e9f);
    b.yRange = {1e9f, -1e9f};
    std::vector<std::pair<float, Instance>> ground;
    std::vector<const GpuMesh*> groundMesh;
    for (const Still& st : still) {
      const MeshRenderer* mr = st.mr;
      GpuMesh* mesh = meshFor(mr->mesh, mr->size);
      const glm::mat4& world = mr->entity().worldMatrix();
      glm::vec3 size = mr->size;
      if (mr->mesh == "plane") size.y = 1.f;
      Instance inst;
      inst.color = glm::vec4(1.f);
      inst.dims = glm::vec4(0.f);
      inst.norm = glm::vec4(1.f);
      inst.model = mesh->data.unit ? world * glm::scale(glm::mat4(1.f), size) : world;
      if (st.casts) {
        b.casters.push_back({mesh, -1, nullptr, 0, 0.f, 0});
        b.instances.push_back(inst);
      }
      if (st.ground) {
        // the part's extent on the ground
        glm::vec3 ext = mesh->data.unit ? glm::vec3(1.f) : mesh->data.size;
        const glm::mat4& m = inst.model;
        glm::vec3 half = 0.5f * (glm::abs(glm::vec3(m[0])) * ext.x + glm::abs(glm::vec3(m[1])) * ext.y +
                                 glm::abs(glm::vec3(m[2])) * ext.z);
        glm::vec3 c(m[3]);
        bounds = {std::min(bounds.x, c.x - half.x), std::min(bounds.y, c.z - half.z), std::max(bounds.z, c.x + half.x),
                  std::max(bounds.w, c.z + half.z)};
        b.yRange = {std::min(b.yRange.x, c.y - half.y), std::max(b.yRange.y, c.y + half.y)};
        ground.push_back({c.y + half.y, inst});
        groundMesh.push_back(mesh);
      }
    }
    // casters batched by mesh; the ground drawn lowest first, so what lies on top wins
    std::vector<size_t> order(b.casters.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return b.casters[x].mesh < b.casters[y].mesh; });
    std::vector<Item> casters;
    std::vector<Instance> insts;
    for (size_t i : order) {
      casters.push_back(b.casters[i]);
      insts.push_back(b.instances[i]);
    }
    std::vector<size_t> gorder(ground.size());
    for (size_t i = 0; i < gorder.size(); ++i) gorder[i] = i;
    std::sort(gorder.begin(), gorder.end(), [&](size_t x, size_t y) {
      long hx = std::lround(ground[x].first * 100.f), hy = std::lround(ground[y].first * 100.f);
      return hx != hy ? hx < hy : groundMesh[x] < groundMesh[y];
    });
    for (size_t i : gorder) {
      b.receivers.push_back({groundMesh[i], -1, nullptr, 0, 0.f, 0});
      insts.push_back(ground[i].second);
    }
    b.casters = std::move(casters);
    b.instances = std::move(insts);
    ground_.casters = int(b.casters.size());
    ground_.receivers = int(b.receivers.size());
    if (b.receivers.empty()) {
      ground_.width = ground_.height = 0;
    } else {
      float ex = bounds.z - bounds.x, ez = bounds.w - bounds.y;
      float texel = std::max(kFinest, std::max(ex, ez) / float(kMaxMap));
      glm::ivec2 size(std::clamp(int(std::ceil(ex / texel)), 1, kMaxMap), std::clamp(int(std::ceil(ez / texel)), 1, kMaxMap));
      ground_.width = size.x;
      ground_.height = size.y;
      ground_.texel = texel;
      groundRect_ = {bounds.x, bounds.y, 1.f / (float(size.x) * texel), 1.f / (float(size.y) * texel)};
      glBindTexture(GL_TEXTURE_2D, groundTex_);
      bool fresh = size != groundSize_;
      if (fresh) {
        groundSize_ = size;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size.x, size.y, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      }
      if (!b.fbo) {
        glGenFramebuffers(1, &b.fbo);
        glGenFramebuffers(1, &b.groundFbo);
        glGenTextures(1, &b.depthTex);
        glGenBuffers(1, &b.vbo);
        glBindTexture(GL_TEXTURE_2D, b.depthTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kSunMap, kSunMap, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, b.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, b.depthTex, 0);
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
      }
      glBindFramebuffer(GL_FRAMEBUFFER, b.groundFbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, groundTex_, 0);
      if (fresh) {
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, size.x, size.y);
        glClearColor(1.f, 1.f, 1.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
      }
      glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.instances.size() * sizeof(Instance)), b.instances.data(), GL_STATIC_DRAW);
      // tiles nearest the view first
      int nx = (size.x + kTile - 1) / kTile, ny = (size.y + kTile - 1) / kTile;
      std::vector<std::pair<float, int>> byDistance;
      for (int ty = 0; ty < ny; ++ty)
        for (int tx = 0; tx < nx; ++tx) {
          glm::vec2 c(bounds.x + (float(tx) + 0.5f) * kTile * texel, bounds.y + (float(ty) + 0.5f) * kTile * texel);
          byDistance.push_back({glm::length(c - glm::vec2(view.eye.x, view.eye.z)), ty * nx + tx});
        }
      std::sort(byDistance.begin(), byDistance.end());
      for (auto it = byDistance.rbegin(); it != byDistance.rend(); ++it) b.tiles.push_back(it->second);  // popped from the back
      ground_.tiles = int(b.tiles.size());
    }
    b.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // the tiles the sun's map would cover now, this frame; the rest one a frame
    float reach = settings.shadowDistance + 0.75f * kTile * ground_.texel;
    while (!b.tiles.empty()) {
      int t = b.tiles.back();
      int nx = (ground_.width + kTile - 1) / kTile;
      glm::vec2 c(groundRect_.x + (float(t % nx) + 0.5f) * kTile * ground_.texel,
                  groundRect_.y + (float(t / nx) + 0.5f) * kTile * ground_.texel);
      if (glm::length(c - glm::vec2(view.eye.x, view.eye.z)) > reach) break;
      b.tiles.pop_back();
      bakeTile(t);
    }
    if (b.tiles.empty()) endBake();
    return;
  }
  if (!bake_.tiles.empty()) {
    int t = bake_.tiles.back();
    bake_.tiles.pop_back();
    bakeTile(t);
    if (bake_.tiles.empty()) endBake();
  }
}

bool Renderer::bakeTile(int tile) {
  auto t0 = std::chrono::steady_clock::now();
  Bake& b = bake_;
  const float texel = ground_.texel;
  const int nx = (ground_.width + kTile - 1) / kTile;
  const int tx = tile % nx, ty = tile / nx;
  const int tw = std::min(kTile, ground_.width - tx * kTile), th = std::min(kTile, ground_.height - ty * kTile);
  const float x0 = groundRect_.x + float(tx * kTile) * texel, z0 = groundRect_.y + float(ty * kTile) * texel;
  const float x1 = x0 + float(tw) * texel, z1 = z0 + float(th) * texel;

  // the sun's view of this tile: the ground's points within, casters up to casterHeight above
  glm::vec3 L = glm::normalize(settings.sunDirection);
  glm::vec3 up = std::abs(L.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  glm::mat4 lv = glm::lookAt(glm::vec3(0.f), -L, up);
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (int i = 0; i < 8; ++i) {
    glm::vec3 p(i & 1 ? x1 : x0, i & 2 ? b.yRange.y + 0.2f : b.yRange.x - 0.2f, i & 4 ? z1 : z0);
    glm::vec3 q(lv * glm::vec4(p, 1.f));
    lo = glm::min(lo, q);
    hi = glm::max(hi, q);
  }
  float pad = 3.f * std::max(hi.x - lo.x, hi.y - lo.y) / float(kSunMap);
  float sinElev = std::max(0.2f, L.y);
  float nearD = -hi.z - settings.casterHeight / sinElev - 5.f, farD = -lo.z + 5.f;
  glm::mat4 lightViewProj = glm::ortho(lo.x - pad, hi.x + pad, lo.y - pad, hi.y + pad, nearD, farD) * lv;

  glBindFramebuffer(GL_FRAMEBUFFER, b.fbo);
  glViewport(0, 0, kSunMap, kSunMap);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glClear(GL_DEPTH_BUFFER_BIT);
  glUseProgram(shadowProg_);
  glUniformMatrix4fv(shu_.viewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
  glEnable(GL_CULL_FACE);
  glCullFace(GL_FRONT);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.f, 2.f);
  drawItems(b.casters, Pass::Flat, 0, b.vbo);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glCullFace(GL_BACK);

  // the ground seen from above, lowest first; where there is none the map says lit
  glBindFramebuffer(GL_FRAMEBUFFER, b.groundFbo);
  glViewport(tx * kTile, ty * kTile, tw, th);
  glEnable(GL_SCISSOR_TEST);
  glScissor(tx * kTile, ty * kTile, tw, th);
  glClearColor(1.f, 1.f, 1.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glm::mat4 top(0.f);  // x to x, z to y: the map's rows run along z
  top[0][0] = 2.f / (x1 - x0);
  top[3][0] = -(x1 + x0) / (x1 - x0);
  top[2][1] = 2.f / (z1 - z0);
  top[3][1] = -(z1 + z0) / (z1 - z0);
  top[3][3] = 1.f;
  glUseProgram(bakeProg_);
  glUniformMatrix4fv(bku_.viewProj, 1, GL_FALSE, glm::value_ptr(top));
  glUniformMatrix4fv(bku_.lightViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
  glUniform1i(bku_.shadowMap, 0);
  float sunTexel = std::max(hi.x - lo.x, hi.y - lo.y) / float(kSunMap);
  glUniform2f(bku_.texel, 1.f / float(kSunMap), sunTexel);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, b.depthTex);
  drawItems(b.receivers, Pass::Flat, b.casters.size(), b.vbo);
  glBindTexture(GL_TEXTURE_2D, 0);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  b.ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  return true;
}

void Renderer::endBake() {
  Bake& b = bake_;
  glFinish();  // its time counted, and its sun map may go
  ground_.milliseconds = b.ms;
  ++ground_.bakes;
  std::fprintf(stderr, "render: ground light baked: %dx%d texels at %.2f m, %d casters, %d ground parts, %d tiles, %.0f ms\n",
               ground_.width, ground_.height, double(ground_.texel), ground_.casters, ground_.receivers, ground_.tiles,
               b.ms);
  if (b.fbo) {
    glDeleteFramebuffers(1, &b.fbo);
    glDeleteFramebuffers(1, &b.groundFbo);
    glDeleteTextures(1, &b.depthTex);
    glDeleteBuffers(1, &b.vbo);
  }
  b = Bake{};
}

void Renderer::drawPlanarShadows(const View& view, size_t firstInstance) {
  if (planar_.empty() || !planarProg_ || ground_.width == 0) return;
  glm::vec3 sun = glm::normalize(settings.sunDirection);
  // what a moving thing's shadow leaves of the sunlit ground, as shown (a mid-grey ground)
  glm::vec3 albedo(0.12f), amb = toLinear(settings.ambientSky);
  glm::vec3 litC = toneMap(albedo * (amb + settings.sunColor * std::max(sun.y, 0.f)));
  glm::vec3 shadeC = toneMap(albedo * amb);
  glm::vec3 shade = shadeC / glm::max(litC, glm::vec3(1e-3f));
  glEnable(GL_BLEND);
  glBlendFunc(GL_ZERO, GL_SRC_COLOR);
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.f, -4.f);
  glDisable(GL_CULL_FACE);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_EQUAL, 0, 0xff);
  glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  glUseProgram(planarProg_);
  glUniformMatrix4fv(plu_.viewProj, 1, GL_FALSE, glm::value_ptr(view.proj * view.view));
  glUniform3fv(plu_.sunDir, 1, glm::value_ptr(sun));
  glUniform3fv(plu_.shade, 1, glm::value_ptr(shade));
  glUniform4fv(plu_.groundRect, 1, glm::value_ptr(groundRect_));
  glUniform1i(plu_.groundLight, 1);
  glUniform3fv(plu_.camPos, 1, glm::value_ptr(view.eye));
  glUniform1f(plu_.fog, settings.fogDensity);
  drawItems(planar_, Pass::Flat, firstInstance);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glEnable(GL_CULL_FACE);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

}  // namespace cb
