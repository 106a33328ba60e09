#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <epoxy/gl.h>
#include <nlohmann/json.hpp>

#include "platform/core/camera.h"
#include "platform/core/math.h"
#include "platform/core/mesh_renderer.h"
#include "platform/render/figure.h"
#include "platform/render/meshes.h"

namespace cb {

class Scene;
class Camera;

// Light, sky and fog of the world. A scene may set these from its content ("render" settings).
struct RenderSettings {
  glm::vec3 sunDirection = glm::normalize(glm::vec3(-0.45f, 0.75f, 0.35f));  // towards the sun
  glm::vec3 sunColor{1.45f, 1.34f, 1.15f};
  glm::vec3 skyZenith{0.22f, 0.46f, 0.85f};
  glm::vec3 skyHorizon{0.70f, 0.82f, 0.95f};
  glm::vec3 ambientSky{0.55f, 0.62f, 0.74f};
  glm::vec3 ambientGround{0.40f, 0.36f, 0.30f};
  float fogDensity = 0.005f;    // per metre (exponential squared); things past ~2.1/density are not drawn
  float shadowDistance = 45.f;  // metres of view covered by the sun's shadow
  int shadowMapSize = 1536;
  float casterHeight = 40.f;  // metres: the tallest things that should cast into the view
  bool clouds = true;
};

// Reads a scene's "render" settings over `out` (keys as the fields above: "sunDirection",
// "sunColor", "skyZenith", "skyHorizon", "ambientSky", "ambientGround" as arrays of 3 numbers;
// "fogDensity", "shadowDistance", "casterHeight" numbers; "shadowMapSize" an integer (0 = no
// shadows); "clouds" true or false). Unknown keys and values of the wrong kind are reported in
// `problems` (one line each) and leave the field as it was.
void applyRenderSettings(const nlohmann::json& j, RenderSettings& out, std::vector<std::string>& problems);

// How the world is lit. High: the sun's shadow map drawn every frame, lighting per pixel.
// Low: the sun's shadows of what does not move are flattened onto the ground once (when a
// scene's still parts change) and laid over it each frame; moving things are lit as they go
// and lay a flattened shadow under them; a face's light is worked out at its corners and the
// sky baked into a cube map. The same city, a fraction of the work per pixel (software
// rasterisers, small phones).
enum class Quality { Low, High };
const char* qualityName(Quality q);

struct RenderStats {
  int drawCalls = 0;       // all draw calls of the last frame (scene, shadows, sky, interface)
  int sceneDrawCalls = 0;  // of which the 3D passes
  int shadowDrawCalls = 0;
  int uiDrawCalls = 0;
  int instances = 0;  // mesh parts drawn in the main pass
  int shadowInstances = 0;
  int figures = 0;
  int planarInstances = 0;  // Low: moving parts casting a flattened shadow
};

// Low's still light: the sun's shadows of the parts that never move, flattened onto the ground
// once (when those parts change) into one mesh; what it cost.
struct StillShadowInfo {
  int casters = 0, triangles = 0, cells = 0;
  size_t bytes = 0;
  double milliseconds = 0;  // the last bake
  int bakes = 0;
};

// A view of the world: from a Camera component, or given directly (tools, tests).
struct View {
  glm::mat4 view{1.f};
  glm::mat4 proj{1.f};
  glm::vec3 eye{0.f};
  float nearPlane = 0.1f, farPlane = 600.f, fov = 60.f;
};

// Draws scenes of MeshRenderers and character figures: a sun with one shadow cascade fitted
// to the view, hemisphere ambient, fog and a sky. Parts are batched by mesh and material and
// drawn instanced, so a city of thousands of parts costs a few dozen draw calls.
class Renderer {
 public:
  // Called once a frame before the view's first draw, once the frame's scene work is done
  // (the window shows the last frame there when it pipelines: see Window).
  std::function<void()> beforeDraw;
  // A software rasteriser starts on what it has been handed at a flush: at a pattern's end, when
  // the batch handed over last is drawn, the draws since are flushed, so its threads shade them
  // while this thread sends the rest. One batch out at a time: each is a scene of the driver's
  // own, in memory until it is drawn (a flush at every pattern's end cost more than it gained).
  bool flushWhenIdle = false;
  using FigureSource = std::function<void(const Scene&, std::vector<render::FigureInstance>&)>;

  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Needs a current GL 3.3 context. False with a message when shaders do not build.
  bool init(std::string* error);

