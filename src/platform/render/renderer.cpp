/*
 * Draws scenes with instanced GL calls, a frame at a time. renderView() has collect() cull the
 * scenes' meshes and figures into item lists that point into one array of instances. sortItems()
 * then orders each list and lays its instances out in ordered_, uploadInstances() sends them to
 * the GPU in one go, and drawItems() turns runs of equal items into draw calls. The order is
 * fixed: sun map (High) or baked still shadows (Low) first, then opaque things, ground shadows
 * (Low), sky and see-through things. init() must have succeeded before anything is drawn, and the
 * GL context must be current throughout.
 */
#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/core/component.h"
#include "platform/core/scene.h"
#include "platform/render/gl_util.h"
#include "platform/render/profile.h"
#include "platform/render/shaders.h"

namespace cb {

using render::MeshData;

namespace {

// The index of a name is the PATTERN number compiled into the scene shader, and it also indexes
// the priority table in sortItems(). A name added or moved here has to be matched in both.
const char* kPatternNames[] = {"",        "livery",  "windows", "road",     "sidewalk", "facade",
                               "grass",   "foliage", "asphalt", "crossing", "brick",    "stripes",
                               "checker", "glass",   "metal",   "wood",     "roof",     "dirt"};

// The end of one material pattern's draws, for the render profile.
void markPattern(int pattern) {
  render::profile::mark(*kPatternNames[pattern] ? kPatternNames[pattern] : "plain");
}

// Colours are authored as seen on screen; light is added up in linear terms (display gamma 2).
glm::vec3 toLinear(glm::vec3 c) {
  // Clamped before squaring, or a negative part would come back as light: -0.5 would turn into
  // 0.25. An authored 0.5 becomes 0.25 as well, and a square root undoes it for the clear colour.
  c = glm::max(c, glm::vec3(0.f));
  return c * c;
}

// Frustum planes (a, b, c, d) pointing inwards, from a view-projection matrix.
void frustumPlanes(const glm::mat4& m, std::vector<glm::vec4>& out) {
  out.clear();
  // GLM stores columns, so the transpose makes the matrix rows addressable. A point is inside when
  // -w <= x, y, z <= w in clip space, and each of the six sums and differences of rows is one of
  // those inequalities.
  glm::mat4 t = glm::transpose(m);
  const glm::vec4 r0 = t[0], r1 = t[1], r2 = t[2], r3 = t[3];
  glm::vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  // Divided by the length of the normal, so that a plane's dot product with a point is a distance
  // in world units that sphereVisible() can compare with a radius.
  for (auto& q : p) out.push_back(q / glm::length(glm::vec3(q)));
}

// Rejects a sphere once it lies wholly behind one plane. A sphere near a corner of the frustum can
// pass while being outside, which costs a draw but loses nothing visible. With no planes at all
// the answer is true, which is why addInstance() checks for an empty light frustum first.
bool sphereVisible(const std::vector<glm::vec4>& planes, const glm::vec3& c, float r) {
  for (auto& p : planes)
    if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
  return true;
}

// A repeatable pseudo-random fraction from a position: the same place gives the same seed in each
// frame, so whatever is varied by it does not flicker.
float seedOf(const glm::vec3& p) {
  float h = std::sin(p.x * 12.9898f + p.y * 4.1414f + p.z * 78.233f) * 43758.5453f;
  return h - std::floor(h);
}

}  // namespace

const char* qualityName(Quality q) { return q == Quality::Low ? "low" : "high"; }

// Makes no GL call, so a Renderer can be built before there is a context; init() does the GL work.
// The built-in materials live as members because draw items keep plain pointers to them.
Renderer::Renderer() {
  defaultMaterial_.name = "(default)";
  defaultMaterial_.color = {0.75f, 0.75f, 0.75f, 1.f};
  rimMaterial_.name = "(rim)";
  rimMaterial_.color = {0.78f, 0.78f, 0.8f, 1.f};
  rimMaterial_.texture = "metal";
  figureMaterial_.name = "(figure)";
  for (int i = 0; i < int(std::size(kPatternNames)); ++i) patterns_[kPatternNames[i]] = i;
}

Renderer::~Renderer() {
  // Without a completed init() nothing is deleted. Past this point the GL context must still be
  // current.
  if (!ready_) return;
  if (handedOver_) glDeleteSync(handedOver_);
  for (auto& [k, m] : meshes_) {
    glDeleteVertexArrays(1, &m->vao);
    glDeleteBuffers(1, &m->vbo);
    glDeleteBuffers(1, &m->ibo);
  }
  glDeleteBuffers(2, instanceVbos_);
  // GL ignores the name 0 in these delete calls, so the shadow map's texture and framebuffer need
  // no test although a renderer that stayed on Low has not made them.
  glDeleteVertexArrays(1, &skyVao_);
  glDeleteFramebuffers(1, &shadowFbo_);
  glDeleteTextures(1, &shadowTex_);
  for (auto& v : scenePrograms_)
    for (auto& p : v)
      if (p.prog) glDeleteProgram(p.prog);
  if (planarProg_) glDeleteProgram(planarProg_);
  if (stillProg_) glDeleteProgram(stillProg_);
  if (stillVbo_) glDeleteBuffers(1, &stillVbo_);
  if (stillVao_) glDeleteVertexArrays(1, &stillVao_);
  glDeleteProgram(shadowProg_);
  glDeleteProgram(skyProg_);
  if (skyLowProg_) glDeleteProgram(skyLowProg_);
  if (skyCube_) glDeleteTextures(1, &skyCube_);
}

// Builds the program for the current variant_ and a pattern at its first use. A number out of
// range is drawn as pattern 0. A failed build is remembered in p.failed, so it is reported once
// and not compiled again at each frame; callers get null and must cope with it.
Renderer::SceneProgram* Renderer::sceneProgram(int pattern) {
  if (pattern < 0 || pattern >= kPatterns) pattern = 0;
  SceneProgram& p = scenePrograms_[variant_][pattern];
  if (!p.prog && !p.failed) {
    std::string error;
    if (!buildSceneProgram(variant_, pattern, &error)) {
      p.failed = true;
      std::fprintf(stderr, "render: %s\n", error.c_str());
    }
  }
  return p.prog ? &p : nullptr;
}

bool Renderer::buildSceneProgram(int variant, int pattern, std::string* error) {
  using namespace render::shaders;
  SceneProgram& p = scenePrograms_[variant][pattern];
  std::string low = variant == 1 ? "#define LOW 1\n" : "";
  std::string fs =
      low + "#define PATTERN " + std::to_string(pattern) + "\n" + kNoise + kCommon + kSceneFragment;
  // High uses one vertex shader text for all patterns. Low puts the same defines and noise in
  // front of the vertex shader as well, so there the vertex stage can depend on the pattern too.
  std::string vs = variant == 1
                       ? low + "#define PATTERN " + std::to_string(pattern) + "\n" + kNoise + kSceneVertex
                       : kSceneVertex;
  p.prog = gl::buildProgram(variant == 1 ? "world-low" : "world", vs.c_str(), fs.c_str(), error);
  if (!p.prog) return false;
  // Locations belong to one linked program, so they are looked up again for each variant and
  // pattern and kept beside it.
  auto U = [&](const char* n) { return gl::uniform(p.prog, n); };
  p.viewProj = U("uViewProj");
  p.lightViewProj = U("uLightViewProj");
  p.camPos = U("uCamPos");
  p.sunDir = U("uSunDir");
  p.sunColor = U("uSunColor");
  p.skyZen = U("uSkyZen");
  p.skyHor = U("uSkyHor");
  p.ambSky = U("uAmbSky");
  p.ambGround = U("uAmbGround");
  p.fog = U("uFog");
  p.shadowMap = U("uShadowMap");
  p.shadowTexel = U("uShadowTexel");
  p.color = U("uColor");
  p.color2 = U("uColor2");
  p.tiling = U("uTiling");
  p.emissive = U("uEmissive");
  return true;
}

void Renderer::useSceneProgram(SceneProgram& p) {
  glUseProgram(p.prog);
  // Uniform values stay with their program, so the frame's values are sent at its first use in a
  // frame and skipped after that. This relies on renderView() raising frameCounter_ and filling
  // frameUniforms_ before the first draw. Material values are not covered here; drawItems() sets
  // them.
  if (p.frame == frameCounter_) return;
  p.frame = frameCounter_;
  const FrameUniforms& f = frameUniforms_;
  glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(f.viewProj));
  glUniformMatrix4fv(p.lightViewProj, 1, GL_FALSE, glm::value_ptr(f.lightViewProj));
  glUniform3fv(p.camPos, 1, glm::value_ptr(f.camPos));
  glUniform3fv(p.sunDir, 1, glm::value_ptr(f.sun));
  glUniform3fv(p.sunColor, 1, glm::value_ptr(f.sunColor));
  glUniform3fv(p.skyZen, 1, glm::value_ptr(f.zen));
  glUniform3fv(p.skyHor, 1, glm::value_ptr(f.hor));
  glUniform3fv(p.ambSky, 1, glm::value_ptr(f.ambS));
  glUniform3fv(p.ambGround, 1, glm::value_ptr(f.ambG));
  glUniform1f(p.fog, f.fog);
  glUniform3fv(p.shadowTexel, 1, glm::value_ptr(f.shadowTexel));
  // Texture unit 0, where renderView() binds the shadow map.
  glUniform1i(p.shadowMap, 0);
}

