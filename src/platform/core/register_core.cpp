/*
 * Registers the mesh renderer and camera types, tying each content field name to the member it
 * fills; the camera's "near" and "far" go to nearPlane and farPlane.
 */
#include "platform/core/register_core.h"

#include "platform/core/camera.h"
#include "platform/core/mesh_renderer.h"
#include "platform/core/registry.h"

namespace cb {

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
