#pragma once
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/ui.h"

namespace cb {

class Registry;
class Text;
class Hud;
class TrafficLight;

// First-time hints, each shown once per player (its own key in the save data, written when it
// first shows): how to drive (by what the player last used: touch, keys or a pad), to stop in
// the bay and tap OPEN at the first pick-up stop, that red lights cost coins at the first
// signal, and that the camera button changes the view. One at a time, on a card beside the
// road (never over the road ahead); a tap on it, or a few seconds, takes it away. None while
// "HintsOff" = 1 or while a panel in `covers` shows; the card steps aside (its clock running)
// while one of `yields` shows where it stands (with bigger text the level's objective and the
// stops' notes reach its place).
class Hints : public Component {
 public:
  enum class Kind { Drive, Doors, Signal, Camera };
  enum class Device { Touch, Keys, Pad };

  Ref<Entity> card;  // a button: a tap calls Dismiss
  Ref<Text> label;
  std::vector<Ref<Entity>> covers, yields;
  float seconds = 9.f;        // a hint stays this long untouched
  float doorsWithin = 90.f;   // metres from the pick-up stop
  float signalWithin = 45.f;  // metres from a signal
  float cameraAfter = 25.f;   // seconds of driving before the camera hint
  float gap = 3.f;            // seconds between one hint and the next

  void onBegin() override;
  void onLateFrame() override;
  void Dismiss();

  // For tests.
  bool showing() const { return showing_ >= 0; }
  Kind shownKind() const { return Kind(showing_); }
  Device device() const { return device_; }
  static const char* key(Kind k);
  static std::string text(Kind k, Device d);

 private:
  bool due(Kind k, const Entity& bus);
  void trackDevice();
  void place(bool visible);
  int showing_ = -1;
  UiRect cardRect_;  // where the card stands, when it last showed
  bool placed_ = false;
  double until_ = 0, drivingSince_ = -1, nextAt_ = 0;
  Device device_ = Device::Touch;
  std::vector<TrafficLight*> lights_;
  const Hud* hud_ = nullptr;
};

void registerHintTypes(Registry& reg);

}  // namespace cb
