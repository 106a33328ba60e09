#pragma once

#include <string>
#include <vector>

namespace cb {

// A completed level's stars, 1 to 3, by the share of its clock still left: `shares` holds the
// shares (0..1) that earn two and three stars; a missing entry earns nothing more.
inline int starsFor(int secondsLeft, int limit, const std::vector<float>& shares) {
  if (limit <= 0) return 1;
  float left = float(secondsLeft) / float(limit);
  int stars = 1;
  for (size_t i = 0; i < shares.size() && i < 2; ++i)
    if (left >= shares[i] - 1e-6f) stars = int(i) + 2;
  return stars;
}

// The best stars of level n, kept in the save data (0: never completed since stars were kept).
inline std::string starsKey(int level) { return "Stars_" + std::to_string(level); }

// The best time of level n in whole seconds, kept in the save data (0: none kept yet).
inline std::string bestTimeKey(int level) { return "BestTime_" + std::to_string(level); }

// The longest time (seconds) in which a level of `limit` seconds still earns `stars`; -1 when
// no time does.
inline int slowestFor(int stars, int limit, const std::vector<float>& shares) {
  for (int taken = limit; taken >= 0; --taken)
    if (starsFor(limit - taken, limit, shares) >= stars) return taken;
  return -1;
}

}  // namespace cb