bool Renderer::init(std::string* error) {
  using namespace render::shaders;
  std::string skyFs = std::string(kNoise) + kCommon + kSkyFragment;
  // The plain variant is built up front, so a broken shader shows at start-up; the others when
  // a pattern is first drawn (from the program cache, a millisecond). A software rasteriser
  // keeps about a megabyte for each linked variant, and a scene draws only some of them.
  variant_ = quality == Quality::Low ? 1 : 0;
  // Any failure up to here returns with ready_ still false, so renderView() does nothing and the
  // destructor frees nothing.
  if (!buildSceneProgram(variant_, 0, error)) return false;
  shadowProg_ = gl::buildProgram("shadow", kShadowVertex, kShadowFragment, error);
  if (!shadowProg_) return false;
  skyProg_ = gl::buildProgram("sky", kSkyVertex, skyFs.c_str(), error);
  if (!skyProg_) return false;

  shu_.viewProj = gl::uniform(shadowProg_, "uViewProj");
  sku_ = skyUniforms(skyProg_);

  // The instance buffers come before the meshes, because upload() binds the first of them.
  glGenBuffers(2, instanceVbos_);
  glGenVertexArrays(1, &skyVao_);

  // Figures pick their mesh by kind and level through this table, with no name lookup while
  // drawing. Limbs and torsos are uploaded under keys of their own, such as \"#limb\" and
  // \"#limb@1\", and the box has the same mesh at each level.
  for (int lod = 0; lod < render::kLods; ++lod) {
    std::string tag = lod ? "@" + std::to_string(lod) : "";
    figureMeshes_[int(render::FigureMesh::Limb)][lod] = upload(render::buildLimb(lod), "#limb" + tag);
    figureMeshes_[int(render::FigureMesh::Torso)][lod] = upload(render::buildRoundBox(lod), "#torso" + tag);
    figureMeshes_[int(render::FigureMesh::Sphere)][lod] = meshFor("sphere", glm::vec3(1.f), lod);
    figureMeshes_[int(render::FigureMesh::Box)][lod] = meshFor("box", glm::vec3(1.f));
    figureMeshes_[int(render::FigureMesh::Cone)][lod] = meshFor("cone", glm::vec3(1.f), lod);
  }
  ready_ = true;
  return true;
}

