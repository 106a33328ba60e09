#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle_input.h"

namespace cb {

class Registry;

// Registers SteeringWheel and TouchDriveControls (called by registerVehicleTypes).
void registerTouchControlTypes(Registry& reg);

// The on-screen steering wheel: dragged round by a finger (the turn follows the angle of the
// finger about the wheel's centre, wrapping past half a turn), limited to +-maxAngle, and
// springing back to straight at returnSpeed once let go. Turning clockwise steers right.
// Its entity's local z rotation shows the turn.
class SteeringWheel : public UiControl {
 public:
  float maxAngle = 270.f;     // degrees of wheel turn for full steering
  float returnSpeed = 540.f;  // degrees per second back to the centre when let go

  float angle = 0.f;  // degrees, clockwise positive
  float steer() const { return maxAngle > 0 ? glm::clamp(angle / maxAngle, -1.f, 1.f) : 0.f; }

  void pointerDown(const UiPointer& p) override;
  void pointerMove(const UiPointer& p) override;
  void pointerUp(const UiPointer& p) override;
  void pointerCancel() override;
  void onFrame() override;

 private:
  float lastPointerAngle_ = 0.f;
  float shownAngle_ = 0.f;
  bool dragging_ = false;
  bool haveAngle_ = false;  // a finger right on the centre has no angle yet
};

// One driving-control canvas: shows the steering widget of the vehicle package's mobile input
// mode (wheel, tilt sign or left/right buttons; the pedals always) and writes what they ask
// for into VehicleControls every frame. Tilt steers by the accelerometer's x (on a desktop the
// mouse stands in), `tiltSensitivity` steer per g beyond `tiltDeadZone`.
class TouchDriveControls : public Component {
 public:
  Ref<SteeringWheel> wheel;
  Ref<Entity> tilt;  // shown in tilt mode (an indicator); may be left empty
  Ref<Button> left, right;
  Ref<Button> throttle, brake;
  float tiltSensitivity = 2.f;
  float tiltDeadZone = 0.05f;

  DriveInput input;  // what these controls asked for this frame

  void onShown() override;  // the right widgets from the first frame on
  void onFrame() override;
  void onHidden() override;  // lets go of everything

 private:
  void showMode(MobileInput mode);
};

}  // namespace cb
