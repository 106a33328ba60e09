#pragma once
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace cb {

class GuideRoute;
class Image;
class Registry;
class TrafficLight;

// A round map in a corner that turns with the bus (its heading is always up): the streets, the
// route to the next stop as a line, the stops and the signals (lit as they are). Drawn with
// interface pieces: each line piece and dot sits in a slot of its own, clipped to the disc.
// Shown in career levels (once driving) and in free drive; hidden under the panels in
// `covers`, and when the player has switched it off ("MinimapOff" = 1). It only reads the game.
class Minimap : public Component {
 public:
  Ref<Entity> disc;                 // the round map; everything below sits in it
  Ref<Entity> roads;                // slots for the streets' pieces, each with one child, the piece
  Ref<Entity> route;                // slots for the route's pieces
  Ref<Entity> stops;                // slots for the stops' dots
  Ref<Entity> signals;              // slots for the signals' dots
  std::vector<Ref<Entity>> covers;  // panels that hide it while shown
  std::vector<glm::vec4> streets;   // the street centre lines: (x0, z0, x1, z1) in world metres
  float metres = 140.f;             // from the centre to the rim
  float radiusPx = 130.f;           // the disc's radius in reference pixels
  float roadWidth = 12.f;           // reference pixels
  float routeWidth = 7.f;

  void onBegin() override;
  void onLateFrame() override;

  // For tests: what the map shows now.
  bool showing() const { return showing_; }
  int routePieces() const { return routeShown_; }
  bool towardsDropOff() const { return toDrop_; }

 private:
  struct Frame {
    glm::vec2 at, fwd, right;
    float scale;  // reference pixels per metre
    glm::vec2 map(glm::vec2 p) const {
      glm::vec2 d = p - at;
      return glm::vec2(glm::dot(d, right), glm::dot(d, fwd)) * scale;
    }
  };
  bool wanted() const;
  void levelChanged(int level);
  int drawLines(Entity* holder, int used, const std::vector<glm::vec2>& pts, bool strip, float width,
                const Frame& f);
  int piece(Entity* holder, int used, glm::vec2 a, glm::vec2 b, float width);
  void dot(Entity* slot, bool on, glm::vec2 p, const glm::vec4* color = nullptr);
  static void hideFrom(Entity* holder, int used);

  int level_ = -1;
  const GuideRoute* route_ = nullptr;
  Entity* pickMarker_ = nullptr;
  std::vector<TrafficLight*> lights_;
  std::vector<glm::vec2> streetPts_;  // pairs
  bool showing_ = false, toDrop_ = false;
  int routeShown_ = 0;
};

void registerMinimapTypes(Registry& reg);

}  // namespace cb