  RenderSettings settings;
  // Low or High; may change between frames (Low bakes its still shadows at its first frame).
  Quality quality = Quality::High;
  const StillShadowInfo& stillShadows() const { return still_; }
  // Where figures come from: called once per drawn scene per frame.
  void setFigureSource(FigureSource f) { figureSource_ = std::move(f); }
  // Figures drawn in addition to the scenes' own (tools, tests).
  std::vector<render::FigureInstance> extraFigures;

  // The enabled camera of highest depth among the scenes (nullptr when none).
  static Camera* findCamera(const std::vector<const Scene*>& scenes);
  static View viewOf(const Camera& cam, float aspect);

  // Renders the scenes into the bound framebuffer (`width` x `height` pixels).
  void renderScenes(const std::vector<const Scene*>& scenes, int width, int height);
  void renderView(const std::vector<const Scene*>& scenes, const View& view, int width, int height);

  void beginFrameStats() { stats_ = {}; }
  RenderStats& stats() { return stats_; }
  const RenderStats& stats() const { return stats_; }

 private:
  GLsync handedOver_ = nullptr;  // the last batch flushWhenIdle handed over
  void handOver();
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    render::MeshData data;
  };
  struct Instance {
    glm::mat4 model;
    glm::vec4 color;
    glm::vec4 dims;  // xyz: metres per mesh unit; w: per-object random seed
    glm::vec4 norm;  // xyz: mesh units -> normalised -0.5..0.5 object coordinates
  };
  struct Item {
    const GpuMesh* mesh;
    int part;
    const Material* material;
    uint32_t instance;
    float distance;
    int pattern;  // shader variant of the material's texture  // from the eye: batches draw front to back so
                  // hidden pixels skip shading
    bool ground = false;  // Low: the ground, which shadows are laid on
  };
  enum class Pass { Shadow, Main, Flat };  // Flat: whole meshes with a program bound by the caller

  GpuMesh* meshFor(const std::string& name, const glm::vec3& size, int lod = 0);
  GpuMesh* upload(render::MeshData data, const std::string& key);
  const Material* resolveMaterial(const MeshRenderer& mr, const std::string& mesh, int slot);
  int patternId(const std::string& name);
  void collect(const std::vector<const Scene*>& scenes, const View& view, const glm::mat4& lightViewProj);
  void addInstance(const GpuMesh* mesh, const Material* mat, const Instance& inst, bool castShadow,
                   float radius, float distance, const std::vector<glm::vec4>& frustum,
                   const std::vector<glm::vec4>& lightFrustum, const std::vector<const Material*>* perPart,
                   bool ground = false);
  void sortItems(std::vector<Item>& items, bool blended);
  void uploadInstances();
  void drawItems(std::vector<Item>& items, Pass pass, size_t firstInstance, GLuint fromVbo = 0);
  // Low: the parts that never move, and their shadows on the ground.
  const Entity* moverRoot(const Entity& e) const;  // the topmost thing that moves it, or nullptr
  void bakeStill(const std::vector<const Scene*>& scenes);
  float sunShare(const glm::vec3& p) const;  // 0 where a still part stands between p and the sun
  void drawGroundShadows(const View& view, size_t firstInstance, const std::vector<glm::vec4>& frustum);
  glm::mat4 fitShadow(const View& view);

