#pragma once
#include <vector>

#include "platform/anim/pose.h"
#include "platform/core/math.h"

namespace cb::render {

// How a character figure looks: colours and size. Height is the figure's full standing height.
struct FigureLook {
  glm::vec4 skin{0.87f, 0.67f, 0.52f, 1.f};
  glm::vec4 hair{0.20f, 0.13f, 0.08f, 1.f};
  glm::vec4 shirt{0.25f, 0.45f, 0.75f, 1.f};
  glm::vec4 trousers{0.18f, 0.20f, 0.28f, 1.f};
  glm::vec4 shoes{0.10f, 0.09f, 0.08f, 1.f};
  float height = 1.75f;
  bool longHair = false;  // a ponytail; with `skirt`, reads as the female figures of the crowd
  bool skirt = false;
};

// One figure to draw: its root (at the feet, facing local -Z) in world space, and its pose.
struct FigureInstance {
  glm::mat4 root{1.f};
  Pose pose;
  FigureLook look;
};

enum class FigureMesh { Limb, Torso, Sphere, Box, Cone };

struct FigurePart {
  FigureMesh mesh;
  glm::mat4 model;
  glm::vec4 color;
  bool detail = false;  // small face parts, left out at a distance
  bool small = false;   // hands and the like: coarse meshes do
};

// The figure's body parts as posed meshes (pelvis, torso, neck, head and hair, arms with
// elbows and hands, legs with knees and shoes). Appends to `out`.
void buildFigure(const FigureInstance& f, std::vector<FigurePart>& out);

}  // namespace cb::render
