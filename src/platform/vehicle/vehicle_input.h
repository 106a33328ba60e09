#pragma once

namespace cb {

// The vehicle package's mobile input mode: how the on-screen controls steer.
enum class MobileInput { SteeringWheel, Tilt, Buttons };

// What the driver asks of the bus this frame. Written by the keyboard, the on-screen controls,
// a script or the bot; read by the bus's vehicle physics. Values are combined by taking the
// strongest request of each source (see VehicleControls in bus_vehicle.h).
struct DriveInput {
  float throttle = 0;  // -1 (reverse) .. 1
  float steer = 0;     // -1 (left) .. 1 (right)
  float brake = 0;     // 0 .. 1
  bool handbrake = false;
};

}  // namespace cb
