#pragma once
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace cb {

// A surface look: a colour and an optional small procedural texture, drawn by the renderer.
// Materials are content (named in the scene file) and owned by the content that defines them.
struct Material {
  std::string name;
  glm::vec4 color{1.f};
  std::string texture;  // "" or a procedural pattern name, e.g. "livery", "windows", "road", "facade"
  glm::vec4 color2{0.f, 0.f, 0.f, 1.f};  // the pattern's second colour
  float emissive = 0.f;                  // 0..1: glows regardless of light (lamps, signals, screens)
  float tiling = 1.f;  // scales the pattern's natural size (see src/platform/render/README.md)
};

// Draws a primitive mesh with materials. `size` is the primitive's extent before the entity's scale.
class MeshRenderer : public Component {
 public:
  std::string mesh = "box";  // box, cylinder, sphere, capsule, plane, cone, wheel
  glm::vec3 size{1.f};
  std::vector<Material*> materials;  // slot 0 is the main one; some meshes use more
  bool castShadow = true;
  Material* material() const { return materials.empty() ? nullptr : materials[0]; }
  void setMaterial(Material* m) {
    if (materials.empty())
      materials.push_back(m);
    else
      materials[0] = m;
  }
};

}  // namespace cb
