#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace cb::render {

struct MeshVertex {
  glm::vec3 pos;
  glm::vec3 normal;
  glm::vec2 uv;
};

// A range of indices drawn with one material slot of the MeshRenderer.
struct SubMesh {
  uint32_t first = 0;
  uint32_t count = 0;
  int slot = 0;
};

// Geometry of one primitive. Most primitives are built once at unit size and scaled by the
// instance matrix; those whose shape changes with proportions (capsule) are built per size.
struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<SubMesh> parts;
  bool unit = true;     // true: vertices span the unit primitive, size goes in the matrix
  glm::vec3 size{1.f};  // the size it was built for (non-unit meshes)
  float radius = 0.5f;  // bounding sphere radius of the unit/baked geometry
};

// Material slots by primitive:
//   box:      0 sides, 1 top and bottom (falls back to 0)
//   cylinder: 0 side, 1 caps;  cone: 0 side, 1 base;  wheel: 0 tyre, 1 rim and hub
//   plane, sphere, capsule: 0
bool isPrimitive(const std::string& name);
bool primitiveIsUnit(const std::string& name);
// lod 0 is the full mesh; 1 and 2 coarser ones for things small on screen (kLods levels).
inline constexpr int kLods = 3;
MeshData buildPrimitive(const std::string& name, const glm::vec3& size, int lod = 0);
bool primitiveHasLod(const std::string& name);

// Parts of the character figure (unit, hanging from the origin along -Y).
MeshData buildLimb(int lod = 0);      // capsule-like, from y = 0 down to y = -1, radius 0.5
MeshData buildRoundBox(int lod = 0);  // a box with bevelled edges, spanning -0.5..0.5

}  // namespace cb::render
