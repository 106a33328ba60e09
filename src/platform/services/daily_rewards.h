#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/engine.h"

namespace cb {

// The daily-rewards calendar package's local stand-in: a week of days, each with a prize of
// coins, one claim per local calendar day. Claims move through the week in order (day 7 is
// followed by day 1 of a new week). Its progress lives in the PrefsStore under keys of its own
// ("DailyRewards.lastClaim", the date of the last claim as days since 1970-01-01, and
// "DailyRewards.claimed", the days claimed in the current week). A clock set back before the
// last claim earns nothing until the date passes that claim again.
class DailyRewards {
 public:
  struct Prize {
    std::string unit;
    int amount = 0;
  };
  static constexpr int kDays = 7;
  static constexpr const char* kLastClaimKey = "DailyRewards.lastClaim";
  static constexpr const char* kClaimedKey = "DailyRewards.claimed";

  explicit DailyRewards(Engine& engine);
  ~DailyRewards();
  static DailyRewards& of(Engine& engine);

  int addClaimListener(std::function<void(int day)> listener);
  void removeClaimListener(int id);
  size_t listenerCount() const { return listeners_.size(); }

  // Day 1 to 7; any other day has no prize (amount 0).
  Prize prize(int day) const;

  // Today: the local calendar date, or the one set (the --today option, tests).
  void setToday(std::optional<int> daysSinceEpoch) { today_ = daysSinceEpoch; }
  int today() const;
  // "YYYY-MM-DD" to days since 1970-01-01; nothing for anything else (also 2026-02-30).
  static std::optional<int> parseDate(const std::string& ymd);
  static std::string formatDate(int daysSinceEpoch);

  int claimedThisWeek() const;                           // 0 to 6: the days of the week already claimed
  int nextDay() const { return claimedThisWeek() + 1; }  // the day the next claim earns
  bool claimedToday() const;                             // or the clock is before the last claim
  // The day that can be claimed today, or 0 when nothing can be claimed today.
  int claimableDay() const { return claimedToday() ? 0 : nextDay(); }

  // Claims today's prize and announces it to the listeners with the day number (from 1).
  // Returns the day claimed, or 0 when today's claim was already made.
  int claim();

  std::vector<Prize> prizes;  // settings: "daily_rewards" in settings.json

 private:
  Engine& engine_;
  std::optional<int> today_;
  std::vector<std::pair<int, std::function<void(int)>>> listeners_;
  int nextId_ = 1;
};

}  // namespace cb
