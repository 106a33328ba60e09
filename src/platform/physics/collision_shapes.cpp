// Shape building: a collider's Bullet shape at its world scale, and a body's compound or capsule.
#include <functional>

#include "platform/core/camera.h"
#include "platform/core/mesh_renderer.h"
#include "platform/physics/world_internal.h"

namespace cb {

// Sizes arrive as full extents and Bullet wants half extents, so each branch halves them. The
// caller must apply *offset, which is identity except for "plane". A name matched by no branch
// becomes a box.
std::unique_ptr<btCollisionShape> PhysicsWorld::Impl::primitive(const std::string& mesh, glm::vec3 s,
                                                                btTransform* offset) {
  // Keeps a flat or zero-scaled axis from giving a shape without thickness.
  s = glm::max(s, glm::vec3(1e-3f));
  *offset = btTransform::getIdentity();
  if (mesh == "sphere") return std::make_unique<btSphereShape>(std::max({s.x, s.y, s.z}) * 0.5f);
  if (mesh == "cylinder") return std::make_unique<btCylinderShape>(bt(s * 0.5f));
  if (mesh == "wheel") return std::make_unique<btCylinderShapeX>(bt(s * 0.5f));
  if (mesh == "capsule") {
    float r = std::max(s.x, s.z) * 0.5f;
    // Bullet's capsule height runs between the cap centres: size (1, 3, 1) gives r = 0.5 and a
    // height of 2. Anything shorter than its two caps ends up as a sphere.
    return std::make_unique<btCapsuleShape>(r, std::max(0.f, s.y - 2 * r));
  }
  if (mesh == "cone") return std::make_unique<btConeShape>(std::max(s.x, s.z) * 0.5f, s.y);
  if (mesh == "plane") {
    // The slab is 0.1 thick and lowered by half of that, so its top face lies at the entity's own
    // height; s.y plays no part.
    offset->setOrigin(btVector3(0, -0.05f, 0));
    return std::make_unique<btBoxShape>(btVector3(s.x * 0.5f, 0.05f, s.z * 0.5f));
  }
  return std::make_unique<btBoxShape>(bt(s * 0.5f));
}

// Builds the collider's shape at the given world scale. The shape's own centre offset is
// folded into the object's transform by the caller (centerOffset).
void PhysicsWorld::Impl::buildShape(ColliderProxy& p, glm::vec3 scale, bool forBody) {
  Collider& c = *p.c;
  p.parts.clear();
  p.mesh.reset();
  p.shape.reset();
  float maxS = std::max({scale.x, scale.y, scale.z});
  const std::string& kind = c.shape;
  if (kind == "sphere") {
    p.shape = std::make_unique<btSphereShape>(std::max(1e-3f, c.radius * maxS));
  } else if (kind == "capsule") {
    float r = std::max(1e-3f, c.radius * std::max(scale.x, scale.z));
    p.shape = std::make_unique<btCapsuleShape>(r, std::max(0.f, c.height * scale.y - 2 * r));
  } else if (kind == "mesh" && !c.vertices.empty()) {
    // Bullet's BVH triangle mesh is for static geometry only, so a moving body gets the convex
    // hull and hollows are filled in.
    if (forBody) {
      auto hull = std::make_unique<btConvexHullShape>();
      for (auto& v : c.vertices) hull->addPoint(bt(v * scale), false);
      hull->recalcLocalAabb();
      p.shape = std::move(hull);
    } else {
      p.mesh = std::make_unique<btTriangleMesh>();
      // An incomplete last triple is dropped: 7 indices give two triangles.
      for (size_t i = 0; i + 2 < c.indices.size(); i += 3) {
        auto at = [&](int k) {
          int idx = c.indices[i + k];
          return idx >= 0 && size_t(idx) < c.vertices.size() ? c.vertices[idx] * scale : glm::vec3(0.f);
        };
        p.mesh->addTriangle(bt(at(0)), bt(at(1)), bt(at(2)));
      }
      if (p.mesh->getNumTriangles() == 0)
        p.shape = std::make_unique<btBoxShape>(btVector3(0.01f, 0.01f, 0.01f));
      else
        p.shape = std::make_unique<btBvhTriangleMeshShape>(p.mesh.get(), true);
    }
  } else if (kind == "mesh" || kind == "compound") {
    auto compound = std::make_unique<btCompoundShape>();
    // Position and rotation only, no scale: compound children take rigid transforms, so scale goes
    // into each part's size and distance instead. A child at local x = 1 under scale 2 lands at
    // rel x = 2.
    glm::mat4 inv = glm::inverse(glm::translate(glm::mat4(1.f), c.entity().worldPosition()) *
                                 glm::mat4_cast(c.entity().worldRotation()));
    auto addRenderer = [&](Entity& e) {
      auto* mr = e.get<MeshRenderer>();
      if (!mr) return;
      glm::mat4 w = e.worldMatrix();
      glm::vec3 s = lossyScale(w) * mr->size;
      btTransform off;
      auto part = primitive(mr->mesh, s, &off);
      glm::mat4 rel = inv * w;
      // The columns still carry scale, which quat_cast cannot take; dividing by their lengths
      // leaves pure rotation, and the floor avoids dividing by zero.
      glm::quat q = glm::normalize(
          glm::quat_cast(glm::mat3(glm::vec3(rel[0]) / std::max(1e-6f, glm::length(glm::vec3(rel[0]))),
                                   glm::vec3(rel[1]) / std::max(1e-6f, glm::length(glm::vec3(rel[1]))),
                                   glm::vec3(rel[2]) / std::max(1e-6f, glm::length(glm::vec3(rel[2]))))));
      btTransform t(bt(q), bt(glm::vec3(rel[3])));
      compound->addChildShape(t * off, part.get());
      // The compound holds raw pointers, so p.parts owns the pieces.
      p.parts.push_back(std::move(part));
    };
    std::function<void(Entity&)> walk = [&](Entity& e) {
      if (!e.activeInHierarchy()) return;
      addRenderer(e);
      if (kind == "compound")
        for (auto* ch : e.children()) walk(*ch);
    };
    walk(c.entity());
    if (p.parts.empty()) {
      auto part = std::make_unique<btBoxShape>(bt(glm::max(c.size * scale * 0.5f, glm::vec3(1e-3f))));
      compound->addChildShape(btTransform::getIdentity(), part.get());
      p.parts.push_back(std::move(part));
    }
    p.shape = std::move(compound);
  } else {
    p.shape = std::make_unique<btBoxShape>(bt(glm::max(c.size * scale * 0.5f, glm::vec3(1e-3f))));
  }
  // Callers compare these two to decide whether the shape can be reused.
  p.builtScale = scale;
  p.builtForBody = forBody;
}

void PhysicsWorld::Impl::rebuildShape(BodyProxy& b) {
  b.shapeDirty = false;
  if (b.cc) {
    glm::vec3 s = lossyScale(b.e->worldMatrix());
    float r = std::max(0.01f, b.cc->radius * std::max(s.x, s.z));
    float h = std::max(0.f, b.cc->height * s.y - 2 * r);
    b.capsule = std::make_unique<btCapsuleShape>(r, h);
    b.ccRadius = b.cc->radius;
    b.ccHeight = b.cc->height;
    return;
  }
  b.children.clear();
  // Relies on the mode and owner set by syncCollider, which is why sync() handles colliders before
  // bodies.
  for (auto& cp : colliders)
    if (cp->mode == ColliderProxy::InBody && cp->owner == &b) b.children.push_back(cp.get());
  auto compound = std::make_unique<btCompoundShape>();
  b.childVersions.clear();
  for (auto* cp : b.children) {
    glm::vec3 scale = lossyScale(cp->c->entity().worldMatrix());
    if (!cp->shape || !cp->builtForBody || !nearlyEqual(scale, cp->builtScale)) buildShape(*cp, scale, true);
    compound->addChildShape(childPose(b, *cp), cp->shape.get());
    // children, childVersions and the compound's child shapes share one index, which syncBody uses
    // to move a single child.
    b.childVersions.push_back(cp->c->entity().transformVersion());
  }
  b.compound = std::move(compound);
  b.builtCom = b.com();
}

}  // namespace cb
