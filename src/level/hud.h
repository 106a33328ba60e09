#pragma once
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace cb {

class Registry;
class Text;
class BusVehicle;

// A level's road to its stops for the guidance arrow: the kerb-lane polyline from the start
// point, and the indices of its points where the bus halts (the pick-up stop, then the
// drop-off stop).
class GuideRoute : public Component {
 public:
  std::vector<glm::vec3> points;
  std::vector<int> stops;
};

// What the driver reads off the screen: the speed, the rev counter and gear, the engine's
// state, the objective at each level start, an arrow along the road to the next stop with the
// distance left, and the riders on board (and those still waiting at the pick-up stop). Free
// drive shows the driving figures only. It only reads the game and writes labels.
class Hud : public Component {
 public:
  Ref<Text> speed_txt;     // km/h
  Ref<Entity> rpm;         // its children 0-16 are the bars, lit from the left
  Ref<Text> gear_txt;      // optional
  Ref<Entity> engine_on;   // optional: children 1 and 2, the indicator ring's "on" and "off" faces
  Ref<Entity> engine_of;   // children 1 and 2: the caption's "on" and "off" faces
  Ref<Entity> passengers;  // the rider counter's pill (hidden in free drive)
  Ref<Text> riders_txt;    // riders on board
  Ref<Entity> waiting;     // beside the distance while riders wait at the pick-up stop ahead
  Ref<Text> waiting_txt;
  Ref<Entity> guide;        // the guidance pill
  Ref<Entity> guide_arrow;  // turned (local z) to point along the road
  Ref<Text> guide_txt;      // metres to the stop
  Ref<Text> guide_label;    // which stop
  Ref<Entity> guide_pick;   // optional: the pill's mark while it leads to the pick-up stop ...
  Ref<Entity> guide_drop;   // ... and to the drop-off (a shape each, beside the words)
  // Optional: a tag (the stop's mark and its word) kept over each stop's marker in the world while
  // the marker shows and is in view; anchored at the canvas's bottom left.
  Ref<Entity> pick_tag, drop_tag;
  Ref<Entity> tags_clear_of;  // optional: the minimap's disc, which shows the stops itself
  float tag_above = 2.5f;     // metres over the marker's arrow
  float tag_metres = 160.f;   // further than this, no tag
  Ref<Entity> objective;      // the banner at a level start
  Ref<Text> objective_txt;
  std::vector<std::string> objectives;  // one per level, entry i for level i+1
  float objective_seconds = 6.f;
  float look_ahead = 30.f;  // metres along the road the arrow aims at
  float off_route = 45.f;   // further from the road than this, the arrow aims straight

  void onLateFrame() override;

  // For tests: the figures last shown.
  int shownSpeed() const { return speed_; }
  int litBars() const { return lit_; }
  float shownDistance() const { return distance_; }
  float arrowDegrees() const { return arrow_; }
  bool towardsDropOff() const { return toDrop_; }

 private:
  void levelChanged(int level);
  void driving(BusVehicle* v, bool engineRuns);
  void guidance(const Entity& bus);
  void worldTags(bool on);
  void placeTag(Entity* tag, const Entity* marker, bool on);
  // The riders on board; returns how many still wait at the pick-up stop.
  int riders(const Entity& bus);

  int level_ = -1;  // the level the cached parts belong to (0: free drive)
  bool begun_ = false;
  double objectiveUntil_ = 0;
  const GuideRoute* route_ = nullptr;
  Entity* pickMarker_ = nullptr;  // the level's pick-up marker: on until the bus reaches the stop
  Entity* waitingGroup_ = nullptr;
  Entity* dropMarker_ = nullptr;  // the drop-off's marker: on while its stop is open
  std::vector<Entity*> riders_;   // the riders of the bus in play
  const Entity* rideOf_ = nullptr;
  int segment_ = 0;  // the route segment the bus was last nearest
  int speed_ = -1, lit_ = -1;
  float distance_ = -1, arrow_ = 0;
  bool toDrop_ = false;
};

void registerHudTypes(Registry& reg);

}  // namespace cb
