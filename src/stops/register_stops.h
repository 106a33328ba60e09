#pragma once
// The stops module: pick-up and drop-off stops, the bus doors, the signal's stop zones and
// crash complaints, gates and parking-bay markers.

namespace cb {

class Registry;

// PickPoint, DropPoint, Door, Door_Open_Close, Signal, Gate and the Park_Point markers.
void registerStopTypes(Registry& reg);

}  // namespace cb