// Takes the mesh data over and stores it in meshes_, which owns it; the pointer returned stays
// good because the map holds the mesh by unique_ptr. It does not look for an existing entry, so
// callers use a key that is not yet taken.
Renderer::GpuMesh* Renderer::upload(MeshData data, const std::string& key) {
  auto m = std::make_unique<GpuMesh>();
  glGenVertexArrays(1, &m->vao);
  glGenBuffers(1, &m->vbo);
  glGenBuffers(1, &m->ibo);
  glBindVertexArray(m->vao);
  glBindBuffer(GL_ARRAY_BUFFER, m->vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(render::MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  // The index buffer binding is recorded in the vertex array, so it has to be made while that is
  // bound. drawItems() can then bind the vertex array alone.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m->ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
  const GLsizei stride = sizeof(render::MeshVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(render::MeshVertex, pos));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(render::MeshVertex, normal));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(render::MeshVertex, uv));
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbos_[0]);
  // Attributes 3 to 9 advance once per instance, not per vertex. Their pointers are left unset
  // here, since drawItems() aims them at the right range before each draw.
  for (int i = 3; i <= 9; ++i) {
    glEnableVertexAttribArray(GLuint(i));
    glVertexAttribDivisor(GLuint(i), 1);
  }
  glBindVertexArray(0);
  // Moved only after GL has copied the vertices and indices. The data is kept because drawing
  // needs its parts, index count, size and radius.
  m->data = std::move(data);
  GpuMesh* raw = m.get();
  meshes_[key] = std::move(m);
  return raw;
}

// Returns the cached mesh for a name, building it at the first request. An unknown name is drawn
// as a box and warned about once. For a primitive that is not of unit size the size is part of the
// key, as \":2.000,1.000,4.000\", so sizes that agree to three decimals share one mesh, and each
// new size costs an upload.
Renderer::GpuMesh* Renderer::meshFor(const std::string& name, const glm::vec3& size, int lod) {
  std::string prim = render::isPrimitive(name) ? name : "box";
  if (prim != name && !warned_[name]) {
    warned_[name] = true;
    std::fprintf(stderr, "render: unknown mesh \"%s\", drawn as a box\n", name.c_str());
  }
  // Reset before the key is made, so a primitive without levels is not stored twice under
  // different tags.
  if (!render::primitiveHasLod(prim)) lod = 0;
  lod = std::clamp(lod, 0, render::kLods - 1);
  std::string key = prim + (lod ? "@" + std::to_string(lod) : "");
  if (!render::primitiveIsUnit(prim)) {
    char buf[96];
    std::snprintf(buf, sizeof buf, ":%.3f,%.3f,%.3f", size.x, size.y, size.z);
    key += buf;
  }
  auto it = meshes_.find(key);
  if (it != meshes_.end()) return it->second.get();
  GpuMesh* m = upload(render::buildPrimitive(prim, size, lod), key);
  return m;
}

int Renderer::patternId(const std::string& name) {
  auto it = patterns_.find(name);
  if (it != patterns_.end()) return it->second;
  if (!warned_[name]) {
    warned_[name] = true;
    std::fprintf(stderr, "render: unknown material texture \"%s\", drawn plain\n", name.c_str());
  }
  return 0;
}

// Tries the slot's own material, then the rim for a wheel's further slots, then the first
// material, then the default. So a wheel with one material gets it on slot 0 and the rim on slot
// 1, while another mesh with one material wears it on all its parts. The result is not null.
const Material* Renderer::resolveMaterial(const MeshRenderer& mr, const std::string& mesh, int slot) {
  const auto& ms = mr.materials;
  if (slot < int(ms.size()) && ms[size_t(slot)]) return ms[size_t(slot)];
  if (slot > 0 && mesh == "wheel") return &rimMaterial_;
  if (!ms.empty() && ms[0]) return ms[0];
  return &defaultMaterial_;
}

Camera* Renderer::findCamera(const std::vector<const Scene*>& scenes) {
  Camera* best = nullptr;
  for (const Scene* s : scenes) {
    if (!s) continue;
    for (Component* c : s->components()) {
      auto* cam = dynamic_cast<Camera*>(c);
      if (!cam || !cam->activeAndEnabled()) continue;
      // The highest depth wins. Strictly greater, so between equal cameras the first one met is
      // kept.
      if (!best || cam->depth > best->depth) best = cam;
    }
  }
  return best;
}

View Renderer::viewOf(const Camera& cam, float aspect) {
  View v;
  const Entity& e = cam.entity();
  glm::vec3 eye = e.worldPosition();
  glm::quat q = e.worldRotation();
  // Built from position and rotation alone, so a scaled parent does not distort the view.
  glm::mat4 world = glm::translate(glm::mat4(1.f), eye) * glm::mat4_cast(q);
  v.view = glm::inverse(world);
  v.eye = eye;
  v.fov = cam.fov;
  // Near stays above zero and far beyond near, since a perspective matrix would otherwise divide
  // by zero. The angle is held between 1 and 170 degrees for the same reason.
  v.nearPlane = std::max(0.01f, cam.nearPlane);
  v.farPlane = std::max(v.nearPlane + 0.1f, cam.farPlane);
  v.proj = glm::perspective(glm::radians(std::clamp(cam.fov, 1.f, 170.f)), aspect, v.nearPlane, v.farPlane);
  return v;
}

// Stores an instance once if either the view or the light can see it, and adds items that refer to
// it by index: one for each part of the mesh in view, and one for the whole mesh in the shadow
// list. perPart, when given, must have an entry for each part; otherwise mat serves them all.
void Renderer::addInstance(const GpuMesh* mesh, const Material* mat, const Instance& inst, bool castShadow,
                           float r, float distance, const std::vector<glm::vec4>& frustum,
                           const std::vector<glm::vec4>& lightFrustum,
                           const std::vector<const Material*>* perPart, bool ground) {
  glm::vec3 c(inst.model[3]);
  bool inView = sphereVisible(frustum, c, r);
  // Something off screen is still kept when it is within the light's frustum, as its shadow may
  // fall into view.
  bool inShadow = castShadow && !lightFrustum.empty() && sphereVisible(lightFrustum, c, r);
  if (!inView && !inShadow) return;
  uint32_t idx = uint32_t(instances_.size());
  instances_.push_back(inst);
  if (inView) {
    for (int p = 0; p < int(mesh->data.parts.size()); ++p) {
      const Material* m = perPart ? (*perPart)[size_t(p)] : mat;
      (m->color.a < 0.999f ? blended_ : opaque_)
          .push_back({mesh, p, m, idx, distance, patternId(m->texture), ground});
    }
  }
  // Part -1 and no material: the shadow pass draws the whole index buffer in one call, so items
  // for the same mesh fall into one batch whatever they are made of.
  if (inShadow) shadow_.push_back({mesh, -1, nullptr, idx, distance, 0});
}

