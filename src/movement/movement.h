#pragma once
// Moving about on foot and looking around: the joystick walker (the driver in level 1), a
// first-person walker, a swipe-to-turn camera and the follow camera behind the bus.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace cb {

class Animator;
class CharacterController;
class Input;
class Joystick;
class Registry;
class RigidBody;

// PlayerController, CharacterControl, CameraController and CameraFollow.
void registerMovementTypes(Registry& reg);

// Angles here are as a player sees them: a positive turn is to the right (clockwise seen from
// above), a positive pitch looks down. These turn an entity that way in our axes.
void turnRight(Entity& e, float degrees, bool worldAxis);

// Walks a character with the on-screen joystick along the world's x and z axes.
class PlayerController : public Component {
 public:
  Ref<RigidBody> _body;
  Ref<Joystick> _joystick;
  Ref<Animator> _animation;
  float _moveSpeed = 3.f;

  void onPhysicsStep() override;
};

// First person: mouse look, and the movement axes walk the character controller.
class CharacterControl : public Component {
 public:
  float speed = 6.f;
  float sensitivity = 100.f;
  float xRotation = 0.f;  // accumulated pitch (looking down positive), not clamped
  Entity* cam = nullptr;  // the child "Camera"
  CharacterController* charController = nullptr;

  void onBegin() override;
  void onFrame() override;
  void onHidden() override;

 private:
  Input* input() const;
};

// Turns its entity about the vertical by swiping (each frame of a move turns by the whole
// distance from where the touch began) or by dragging with the mouse button held.
class CameraController : public Component {
 public:
  float rotationSpeed = 0.5f;
  glm::vec3 touchStartPosition{0.f};
  float touchDeltaX = 0.f;

  void onFrame() override;
};

// Trails its target from behind and above; a held key swings it down to look back level.
class CameraFollow : public Component {
 public:
  Ref<Entity> target;
  float distance = 10.f;
  float height = 5.f;
  float smoothSpeed = 0.5f;
  float rotateSpeed = 5.f;
  std::string moveBackKey = "Left Shift";
  glm::vec3 velocity{0.f};
  bool isMovingBack = false;

  void onFrame() override;
  void onLateFrame() override;
};

// The walk-in's camera: it looks along the world's forward (-Z) all the walk, the way up on the
// stick walks, so up on the stick is always up the screen; it follows the walker from behind
// and above, and where a wall or a roof would come between them it climbs towards overhead
// (at once) rather than closing in, and settles back (gently) once the way is clear.
class WalkCamera : public Component {
 public:
  Ref<Entity> target;
  float distance = 9.f;     // from the walker's head
  float pitch = 40.f;       // degrees down, with the way clear
  float maxPitch = 82.f;    // the steepest it climbs to
  float minDistance = 3.f;  // never closer, even overhead
  float headHeight = 1.6f;
  float radius = 0.4f;
  float settle = 1.5f;          // 1/s
  std::vector<int> layers{11};  // what may not stand between them
  Ref<Entity> frame;            // optional: where he is going, kept in the picture with him
  float frameWithin = 40.f;     // metres: nearer than this, both are framed
  float frameSpread = 0.6f;     // metres further back per metre between them

  void onBegin() override;
  void onLateFrame() override;
  float shownPitch() const { return pitch_; }

 private:
  float clearPitch(const glm::vec3& look, const glm::vec3& head, const glm::vec3* goal, float& dist) const;
  uint32_t mask_ = 0;
  float pitch_ = 40.f, dist_ = 9.f;
};

// Keeps a camera riding on the bus clear of the scenery: spheres swept from a point over the
// bus (`pivot`, in the bus's frame) out to the camera's place. Where a wall, a roof, a tree or a
// pillar stands in the way the camera first rises on its boom (so it still looks over the bus
// at the road ahead), and comes in only as far as its floor (`floorDistance` from the pivot):
// quickly away from its authored place, slowly back. It looks at `focus` meanwhile. Only the
// view moves.
class CameraClearance : public Component {
 public:
  glm::vec3 pivot{0.f, 3.5f, 0.f};
  glm::vec3 focus{0.f, 1.6f, -8.f};
  float radius = 0.6f;
  float spread = 0.f;           // two more sweeps this far either side at the camera's end: the view's width
  std::vector<int> layers{11};  // what the camera keeps out of
  float pullIn = 18.f;          // 1/s
  float easeOut = 2.5f;         // 1/s
  float minShare = 0.08f;       // never closer to the pivot than this share of the way
  float floorDistance = 0.f;    // nor than this many metres from it
  float floorHeight = -1e9f;    // and never lower than this (in the bus's frame)
  float maxElevation = 75.f;    // degrees: the steepest the boom rises to
  float liftStep = 12.f;        // degrees between the rises tried

  void onBegin() override;
  void onLateFrame() override;
  float share() const { return share_; }  // 1: at its authored length
  float lift() const { return lift_; }    // degrees risen above its authored slope
  float floorShare() const;

 private:
  glm::vec3 boom(float share, float lift) const;
  glm::vec3 home_{0.f};
  glm::quat homeRot_{1.f, 0.f, 0.f, 0.f};
  float share_ = 1.f, lift_ = 0.f;
  uint32_t mask_ = 0;
};

}  // namespace cb
