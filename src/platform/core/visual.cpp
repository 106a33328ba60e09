/*
 * Picks one active camera across the engine's two scenes, and registers mesh renderer and camera
 * fields under string names.
 */
#include "platform/core/visual.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace cb {

// The greatest depth wins. The comparison is strict, so on equal depth the first one found stays,
// with scene() searched first. Null when no camera is active.
Camera* activeCamera(const Engine& engine) {
  Camera* best = nullptr;
  for (Scene* s : {engine.scene(), engine.keptScenePtr()}) {
    if (!s) continue;
    for (Camera* cam : s->all<Camera>())
      if (cam->activeAndEnabled() && (!best || cam->depth > best->depth)) best = cam;
  }
  return best;
}

void registerCoreTypes(Registry& reg) {
  reg.type<MeshRenderer>("MeshRenderer")
      .field("mesh", &MeshRenderer::mesh)
      .field("size", &MeshRenderer::size)
      .field("materials", &MeshRenderer::materials)
      .field("castShadow", &MeshRenderer::castShadow);
  reg.type<Camera>("Camera")
      .field("fov", &Camera::fov)
      .field("near", &Camera::nearPlane)
      .field("far", &Camera::farPlane)
      .field("depth", &Camera::depth);
}

}  // namespace cb
