/*
 * Turns finger and controller movement into a DriveInput for the bus. Pointer events change the
 * steering wheel's angle while a finger drags it; with no finger on it, the wheel's own onFrame
 * follows the pad stick or brings the angle back to zero. The canvas then reads that angle, the
 * tilt sensor or the two buttons, depending on the current mode, adds the pedals and hands the
 * result to VehicleControls as the touch source.
 */
#include "platform/vehicle/touch_controls.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/vehicle/bus_vehicle.h"

namespace cb {

namespace {
// Degrees, clockwise on screen (window y runs down).
float angleAround(const UiPointer& p) {
  glm::vec2 d = p.position - p.rect.center();
  return glm::degrees(std::atan2(d.y, d.x));
}
// Too near the centre the angle jumps about; such movement does not turn the wheel.
bool nearCentre(const UiPointer& p) {
  // A tenth of the radius: on a wheel 300 pixels across, anything within 15 pixels of the centre.
  return glm::length(p.position - p.rect.center()) < 0.1f * std::min(p.rect.w, p.rect.h) * 0.5f;
}
}  // namespace

void SteeringWheel::pointerDown(const UiPointer& p) {
  dragging_ = true;
  // A press on the centre stores no usable angle; the first move outside it then only sets the
  // starting angle, so the wheel does not jump.
  haveAngle_ = !nearCentre(p);
  lastPointerAngle_ = angleAround(p);
}

void SteeringWheel::pointerMove(const UiPointer& p) {
  if (!dragging_ || nearCentre(p)) return;
  float a = angleAround(p);
  if (!haveAngle_) {
    haveAngle_ = true;
    lastPointerAngle_ = a;
    return;
  }
  // The shorter way round: from 170 to -170 degrees the plain difference is -340, which becomes
  // +20.
  float d = std::remainder(a - lastPointerAngle_, 360.f);
  lastPointerAngle_ = a;
  // The pointer's angle is kept even when the wheel is at its stop, so dragging back turns it at
  // once, with no overshoot to undo first.
  angle = glm::clamp(angle + d, -maxAngle, maxAngle);
}

void SteeringWheel::pointerUp(const UiPointer&) { dragging_ = false; }
void SteeringWheel::pointerCancel() { dragging_ = false; }

void SteeringWheel::onFrame() {
  // With no finger on it, the wheel follows a game controller's stick, so the player sees it.
  float pad = 0.f;
  // A finger takes precedence: while dragging, the stick is not read and the spring below does not
  // run.
  if (auto* in = engine().service<Input>(); in && !dragging_) pad = in->padStick("lx");
  if (pad != 0.f) {
    angle = pad * maxAngle;
  } else if (!dragging_ && angle != 0.f) {
    // the steering assist brings the wheel back quicker
    auto* vc = engine().service<VehicleControls>();
    float speed = vc && vc->assists().steerAssist ? returnSpeed * 2.f : returnSpeed;
    // Unscaled time keeps the return speed independent of the game's time scale. At 540 degrees
    // per second and 60 frames per second a step is 9 degrees, and the last one lands on zero
    // exactly instead of swinging past it.
    float step = speed * float(engine().time().unscaledDeltaTime);
    angle = std::fabs(angle) <= step ? 0.f : angle - std::copysign(step, angle);
  }
  // Drawn counter-clockwise positive, like any local z rotation.
  if (angle != shownAngle_) {
    shownAngle_ = angle;
    glm::vec3 e = entity().localEuler();
    entity().setLocalEuler({e.x, e.y, -angle});
  }
}

void TouchDriveControls::showMode(MobileInput mode) {
  wheel->entity().setActive(mode == MobileInput::SteeringWheel);
  left->entity().setActive(mode == MobileInput::Buttons);
  right->entity().setActive(mode == MobileInput::Buttons);
  if (tilt) tilt->setActive(mode == MobileInput::Tilt);
}

void TouchDriveControls::onShown() {
  auto* vc = engine().service<VehicleControls>();
  showMode(vc ? vc->mobileInput() : MobileInput::SteeringWheel);
}

void TouchDriveControls::onFrame() {
  auto* vc = engine().service<VehicleControls>();
  MobileInput mode = vc ? vc->mobileInput() : MobileInput::SteeringWheel;
  // Read again each frame, so a mode changed while the controls are up takes effect without
  // showing them anew.
  showMode(mode);

  DriveInput in;
  switch (mode) {
    case MobileInput::SteeringWheel: in.steer = wheel->steer(); break;
    case MobileInput::Tilt:
      if (Input* input = engine().service<Input>()) {
        float x = input->accelerometer().x;
        // The dead zone is subtracted, so steering grows from zero at its edge: with the defaults,
        // x = 0.3 leaves 0.25 and steers 0.5, and full lock comes at 0.55.
        float beyond = std::max(0.f, std::fabs(x) - tiltDeadZone);
        in.steer = glm::clamp(std::copysign(beyond * tiltSensitivity, x), -1.f, 1.f);
      }
      break;
    // Holding both buttons cancels out to straight ahead.
    case MobileInput::Buttons: in.steer = (right->held ? 1.f : 0.f) - (left->held ? 1.f : 0.f); break;
  }
  in.throttle = throttle->held ? 1.f : 0.f;
  in.brake = brake->held ? 1.f : 0.f;
  input = in;
  if (vc) vc->set(DriveSource::Touch, in);
}

void TouchDriveControls::onHidden() {
  input = DriveInput{};
  if (auto* vc = engine().service<VehicleControls>()) vc->clear(DriveSource::Touch);
}

void registerTouchControlTypes(Registry& reg) {
  reg.type<SteeringWheel>("SteeringWheel")
      .field<bool>("interactable", &SteeringWheel::interactable)
      .field("maxAngle", &SteeringWheel::maxAngle)
      .field("returnSpeed", &SteeringWheel::returnSpeed);
  reg.type<TouchDriveControls>("TouchDriveControls")
      .field("wheel", &TouchDriveControls::wheel)
      .field("tilt", &TouchDriveControls::tilt)
      .field("left", &TouchDriveControls::left)
      .field("right", &TouchDriveControls::right)
      .field("throttle", &TouchDriveControls::throttle)
      .field("brake", &TouchDriveControls::brake)
      .field("tiltSensitivity", &TouchDriveControls::tiltSensitivity)
      .field("tiltDeadZone", &TouchDriveControls::tiltDeadZone);
}

}  // namespace cb
