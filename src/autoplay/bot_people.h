#pragma once
// The bot's hands for the people of the game: walking the driver to his bus in level 1.

namespace cb {

class Runtime;

namespace botpeople {

// Level 1 opens on foot: steers the walking driver to the marker at the bus with the walking
// joystick, as a thumb would. True while the walk and the intro's swap are under way (the bus
// must wait for its driver); false once he is seated or when there is no walk.
bool walkDriverToBus(Runtime& rt);

}  // namespace botpeople
}  // namespace cb
