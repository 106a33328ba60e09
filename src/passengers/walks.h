#pragma once
// Written by tools/citygen/people.py (python3 tools/citygen/main.py): edit the values there.
// The stops' zones, aisle poses and riders' places are set for these walks and seats, so the
// classes and the generator read them from one place.
#include "passengers/passengers.h"

namespace cb::walks {

struct InBusWalks {
  double seatDelay, seatWalk;      // before the walk to the seat, and the walk
  double aisleWalk, newAisleWalk;  // the departure's aisle walk on bus model 1 and 2
};

inline constexpr InBusWalks BusFemale3{0.0, 2.5, 2.0, 4.0};
inline constexpr InBusWalks BusFemale{0.0, 2.1, 1.5, 2.5};
inline constexpr InBusWalks BusFemale1{0.1, 1.1, 0.5, 1.0};
inline constexpr InBusWalks BusFemale2{0.0, 1.5, 1.0, 2.2};

struct ConductorSeat {
  Vec3d pos, turn;  // in his crew frame
};

inline constexpr ConductorSeat Calinder{{0.01599999, 0.1337001, 0.02480004}, {-90.0, 90.0, -90.0}};
inline constexpr ConductorSeat Calinder1{{-0.023, -0.142, 0.039}, {90.0, 90.0, -90.0}};

}  // namespace cb::walks
