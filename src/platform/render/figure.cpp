/*
 * Turns a pose and a look into a flat list of coloured meshes with their matrices. The body is a
 * tree of joint frames: the root carries the pelvis, the pelvis carries the legs and the chest,
 * and the chest carries the neck, head and arms. A child frame is its parent's frame times an
 * offset and usually a rotation, so bending one joint moves what hangs from it. A mesh's own
 * stretching goes in a separate shape matrix and never reaches the next joint.
 */
#include "platform/render/figure.h"

namespace cb::render {

namespace {

// Proportions of the nominal figure; the whole figure is scaled to its look's height.
constexpr float kNominalHeight = 1.78f;
constexpr float kThigh = 0.48f, kShin = 0.45f, kFoot = 0.07f;
constexpr float kTorso = 0.46f, kNeck = 0.05f, kHead = 0.23f;
constexpr float kUpperArm = 0.29f, kForearm = 0.26f;

// A positive angle swings a limb hanging along -Y towards -Z, the figure's front. Parts that stand
// up along +Y need a negative angle to tip forwards.
glm::mat4 rotX(float deg) { return glm::rotate(glm::mat4(1.f), glm::radians(deg), glm::vec3(1, 0, 0)); }
glm::mat4 rotZ(float deg) { return glm::rotate(glm::mat4(1.f), glm::radians(deg), glm::vec3(0, 0, 1)); }
glm::mat4 move(float x, float y, float z) { return glm::translate(glm::mat4(1.f), glm::vec3(x, y, z)); }
glm::mat4 scale(float x, float y, float z) { return glm::scale(glm::mat4(1.f), glm::vec3(x, y, z)); }

}  // namespace

void buildFigure(const FigureInstance& f, std::vector<FigurePart>& out) {
  const Pose& p = f.pose;
  const FigureLook& look = f.look;
  float s = look.height / kNominalHeight;
  // The scale sits to the right of the root, so the figure grows about its feet and the offsets
  // below can stay in nominal metres. A height of 1.75 gives 1.75 / 1.78, about 0.983.
  glm::mat4 root = f.root * scale(s, s, s);
  auto part = [&](FigureMesh m, const glm::mat4& frame, const glm::mat4& shape, const glm::vec4& c,
                  bool detail = false, bool small = false) {
    out.push_back({m, frame * shape, c, detail, small});
  };

  glm::mat4 pelvis = root * move(0, p.pelvisHeight, 0);
  part(FigureMesh::Torso, pelvis, move(0, 0.03f, 0) * scale(0.33f, 0.22f, 0.21f),
       look.skirt ? look.shirt : look.trousers);
  if (look.skirt)  // a short flared skirt over the hips
    part(FigureMesh::Cone, pelvis, move(0, -0.12f, 0) * scale(0.44f, 0.34f, 0.36f), look.trousers);

  // legs hang from the hip joints
  for (int side = -1; side <= 1; side += 2) {
    bool left = side < 0;
    float hip = left ? p.hipL : p.hipR, knee = left ? p.kneeL : p.kneeR;
    glm::mat4 thigh = pelvis * move(side * 0.095f, -0.02f, 0) * rotX(hip);
    part(FigureMesh::Limb, thigh, scale(0.15f, kThigh, 0.15f), look.skirt ? look.skin : look.trousers);
    // The knee bends one way only: 30 turns the shin 30 degrees backwards, and a negative value is
    // held at straight.
    glm::mat4 shin = thigh * move(0, -kThigh, 0) * rotX(-std::max(0.f, knee));
    part(FigureMesh::Limb, shin, scale(0.115f, kShin, 0.115f), look.skirt ? look.skin : look.trousers);
    // The box is centred on its origin, hence the half foot height; 0.01 tucks it into the shin
    // and -0.04 pushes the toes forward.
    glm::mat4 foot = shin * move(0, -kShin - kFoot * 0.5f + 0.01f, -0.04f);
    part(FigureMesh::Box, foot, scale(0.11f, kFoot, 0.25f), look.shoes);
  }

  // the upper body leans from the waist
  glm::mat4 chest = pelvis * move(0, 0.1f, 0) * rotX(-p.spine);
  part(FigureMesh::Torso, chest, move(0, kTorso * 0.5f, 0) * scale(0.37f, kTorso + 0.04f, 0.22f), look.shirt);
  glm::mat4 neck = chest * move(0, kTorso, 0);
  // A limb hangs down from its origin, so the neck starts 0.08 above its joint and reaches 0.03
  // into the chest, leaving no gap.
  part(FigureMesh::Limb, neck, move(0, kNeck + 0.03f, 0) * scale(0.1f, kNeck + 0.06f, 0.1f), look.skin, false,
       true);
  glm::mat4 head = neck * move(0, kNeck, 0) * rotX(-p.head);
  part(FigureMesh::Sphere, head, move(0, kHead * 0.5f, 0) * scale(0.2f, kHead, 0.22f), look.skin);
  // hair: a cap over the crown and back of the head
  part(FigureMesh::Sphere, head, move(0, kHead * 0.6f, 0.015f) * scale(0.215f, 0.17f, 0.225f), look.hair);
  if (look.longHair)
    part(FigureMesh::Limb, head, move(0, kHead * 0.62f, 0.085f) * rotX(-12.f) * scale(0.1f, 0.26f, 0.07f),
         look.hair);
  // eyes and nose give the face a direction
  glm::vec4 eye{0.08f, 0.07f, 0.07f, 1.f};
  part(FigureMesh::Sphere, head, move(-0.045f, kHead * 0.52f, -0.1f) * scale(0.03f, 0.035f, 0.02f), eye,
       true);
  part(FigureMesh::Sphere, head, move(0.045f, kHead * 0.52f, -0.1f) * scale(0.03f, 0.035f, 0.02f), eye, true);
  part(FigureMesh::Sphere, head, move(0, kHead * 0.4f, -0.108f) * scale(0.035f, 0.05f, 0.035f), look.skin,
       true);

  for (int side = -1; side <= 1; side += 2) {
    bool left = side < 0;
    float swing = left ? p.shoulderL : p.shoulderR;
    float spread = left ? p.armSpreadL : p.armSpreadR;
    float elbow = left ? p.elbowL : p.elbowR;
    // The swing applies first and the spread then tilts the swung arm about the chest's Z axis.
    // Multiplying by the side makes a positive spread point outwards on both arms.
    glm::mat4 upper = chest * move(side * 0.2f, kTorso - 0.06f, 0) * rotZ(side * spread) * rotX(swing);
    part(FigureMesh::Limb, upper, scale(0.105f, kUpperArm, 0.105f), look.shirt);
    // The elbow folds forwards, so its sign is the opposite of the knee's.
    glm::mat4 fore = upper * move(0, -kUpperArm, 0) * rotX(std::max(0.f, elbow));
    part(FigureMesh::Limb, fore, scale(0.085f, kForearm, 0.085f), look.skin);
    part(FigureMesh::Sphere, fore, move(0, -kForearm - 0.035f, 0) * scale(0.08f, 0.1f, 0.06f), look.skin,
         false, true);
  }
}

}  // namespace cb::render