// Fills the item lists and instances_ for one view. A zero lightViewProj means that there is no
// sun map; the light frustum then stays empty and nothing enters shadow_. The vectors are members
// so that their memory is reused from frame to frame.
void Renderer::collect(const std::vector<const Scene*>& scenes, const View& view,
                       const glm::mat4& lightViewProj) {
  instances_.clear();
  opaque_.clear();
  blended_.clear();
  shadow_.clear();
  planar_.clear();
  planarRoots_.clear();
  moverGround_.clear();
  sunShares_.clear();
  figures_.clear();
  const bool low = quality == Quality::Low;
  std::vector<glm::vec4> frustum, lightFrustum;
  frustumPlanes(view.proj * view.view, frustum);
  // Kept for drawGroundShadows(), which renderView() calls after the opaque things.
  viewFrustum_ = frustum;
  if (lightViewProj != glm::mat4(0.f)) frustumPlanes(lightViewProj, lightFrustum);

  // where the fog has all but hidden everything
  const float fogEnd = settings.fogDensity > 0.f ? 2.1f / settings.fogDensity : 1e9f;
  for (const Scene* s : scenes) {
    if (!s) continue;
    for (Component* comp : s->components()) {
      auto* mr = dynamic_cast<MeshRenderer*>(comp);
      if (!mr || !mr->activeAndEnabled()) continue;
      const GpuMesh* mesh = meshFor(mr->mesh, mr->size);
      const glm::mat4& world = mr->entity().worldMatrix();
      glm::vec3 center(world[3]);
      glm::vec3 ws(glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                   glm::length(glm::vec3(world[2])));
      glm::vec3 size = mr->size;
      if (mr->mesh == "plane") size.y = 1.f;  // a plane has no thickness to scale
      Instance inst;
      inst.color = glm::vec4(1.f);
      if (mesh->data.unit) {
        // A unit mesh gets its size through the matrix. One built to size already has it in its
        // vertices, so its matrix is the plain world matrix and the reciprocal of its size goes
        // into norm instead.
        inst.model = world * glm::scale(glm::mat4(1.f), size);
        inst.norm = glm::vec4(1.f);
      } else {
        inst.model = world;
        inst.norm = glm::vec4(1.f / glm::max(mesh->data.size, glm::vec3(1e-4f)), 0.f);
      }
      inst.dims = glm::vec4(size * ws, seedOf(center));
      // Half the diagonal of the scaled box, with 5 % to spare: 4 x 3 x 12 has a diagonal of 13,
      // so the radius is 6.825.
      float radius = 0.5f * glm::length(size * ws) * (mr->mesh == "plane" ? 1.f : 1.05f);
      float distance = glm::length(center - view.eye);
      // small on screen: the coarse mesh
      if (distance - radius > fogEnd) continue;  // lost in the haze
      // (Low: nearer too, as each small triangle costs its own set-up and its blocks of pixels)
      const float lod1 = low ? 0.14f : 0.08f, lod2 = low ? 0.045f : 0.025f;
      // With a radius of 1, High goes to level 1 beyond 12.5 units and level 2 beyond 40; Low does
      // so beyond about 7.1 and 22.2.
      if (render::primitiveHasLod(mr->mesh) && radius < lod1 * distance)
        mesh = meshFor(mr->mesh, mr->size, radius < lod2 * distance ? 2 : 1);
      // Flat things (ground, roads, pavements) cast no shadow worth its cost.
      const glm::mat4& m = inst.model;
      glm::vec3 ext = mesh->data.unit ? glm::vec3(1.f) : mesh->data.size;
      // The world height of the turned box, from the vertical share of each of its axes. A slab of
      // 4 x 0.2 x 4 lying flat gives 0.2 and casts nothing; tipped by 45 degrees it gives about
      // 2.97 and does.
      float height = std::abs(m[0].y) * ext.x + std::abs(m[1].y) * ext.y + std::abs(m[2].y) * ext.z;
      bool casts = mr->castShadow && height > 0.3f;
      // Filled after the level is chosen, so that the entries match the parts of the mesh that is
      // really drawn.
      partMaterials_.clear();
      for (int p = 0; p < int(mesh->data.parts.size()); ++p)
        partMaterials_.push_back(resolveMaterial(*mr, mr->mesh, mesh->data.parts[size_t(p)].slot));
      bool ground = false;
      if (low) {
        // what the baked light falls on, and the flattened shadows of what moves
        const Entity* root = moverRoot(mr->entity());
        float flat = mr->mesh == "plane" ? 0.f : height;  // (a plane's unit thickness is no height)
        // Ground is something that does not move, is at most 0.3 high and has its underside below
        // 0.5. drawItems() marks such items in the stencil.
        ground = !root && flat <= 0.3f && center.y - 0.5f * flat < 0.5f;
        inst.norm.w = 1.f;
        if (root) {
          // Worked out once per moving root and frame, 1.5 above its origin, so all parts of one
          // thing are lit alike and the later ones cost a lookup.
          auto [it, fresh] = sunShares_.try_emplace(root, 1.f);
          if (fresh) it->second = sunShare(root->worldPosition() + glm::vec3(0.f, 1.5f, 0.f));
          inst.norm.w = it->second;
        }
        if (root && casts) {
          // The lowest underside is gathered before the visibility test below, so a wheel that is
          // off screen still counts for the body it carries.
          float bottom = center.y - 0.5f * height;
          auto [it, fresh] = moverGround_.try_emplace(root, bottom);
          if (!fresh) it->second = std::min(it->second, bottom);
          // A shadow reaches further the lower the sun stands: a height of 3 with a sun y of 0.5
          // adds 6 units to the radius. The 0.2 keeps a sun near the horizon from making the reach
          // endless.
          float reach = radius + height / std::max(0.2f, settings.sunDirection.y);
          if (distance < settings.shadowDistance && sphereVisible(frustum, center, reach)) {
            Instance flat = inst;
            flat.color = glm::vec4(0.f);
            // planarRoots_ runs parallel to planar_, one entry for each. The ground height that
            // belongs in color.x is filled in at the end, when all parts of the root have been
            // seen.
            planarRoots_.push_back(root);
            planar_.push_back({mesh, -1, nullptr, uint32_t(instances_.size()), distance, 0});
            instances_.push_back(flat);
          }
        }
        casts = false;  // no sun map in the frame
      }
      addInstance(mesh, nullptr, inst, casts, radius, distance, frustum, lightFrustum, &partMaterials_,
                  ground);
    }
    if (figureSource_) figureSource_(*s, figures_);
  }
  // Added after the scenes' own figures, so they go through the same culling and levels of detail.
  figures_.insert(figures_.end(), extraFigures.begin(), extraFigures.end());
  stats_.figures = int(figures_.size());
  for (const auto& f : figures_) {
    glm::vec3 root(f.root[3]);
    float distance = glm::length(root - view.eye);
    float h = f.look.height * glm::length(glm::vec3(f.root[1]));
    // the whole figure first: most of a crowd is off screen
    glm::vec3 mid = root + glm::vec3(f.root[1]) * (0.5f * f.look.height);
    // The sphere's radius is the full height, twice what the body needs around its middle, which
    // leaves room for outstretched limbs.
    bool seen = sphereVisible(frustum, mid, h);
    // a figure's shadow is only worth drawing close to the view
    bool shades = low ? distance < settings.shadowDistance * 0.6f
                      : !lightFrustum.empty() && distance < settings.shadowDistance * 0.6f &&
                            sphereVisible(lightFrustum, mid, h);
    if (!seen && !shades) continue;
    // Low: the coarser figures nearer (a crowd's triangles are set up one by one)
    const float lod0 = low ? 4.f : 8.f, lod1 = low ? 14.f : 25.f;
    // High changes level at 8 and 25 units, Low at 4 and 14.
    int lod = distance < lod0 ? 0 : distance < lod1 ? 1 : 2;
    float figureShare = low ? sunShare(root + glm::vec3(0.f, 1.2f, 0.f)) : 1.f;
    figureParts_.clear();
    render::buildFigure(f, figureParts_);
    for (const auto& part : figureParts_) {
      if (part.detail && distance > (low ? 10.f : 16.f)) continue;
      if (part.small && lod == 2) continue;  // a few pixels: hands and neck are not missed
      // hands and faces are small: never the full mesh
      int partLod = part.detail || part.small ? std::max(lod, 1) : lod;
      const GpuMesh* mesh = figureMeshes_[int(part.mesh)][partLod];
      Instance inst;
      inst.model = part.model;
      // Made linear here because figures carry their colour in the instance. Material colours are
      // converted in drawItems(), so each is squared once.
      inst.color = glm::vec4(toLinear(glm::vec3(part.color)), part.color.a);
      inst.norm = glm::vec4(1.f);
      inst.dims = glm::vec4(glm::length(glm::vec3(part.model[0])), glm::length(glm::vec3(part.model[1])),
                            glm::length(glm::vec3(part.model[2])), 0.f);
      float r = mesh->data.radius * std::max({inst.dims.x, inst.dims.y, inst.dims.z});
      bool casts = shades && !part.detail && r > 0.06f;
      if (low) {
        inst.norm.w = figureShare;
        if (casts) {
          Instance flat = inst;
          // A figure's shadow lies at the height of its root, known already, so a null root tells
          // the loop at the end to leave this value alone. That loop has to run before sortItems()
          // reorders planar_, which would break its pairing with planarRoots_.
          flat.color = glm::vec4(root.y, 0.f, 0.f, 0.f);
          planarRoots_.push_back(nullptr);
          planar_.push_back({mesh, -1, nullptr, uint32_t(instances_.size()), distance, 0});
          instances_.push_back(flat);
        }
        casts = false;
      }
      addInstance(mesh, &figureMaterial_, inst, casts, r, distance, frustum, lightFrustum, nullptr);
    }
  }
  // a moving thing's shadow lies on the ground under its lowest part (a bus: its wheels)
  for (size_t i = 0; i < planar_.size(); ++i)
    if (const Entity* root = planarRoots_[i]) instances_[planar_[i].instance].color.x = moverGround_[root];
}

