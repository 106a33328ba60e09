#pragma once
// The people of the stops: boarding passengers, the two conductors, the in-bus passengers who
// sit and later alight, and the crowd that follows the conductor's call.
//
// Classes that differ only in timings, angles and flags share one implementation each; a class
// is its behaviour's table (passengers.cpp) under the class's own name.
#include "passengers/boarder.h"
#include "passengers/conductor.h"
#include "passengers/in_bus.h"
#include "passengers/people.h"
#include "passengers/shared.h"

namespace cb {

class Registry;

// CivilianFemale..3, CivilianFemale_New, Calinder, Calinder1, BusFemale..3 and People.
void registerPassengerTypes(Registry& reg);

}  // namespace cb
