#pragma once

#include <climits>

namespace cb {

// Coin sums saturate at the ends of an int: a balance (or a daily-reward total) that a damaged
// or edited save has pushed near the limit stays at the limit instead of wrapping round to a
// debt, and nothing the player earned turns into a loss.
inline int addCoins(int balance, long long amount) {
  long long sum = static_cast<long long>(balance) + amount;
  if (sum > INT_MAX) return INT_MAX;
  if (sum < INT_MIN) return INT_MIN;
  return static_cast<int>(sum);
}

}  // namespace cb