// Things that move, and what moves them: what sits below a body, a walker, a vehicle or an
// animation. Their shadows are not baked.
const Entity* Renderer::moverRoot(const Entity& e) const {
  // Walks all the way up and keeps the last match, so the outermost mover wins: a body below a
  // vehicle yields the vehicle, and the parts of one thing share one root. The break ends the
  // search of one entity's components, not the climb. Null means that the thing stands still.
  const Entity* found = nullptr;
  for (const Entity* x = &e; x; x = x->parent())
    for (const auto& c : x->components()) {
      const char* t = c->typeName();
      if (t && (!std::strcmp(t, "RigidBody") || !std::strcmp(t, "CharacterController") ||
                !std::strcmp(t, "BusVehicle") || !std::strcmp(t, "Animator"))) {
        found = x;
        break;
      }
    }
  return found;
}

// Returns the light's projection times its view. Needs shadowSize_ above 0 and a sun direction
// that is not zero; renderView() calls it only when there is a shadow map.
glm::mat4 Renderer::fitShadow(const View& view) {
  // One cascade: a sphere around the near part of the view, snapped to shadow texels so the
  // edges do not crawl as the camera moves.
  float nearD = view.nearPlane, farD = std::min(view.farPlane, settings.shadowDistance);
  glm::mat4 inv = glm::inverse(view.proj * view.view);
  glm::vec3 corners[8];
  int k = 0;
  for (int z = 0; z < 2; ++z)
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) {
        glm::vec4 p = inv * glm::vec4(x ? 1.f : -1.f, y ? 1.f : -1.f, z ? 1.f : -1.f, 1.f);
        corners[k++] = glm::vec3(p) / p.w;
      }
  // pull the far corners in to the shadow distance
  float span = view.farPlane - nearD;
  // Corners move along the edges of the frustum, where depth grows evenly. With near 1, far 501
  // and a shadow distance of 101, t is 100 / 500, so the far corners end up a fifth of the way
  // out.
  float t = span > 0 ? (farD - nearD) / span : 1.f;
  for (int i = 4; i < 8; ++i) corners[i] = corners[i - 4] + (corners[i] - corners[i - 4]) * t;
  glm::vec3 center(0.f);
  for (auto& c : corners) center += c;
  center /= 8.f;
  float radius = 0.f;
  for (auto& c : corners) radius = std::max(radius, glm::length(c - center));
  // Rounded up so that tiny differences in the corners do not change the radius, and with it the
  // size of a texel, from frame to frame. The snapping below depends on a steady texel.
  radius = std::ceil(radius);
  glm::vec3 L = glm::normalize(settings.sunDirection);
  // lookAt() breaks down when its up vector is parallel to the view direction, so a sun almost
  // overhead uses z.
  glm::vec3 up = std::abs(L.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  glm::mat4 lv = glm::lookAt(glm::vec3(0.f), -L, up);
  // snap the centre in light space
  float texel = 2.f * radius / float(shadowSize_);
  glm::vec3 lc = glm::vec3(lv * glm::vec4(center, 1.f));
  // The box can only move by whole texels. A radius of 48 on a map of 1536 gives steps of 0.0625
  // units.
  lc.x = std::floor(lc.x / texel) * texel;
  lc.y = std::floor(lc.y / texel) * texel;
  // Casters up to a tower block's height above the ground still reach into the view.
  float sinElev = std::max(0.2f, L.y);
  // The box is stretched towards the sun only: a caster height of 60 with the sun at y 0.5 adds
  // 120 units on that side. Again 0.2 bounds the stretch for a low sun.
  float depth = radius + settings.casterHeight / sinElev;
  glm::mat4 proj =
      glm::ortho(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius, -lc.z - depth, -lc.z + radius);
  return proj * lv;
}

