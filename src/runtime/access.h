#pragma once
#include <string>

#include "platform/core/engine.h"

namespace cb {

class Input;
class UiSystem;
class VehicleControls;

// The accessibility settings applied at once: each frame, before anything reads input or lays
// the interface out, the text size goes to the interface, the bindings to the input and the
// assists to the driving controls, from the save data (or the run's own choices).
class AccessSettings : public System {
 public:
  AccessSettings(Engine& engine, Input& input, UiSystem& ui, VehicleControls& vehicles)
      : engine_(engine), input_(input), ui_(ui), vehicles_(vehicles) {}
  void frameStart() override;

 private:
  Engine& engine_;
  Input& input_;
  UiSystem& ui_;
  VehicleControls& vehicles_;
  std::string keys_, pads_;
  bool loaded_ = false;
};

}  // namespace cb
