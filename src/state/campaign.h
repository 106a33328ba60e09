#pragma once

namespace cb {

// The campaign's levels, 1 to kLevelCount: the game scene's content holds one root, start point
// and clock limit for each, two pages of ten level buttons show them, and the bot plays them.
inline constexpr int kLevelCount = 20;

}  // namespace cb
