#pragma once
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace cb {

class Registry;

// A level's driving route: the kerb-lane polyline from the start point through the level's
// stops; `stops` are the indices of the points where the bus halts (the pick-up stop in
// levels 6 to 20, then the drop-off stop). Part of each level's content; the autoplay bot
// drives it.
class Route : public Component {
 public:
  std::vector<glm::vec3> points;
  std::vector<int> stops;
};

// Registers Route.
void registerRouteTypes(Registry& reg);

}  // namespace cb