// Sorts one list and appends its instances to ordered_ in the same order. The caller must note the
// size of ordered_ beforehand, as drawItems() finds item i at that base plus i.
void Renderer::sortItems(std::vector<Item>& items, bool blended) {
  // Large occluders first (walls, then bodies), the ground last: hidden pixels then fail the
  // depth test before they are shaded.
  static const int priority[kPatterns] = {4, 2, 3, 6, 7, 0, 9, 5, 6, 8, 1, 4, 4, 3, 4, 5, 1, 8};
  std::sort(items.begin(), items.end(), [blended](const Item& a, const Item& b) {
    if (a.pattern != b.pattern) {
      int pa = priority[std::clamp(a.pattern, 0, kPatterns - 1)],
          pb = priority[std::clamp(b.pattern, 0, kPatterns - 1)];
      return pa != pb ? pa < pb : a.pattern < b.pattern;
    }
    // Everything that forces a new draw call is compared before distance, so equal items stay side
    // by side and form one batch. Ground sorts after the rest of its pattern. Comparing mesh and
    // material addresses has no meaning beyond grouping.
    if (a.ground != b.ground) return a.ground < b.ground;
    if (a.mesh != b.mesh) return a.mesh < b.mesh;
    if (a.part != b.part) return a.part < b.part;
    if (a.material != b.material) return a.material < b.material;
    return blended ? a.distance > b.distance : a.distance < b.distance;  // see-through: back to front
  });
  // lay the instances out in draw order so each batch is one contiguous range
  for (auto& it : items) ordered_.push_back(instances_[it.instance]);
}

void Renderer::uploadInstances() {
  // Two buffers used in turn, each kept at its size: no reallocation (and no page faults in a
  // software driver) from frame to frame, and no waiting on the buffer the last frame read.
  vboIndex_ ^= 1;
  GLuint vbo = instanceVbos_[vboIndex_];
  size_t bytes = ordered_.size() * sizeof(Instance);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  // Grows by half again, and to 64 KB at least: 40000 bytes get 65536, 100000 get 150000. Later
  // frames that fit only overwrite the contents.
  if (bytes > vboCapacity_[vboIndex_]) {
    vboCapacity_[vboIndex_] = std::max(bytes + bytes / 2, size_t(64 * 1024));
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vboCapacity_[vboIndex_]), nullptr, GL_DYNAMIC_DRAW);
  }
  if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), ordered_.data());
}

// Lets the GPU begin on what has been queued while the frame is still being built. Called between
// patterns when flushWhenIdle is set.
void Renderer::handOver() {
  // the last batch handed over is drawn (or none is out): hand over this one
  if (handedOver_) {
    // A timeout of 0 only asks and does not wait. If the last fence is still pending the call
    // returns and a later pattern tries again; a failed wait is treated as done, so that a bad
    // fence is replaced.
    GLenum state = glClientWaitSync(handedOver_, 0, 0);
    if (state != GL_ALREADY_SIGNALED && state != GL_CONDITION_SATISFIED && state != GL_WAIT_FAILED) return;
    glDeleteSync(handedOver_);
  }
  handedOver_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  glFlush();
}

