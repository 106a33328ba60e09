#pragma once
#include "platform/core/engine.h"

namespace cb {

class Input;
class UiSystem;

// The game controller and the keys in the game scene, through the same on-screen buttons a
// finger uses (so a hidden button does nothing), by the player's bindings (Input::controls):
// by default "a" or O opens the doors, "b" or C closes them, "x" or H is the horn while held,
// "y" or V the camera, "start" or P pauses and resumes. Driving (stick and triggers) goes
// straight to the vehicle controls; the d-pad and "a" on any panel or menu go to the
// interface's focus.
class PadBindings : public System {
 public:
  PadBindings(Input& input, UiSystem& ui) : input_(input), ui_(ui) {}
  void frameStart() override;

 private:
  Input& input_;
  UiSystem& ui_;
};

}  // namespace cb
