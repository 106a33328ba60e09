/*
 * Picks the shown camera by scanning the current scene, then the kept one; equal depths keep the
 * first found.
 */
#include "platform/core/camera.h"

#include "platform/core/engine.h"

namespace cb {

Camera* activeCamera(const Engine& engine) {
  Camera* best = nullptr;
  for (Scene* s : {engine.scene(), engine.keptScenePtr()}) {
    if (!s) continue;
    for (Camera* cam : s->all<Camera>())
      if (cam->activeAndEnabled() && (!best || cam->depth > best->depth)) best = cam;
  }
  return best;
}

}  // namespace cb