// Draws a sorted list, one instanced call for each run of items alike in pattern, mesh, part,
// material and ground. The items must be in the order in which their instances lie in the buffer,
// starting at firstInstance. A nonzero fromVbo is read in place of this frame's instance buffer.
void Renderer::drawItems(std::vector<Item>& items, Pass pass, size_t firstInstance, GLuint fromVbo) {
  if (items.empty()) return;
  const bool shadowPass = pass != Pass::Main;
  GLuint vbo = fromVbo ? fromVbo : instanceVbos_[vboIndex_];
  const Material* current = nullptr;
  SceneProgram* prog = nullptr;
  int currentPattern = -1;
  bool currentGround = false;
  size_t i = 0;
  while (i < items.size()) {
    size_t j = i + 1;
    while (j < items.size() && items[j].pattern == items[i].pattern && items[j].mesh == items[i].mesh &&
           items[j].part == items[i].part && items[j].material == items[i].material &&
           items[j].ground == items[i].ground)
      ++j;
    // Low marks ground pixels with 1 and all others with 0, so something drawn in front of the
    // ground later wipes its mark. Changed only when the flag does, starting from the 0 that
    // renderView() sets.
    if (pass == Pass::Main && quality == Quality::Low && items[i].ground != currentGround) {
      currentGround = items[i].ground;
      glStencilFunc(GL_ALWAYS, currentGround ? 1 : 0, 0xff);
    }
    if (!shadowPass && items[i].pattern != currentPattern) {
      if (currentPattern >= 0) {
        if (flushWhenIdle) handOver();
        markPattern(currentPattern);
      }
      currentPattern = items[i].pattern;
      prog = sceneProgram(currentPattern);
      if (!prog) return;
      useSceneProgram(*prog);
      // The colour uniforms belong to the program just left, so the material has to be sent again
      // even if it is the same one.
      current = nullptr;
    }
    const GpuMesh* mesh = items[i].mesh;
    glBindVertexArray(mesh->vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const GLsizei stride = sizeof(Instance);
    // The batch is selected by moving the attribute pointers, as the draw call itself has no
    // starting instance. With firstInstance 100 and i at 20, reading starts at instance 120.
    size_t base = (firstInstance + i) * sizeof(Instance);
    // A matrix attribute takes four locations, one for each column: 3 to 6.
    for (int c = 0; c < 4; ++c)
      glVertexAttribPointer(GLuint(3 + c), 4, GL_FLOAT, GL_FALSE, stride,
                            (void*)(base + sizeof(glm::vec4) * size_t(c)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, (void*)(base + offsetof(Instance, color)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, (void*)(base + offsetof(Instance, dims)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, (void*)(base + offsetof(Instance, norm)));
    // Shadow passes draw all parts of the mesh together; the main pass narrows this to one part.
    uint32_t first = 0, count = uint32_t(mesh->data.indices.size());
    if (!shadowPass) {
      const auto& part = mesh->data.parts[size_t(items[i].part)];
      first = part.first;
      count = part.count;
      const Material* m = items[i].material;
      if (m != current) {
        current = m;
        glm::vec4 c(toLinear(glm::vec3(m->color)), m->color.a),
            c2(toLinear(glm::vec3(m->color2)), m->color2.a);
        glUniform4fv(prog->color, 1, glm::value_ptr(c));
        glUniform4fv(prog->color2, 1, glm::value_ptr(c2));
        glUniform1f(prog->tiling, m->tiling > 0.f ? m->tiling : 1.f);
        glUniform1f(prog->emissive, m->emissive);
      }
    }
    // The offset is in bytes: a part that starts at index 36 begins at 144.
    glDrawElementsInstanced(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT,
                            (void*)(size_t(first) * sizeof(uint32_t)), GLsizei(j - i));
    ++stats_.drawCalls;
    ++stats_.sceneDrawCalls;
    if (pass == Pass::Shadow) {
      ++stats_.shadowDrawCalls;
      stats_.shadowInstances += int(j - i);
    } else if (pass == Pass::Main) {
      stats_.instances += int(j - i);
    }
    i = j;
  }
  // The loop marks a pattern when the next one begins, so the last is marked here. In shadow
  // passes currentPattern stays -1 and nothing is marked.
  if (currentPattern >= 0) markPattern(currentPattern);
  glBindVertexArray(0);
}

// Draws from the camera with the greatest depth. Without an active camera it looks from (0, 2, 10)
// towards (0, 1, 0) at 60 degrees, so a scene without one still shows. A height of 0 gives an
// aspect of 1 instead of a division by zero.
void Renderer::renderScenes(const std::vector<const Scene*>& scenes, int width, int height) {
  float aspect = height > 0 ? float(width) / float(height) : 1.f;
  View view;
  if (Camera* cam = findCamera(scenes)) {
    view = viewOf(*cam, aspect);
  } else {
    view.eye = {0.f, 2.f, 10.f};
    view.view = glm::lookAt(view.eye, glm::vec3(0.f, 1.f, 0.f), glm::vec3(0, 1, 0));
    view.proj = glm::perspective(glm::radians(60.f), aspect, view.nearPlane, view.farPlane);
  }
  renderView(scenes, view, width, height);
}

void Renderer::renderView(const std::vector<const Scene*>& scenes, const View& view, int width, int height) {
  if (!ready_) return;
  GLint targetFbo = 0;
  // The caller's framebuffer may not be the window's, so it is remembered and bound again after
  // each step that draws elsewhere.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &targetFbo);

  int wantShadow = std::clamp(settings.shadowMapSize, 0, 4096);
  const bool low = quality == Quality::Low;
  // The map is specified again only when its size changes. A size of 0 turns shadows off but keeps
  // the old texture, ready for the same size to return.
  if (wantShadow > 0 && wantShadow != shadowSize_ && !low) {  // Low has no sun map
    if (!shadowTex_) {
      glGenTextures(1, &shadowTex_);
      glGenFramebuffers(1, &shadowFbo_);
    }
    shadowSize_ = wantShadow;
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    // 16 bits span the light's short depth range finely enough (the same shadows), at half the
    // memory of 24 (which a software rasteriser keeps in 32): 4.7 MB less at 1536 texels
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With comparison on, the texture returns the result of a depth test, not a depth, and linear
    // filtering blends neighbouring results into softer edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    GLenum none = GL_NONE;
    // The framebuffer has depth alone, so drawing and reading of colour are switched off.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(targetFbo));
  }
  variant_ = low ? 1 : 0;
  if (low) {
    // Low: the still parts' shadows, flattened again where they changed
    bakeStill(scenes);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(targetFbo));
  }
  bool shadows = !low && wantShadow > 0 && shadowSize_ > 0;
  glm::mat4 lightViewProj = shadows ? fitShadow(view) : glm::mat4(0.f);

  collect(scenes, view, lightViewProj);
  ordered_.clear();
  // The four lists share one buffer, each from its own base: with 10 shadow, 30 opaque and 5
  // see-through items the bases are 0, 10, 40 and 45.
  size_t shadowBase = ordered_.size();
  sortItems(shadow_, false);
  size_t opaqueBase = ordered_.size();
  sortItems(opaque_, false);
  size_t blendedBase = ordered_.size();
  sortItems(blended_, true);
  size_t planarBase = ordered_.size();
  sortItems(planar_, false);
  stats_.planarInstances = int(planar_.size());
  // Runs after the lists are complete and before this frame's instances are sent to GL.
  if (beforeDraw) beforeDraw();
  uploadInstances();
  render::profile::mark("collect");

  glEnable(GL_DEPTH_TEST);
  // glClear() obeys the depth mask, so it must be on before the shadow map and the target are
  // cleared.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);

  if (shadows) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glClear(GL_DEPTH_BUFFER_BIT);
    glUseProgram(shadowProg_);
    glUniformMatrix4fv(shu_.viewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
    // Back faces go into the map: lit surfaces then sit well in front of their own depth
    // and do not shadow themselves.
    glCullFace(GL_FRONT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.f, 2.f);
    drawItems(shadow_, Pass::Shadow, shadowBase);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glCullFace(GL_BACK);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(targetFbo));
    render::profile::mark("shadow");
  }

  glViewport(0, 0, width, height);
  glm::vec3 hor = toLinear(settings.skyHorizon);
  // The square root undoes toLinear(), so the clear colour is the horizon as authored and stray
  // pixels blend in with the sky.
  glm::vec3 horDisplay = glm::sqrt(hor);
  glClearColor(horDisplay.r, horDisplay.g, horDisplay.b, 1.f);
  glClearStencil(0);
  // (the colour too: a few pixels on triangle edges are left to neither the world nor the sky)
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | (low ? GL_STENCIL_BUFFER_BIT : 0));

  glm::mat4 viewProj = view.proj * view.view;
  glm::vec3 sun = glm::normalize(settings.sunDirection);
  glm::vec3 zen = toLinear(settings.skyZenith), ambS = toLinear(settings.ambientSky),
            ambG = toLinear(settings.ambientGround);
  // Raised before any scene draw: it tells useSceneProgram() that the uniforms each program holds
  // are out of date.
  ++frameCounter_;
  FrameUniforms& fu = frameUniforms_;
  fu.viewProj = viewProj;
  fu.lightViewProj = lightViewProj;
  fu.camPos = view.eye;
  fu.sun = sun;
  fu.sunColor = settings.sunColor;
  fu.zen = zen;
  fu.hor = hor;
  fu.ambS = ambS;
  fu.ambG = ambG;
  fu.fog = settings.fogDensity;
  float texelWorld = shadows ? (2.f / std::abs(lightViewProj[0][0])) / float(shadowSize_) : 0.f;
  fu.shadowTexel = {shadows ? 1.f / float(shadowSize_) : 0.f, texelWorld, shadows ? 1.f : 0.f};
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadows ? shadowTex_ : 0);
  render::profile::mark("clear");
  if (low) {
    // the ground marks itself in the stencil as it is drawn: the shadows go on it alone
    glEnable(GL_STENCIL_TEST);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glStencilFunc(GL_ALWAYS, 0, 0xff);
  }
  drawItems(opaque_, Pass::Main, opaqueBase);
  if (low) {
    // Needs the depth and the stencil marks that the opaque pass has just left, so it cannot come
    // earlier.
    drawGroundShadows(view, planarBase, viewFrustum_);
    glDisable(GL_STENCIL_TEST);
    render::profile::mark("ground shadows");
  }

  // sky behind everything drawn
  glDepthFunc(GL_LEQUAL);
  // Depth writes stay off through the sky and the see-through things: both are hidden by what is
  // in front of them but hide nothing themselves.
  glDepthMask(GL_FALSE);
  // (from the third frame on: the first frames are the start's, and are drawn as High draws them)
  const bool lowSky = low && frameCounter_ > 2 && bakeSky(sun, zen, hor, ambG);
  const auto& sk = lowSky ? skuLow_ : sku_;
  glUseProgram(lowSky ? skyLowProg_ : skyProg_);
  if (lowSky) {
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_CUBE_MAP, skyCube_);
    glActiveTexture(GL_TEXTURE0);
  }
  glm::mat4 invVP = glm::inverse(viewProj);
  glUniformMatrix4fv(sk.invViewProj, 1, GL_FALSE, glm::value_ptr(invVP));
  setSkyUniforms(sk, view.eye, sun, zen, hor, ambG);
  glBindVertexArray(skyVao_);
  // Three vertices with no vertex buffer set up in skyVao_, so the vertex shader has to make their
  // positions itself.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.drawCalls;
  ++stats_.sceneDrawCalls;
  glBindVertexArray(0);
  glDepthFunc(GL_LESS);
  render::profile::mark("sky");

  if (!blended_.empty()) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawItems(blended_, Pass::Main, blendedBase);
    glDisable(GL_BLEND);
    render::profile::mark("blended");
  }
  // Put back so that later clears and draws by others can write depth again.
  glDepthMask(GL_TRUE);
  glUseProgram(0);
}

}  // namespace cb
