#pragma once
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace cb {

class Animator;

// A barrier that lifts while the bus (tag "Player") is inside its zone and drops 5 s after
// the bus has left.
class Gate : public Component {
 public:
  Ref<Animator> gate;  // authored: "up" and "down"

  void onZoneStay(Entity& other) override;
  void onZoneExit(Entity& other) override;
  void Wait();
};

// Parking-bay markers: log when the bus drives in (Park_Point stays silent).
class Park_Point : public Component {
 public:
  void onZoneEnter(Entity& other) override;
};
class Park_Point1 : public Component {
 public:
  void onZoneEnter(Entity& other) override;
};
class Park_Point2 : public Component {
 public:
  void onZoneEnter(Entity& other) override;
};
class Park_Point3 : public Component {
 public:
  void onZoneEnter(Entity& other) override;
};

}  // namespace cb