  // One world program per material pattern: software rasterisers run every branch of a
  // shader, so each pattern gets a shader of its own.
  static constexpr int kPatterns = 18;
  static constexpr int kVariants = 2;  // High, Low
  struct SceneProgram {
    GLuint prog = 0;      // built when the pattern is first drawn
    bool failed = false;  // did not build: not tried again
    uint64_t frame = 0;   // the frame whose shared uniforms it holds
    GLint viewProj, lightViewProj, camPos, sunDir, sunColor, skyZen, skyHor, ambSky, ambGround, fog;
    GLint shadowMap, shadowTexel, color, color2, tiling, emissive;
  };
  struct FrameUniforms {
    glm::mat4 viewProj{1.f}, lightViewProj{0.f};
    glm::vec3 camPos{0.f}, sun{0.f}, sunColor{0.f}, zen{0.f}, hor{0.f}, ambS{0.f}, ambG{0.f},
        shadowTexel{0.f};
    float fog = 0;
  };
  SceneProgram* sceneProgram(int pattern);
  bool buildSceneProgram(int variant, int pattern, std::string* error);
  void useSceneProgram(SceneProgram& p);

  bool ready_ = false;
  SceneProgram scenePrograms_[kVariants][kPatterns];
  int variant_ = 0;  // of the frame being drawn
  FrameUniforms frameUniforms_;
  uint64_t frameCounter_ = 0;
  GLuint shadowProg_ = 0, skyProg_ = 0, skyLowProg_ = 0;
  GLuint skyCube_ = 0;
  bool skyCubeFailed_ = false;
  glm::vec3 skyKey_[6] = {};
  bool bakeSky(const glm::vec3& sun, const glm::vec3& zen, const glm::vec3& hor, const glm::vec3& ambG);
  // Low: the still parts' shadows flattened onto the ground (one mesh in cells of the city),
  // the still parts as boxes (what shades a moving thing), and the flattened moving things
  GLuint planarProg_ = 0, stillProg_ = 0, stillVao_ = 0, stillVbo_ = 0;
  bool lowFailed_ = false;
  struct ShadowCell {
    glm::vec3 center;
    float radius;
    GLint first;
    GLsizei count;
  };
  struct StillBox {
    glm::mat4 toLocal;  // into the part's own box, half extents `half`
    glm::vec3 half;
    glm::vec2 xz;
    float reach;  // how far across the ground its shadow can fall
  };
  std::vector<ShadowCell> stillCells_;
  std::vector<StillBox> stillBoxes_;
  uint64_t stillSignature_ = 0, stillFrame_ = 0;
  StillShadowInfo still_;
  std::unordered_map<const Entity*, float> sunShares_;  // this frame's, by moving thing
  struct {
    GLint viewProj, sunDir, shade, camPos, fog, reach;
  } plu_{}, stu_{};
  std::vector<Item> planar_;
  std::vector<glm::vec4> viewFrustum_;
  std::vector<const Entity*> planarRoots_;
  std::unordered_map<const Entity*, float> moverGround_;
  GLuint shadowFbo_ = 0, shadowTex_ = 0;
  int shadowSize_ = 0;
  GLuint instanceVbos_[2] = {}, skyVao_ = 0;
  size_t vboCapacity_[2] = {};
  int vboIndex_ = 0;
  std::map<std::string, std::unique_ptr<GpuMesh>> meshes_;
  GpuMesh* figureMeshes_[5][render::kLods] = {};  // by FigureMesh and level of detail
  glm::vec3 eye_{0.f};
  std::unordered_map<std::string, int> patterns_;
  std::unordered_map<std::string, bool> warned_;
  Material defaultMaterial_, rimMaterial_, figureMaterial_;
  FigureSource figureSource_;
  RenderStats stats_;

  // per frame
  std::vector<Instance> instances_;
  std::vector<Instance> ordered_;  // instances in draw order, uploaded once a frame
  std::vector<Item> opaque_, blended_, shadow_;
  std::vector<render::FigureInstance> figures_;
  std::vector<render::FigurePart> figureParts_;
  std::vector<const Material*> partMaterials_;

  // uniform locations
  struct {
    GLint viewProj;
  } shu_{};
  struct SkyUniforms {
    GLint invViewProj, camPos, sunDir, sunColor, skyZen, skyHor, ambGround, clouds;
  } sku_{}, skuLow_{};
  static SkyUniforms skyUniforms(GLuint program);
  void setSkyUniforms(const SkyUniforms& u, const glm::vec3& eye, const glm::vec3& sun, const glm::vec3& zen,
                      const glm::vec3& hor, const glm::vec3& ambG);
};

}  // namespace cb
