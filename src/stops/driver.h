#pragma once
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace cb {

class Image;
class Registry;

// Level 1 opens on foot: the player walks the driver to this marker at the bus; under a fade
// the walking driver and the five waiting passengers give way to their seated selves, the
// driving controls come on and the level clock is asked to start. Every other level (and free
// drive) skips the walk and seats everyone at once.
class Driver : public Component {
 public:
  Entity* mainCamera = nullptr;              // found by tag "MainCamera" in level 1
  Ref<Entity> driver;                        // the walking driver
  Ref<Entity> driver_inbus;                  // the driver seated in the bus
  Ref<Entity> calinder;                      // the conductor, on with the seated driver
  std::vector<Ref<Entity>> passenger;        // the five waiting outside in level 1
  std::vector<Ref<Entity>> passenger_inbus;  // their seated counterparts
  // The same crew in bus model 2: the walk-in seats the crew of the bus in play.
  Ref<Entity> bus2;
  Ref<Entity> driver_inbus1, calinder1;
  std::vector<Ref<Entity>> passenger_inbus1;
  Ref<Entity> img;
  Ref<Image> pic;
  Ref<Entity> canvas;
  Ref<Entity> drvcanvas, drvcanvas1;
  Ref<Entity> infopanel, txtinfo;

  static constexpr int kPassengers = 5;

  void onBegin() override;
  void onZoneEnter(Entity& other) override;
  Sequence Wait();

 private:
  void takeCrewOfBusInPlay();
  void seatPassengers();
  void camera(bool on);
  void seated(bool on);
};

// Driver for the content loader.
void registerDriverTypes(Registry& reg);

}  // namespace cb
