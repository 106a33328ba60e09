/*
 * Drives the on-foot walkers and two of the cameras from player input, and registers the fields of
 * all the movement types. The joystick walker sets its body's velocity in the physics step, while
 * the first-person walker and the swipe camera act each frame. The follow camera splits its work:
 * onFrame tracks the look-back key in isMovingBack, and onLateFrame places the camera using it.
 * The first-person walker and the swipe camera turn through turnRight, which holds the sign change
 * between player angles and world axes.
 */
#include "movement/movement.h"

#include "platform/anim/animator.h"
#include "platform/audio/sound.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"

namespace cb {

// Our world is right-handed: a positive turn about +Y goes to the left.
void turnRight(Entity& e, float degrees, bool worldAxis) {
  // Multiplying on the left turns about the world's vertical, on the right about the entity's own.
  // Either way 90 degrees takes an unrotated entity from facing -Z to facing +X.
  glm::quat q = glm::angleAxis(glm::radians(-degrees), kUp);
  if (worldAxis)
    e.setWorldRotation(q * e.worldRotation());
  else
    e.setLocalRotation(e.localRotation() * q);
}

// --- PlayerController

void PlayerController::onPhysicsStep() {
  // _joystick, _body and _animation are used unchecked, so all three must be set; only the step
  // sound is optional. The body's vertical speed is carried over, because writing zero there would
  // cancel falling on every step.
  float h = _joystick->horizontal();
  float v = _joystick->vertical();
  // Up on the stick walks along the world's forward, which is -Z in our axes.
  glm::vec3 vel(h * _moveSpeed, _body->velocity().y, -v * _moveSpeed);
  _body->setVelocity(vel);
  bool moving = h != 0.f || v != 0.f;
  // Skipped while the stick is centred, so the character keeps the last facing instead of being
  // aimed along a zero vector.
  if (moving) entity().lookAt(entity().worldPosition() + vel, kUp);
  _animation->setBool("isRunning", moving);
  if (auto* steps = entity().get<SoundSource>()) steps->setEnabled(moving);
}

// --- CharacterControl

Input* CharacterControl::input() const { return engine().service<Input>(); }

// Locks the cursor for mouse look, which onHidden undoes, and finds the two parts that onFrame
// uses. Either may be missing: without the camera child the pitch is not shown, and without the
// controller nothing walks.
void CharacterControl::onBegin() {
  if (Input* in = input()) in->lockCursor(true);
  charController = entity().get<CharacterController>();
  cam = entity().childByName("Camera");
}

void CharacterControl::onHidden() {
  if (Input* in = input()) in->lockCursor(false);
}

void CharacterControl::onFrame() {
  Input* in = input();
  if (!in) return;
  float dt = float(engine().time().deltaTime);
  float mouseX = in->axisRaw("Mouse X") * sensitivity * dt;
  float mouseY = in->axisRaw("Mouse Y") * sensitivity * dt;
  // An xRotation of 100 shows as 70, so the first 30 degrees of looking back up change nothing on
  // screen.
  xRotation -= mouseY;
  // Only the view is held at the limits; the running pitch is not, so looking far past one
  // has to be undone before the view comes back.
  if (cam) cam->setLocalEuler({-std::clamp(xRotation, -70.f, 70.f), 0.f, 0.f});
  // The whole body yaws while only the camera child pitches, so looking up or down does not tilt
  // the walking direction taken from the entity below.
  turnRight(entity(), mouseX, false);

  glm::vec3 move = entity().right() * in->axis("Horizontal") + entity().forward() * in->axis("Vertical");
  // Shortens diagonals only: axes of (1, 1) have length 1.41 and would walk faster than straight
  // ahead, while a half-pressed axis keeps its slower pace.
  if (glm::length(move) > 1.f) move = glm::normalize(move);
  float s = in->keyHeld("Left Shift") ? speed * 1.4f : speed;
  if (charController) charController->move(move * s, dt);
}

// --- CameraController

void CameraController::onFrame() {
  Input* in = engine().service<Input>();
  if (!in) return;
  // Exactly one finger turns the view; a second one stops the swipe from being read.
  if (in->touchCount() == 1) {
    const Touch& t = in->touches()[0];
    if (t.phase == TouchPhase::Began) touchStartPosition = glm::vec3(t.position, 0.f);
    if (t.phase == TouchPhase::Moved) {
      // Measured from the touch's start, not from the last frame. At 0.5 degrees per unit, moves
      // to 10 and then 20 units turn by 5 and then 10 degrees, 15 in all. The minus sign makes a
      // swipe to the right turn the entity left.
      touchDeltaX = t.position.x - touchStartPosition.x;
      turnRight(entity(), -(rotationSpeed * touchDeltaX), true);
    }
  }
  if (in->mouseHeld()) turnRight(entity(), -(in->axis("Mouse X") * rotationSpeed), true);
}

// --- CameraFollow

void CameraFollow::onFrame() {
  // The flag changes only on the press and release, and keeps its value in the frames between.
  Input* in = engine().service<Input>();
  if (!in) return;
  if (in->keyPressed(moveBackKey))
    isMovingBack = true;
  else if (in->keyReleased(moveBackKey))
    isMovingBack = false;
}

void CameraFollow::onLateFrame() {
  float dt = float(engine().time().deltaTime);
  // The target is used unchecked and must be set.
  glm::vec3 at = target->worldPosition();
  glm::vec3 fwd = target->forward();
  // With the defaults this is 10 m behind the target along its heading and 5 m above it.
  glm::vec3 desired = at + kUp * height - fwd * distance;
  if (isMovingBack) desired = glm::mix(desired, at - fwd * distance, std::min(rotateSpeed * dt, 1.f));
  // `velocity` is smoothDamp's running state and has to survive between frames; resetting it would
  // make the camera start from rest each time.
  entity().setWorldPosition(smoothDamp(entity().worldPosition(), desired, velocity, smoothSpeed, dt));
  entity().lookAt(at, kUp);
}

// Running state such as xRotation, velocity and isMovingBack is not registered, nor are the two
// pointers that CharacterControl finds for itself in onBegin.
void registerMovementTypes(Registry& reg) {
  reg.type<PlayerController>("PlayerController")
      .field("_body", &PlayerController::_body)
      .field("_joystick", &PlayerController::_joystick)
      .field("_animation", &PlayerController::_animation)
      .field("_moveSpeed", &PlayerController::_moveSpeed);
  reg.type<CharacterControl>("CharacterControl")
      .field("speed", &CharacterControl::speed)
      .field("sensitivity", &CharacterControl::sensitivity);
  reg.type<CameraController>("CameraController").field("rotationSpeed", &CameraController::rotationSpeed);
  reg.type<CameraFollow>("CameraFollow")
      .field("target", &CameraFollow::target)
      .field("distance", &CameraFollow::distance)
      .field("height", &CameraFollow::height)
      .field("smoothSpeed", &CameraFollow::smoothSpeed)
      .field("rotateSpeed", &CameraFollow::rotateSpeed)
      .field("moveBackKey", &CameraFollow::moveBackKey);
  reg.type<WalkCamera>("WalkCamera")
      .field("target", &WalkCamera::target)
      .field("distance", &WalkCamera::distance)
      .field("pitch", &WalkCamera::pitch)
      .field("maxPitch", &WalkCamera::maxPitch)
      .field("minDistance", &WalkCamera::minDistance)
      .field("headHeight", &WalkCamera::headHeight)
      .field("radius", &WalkCamera::radius)
      .field("layers", &WalkCamera::layers)
      .field("frame", &WalkCamera::frame)
      .field("frameWithin", &WalkCamera::frameWithin)
      .field("frameSpread", &WalkCamera::frameSpread);
  reg.type<CameraClearance>("CameraClearance")
      .field("pivot", &CameraClearance::pivot)
      .field("focus", &CameraClearance::focus)
      .field("radius", &CameraClearance::radius)
      .field("spread", &CameraClearance::spread)
      .field("layers", &CameraClearance::layers)
      .field("pullIn", &CameraClearance::pullIn)
      .field("easeOut", &CameraClearance::easeOut)
      .field("minShare", &CameraClearance::minShare)
      .field("floorDistance", &CameraClearance::floorDistance)
      .field("floorHeight", &CameraClearance::floorHeight)
      .field("maxElevation", &CameraClearance::maxElevation)
      .field("liftStep", &CameraClearance::liftStep);
}

}  // namespace cb
