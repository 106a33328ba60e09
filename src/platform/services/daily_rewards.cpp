/*
 * Hands out one prize per local calendar day from a seven-day cycle, keeping its progress in two
 * stored integers: the day number of the last claim and the claims made in the current week. Dates
 * are handled as plain day counts, so deciding whether today is used up takes one integer
 * comparison. claim() asks claimableDay(), stores both values and only then tells the listeners.
 * Without a prefs store nothing can be claimed.
 */
#include "platform/services/daily_rewards.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "platform/prefs/prefs_store.h"
#include "platform/services/service_settings.h"

namespace cb {

namespace {
// Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
int daysFromCivil(int y, unsigned m, unsigned d) {
  // Years are counted from March so that a leap day falls at the end; January and February belong
  // to the year before. 1970-01-01 gives y 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 *
  // 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int(doe) - 719468;
}

void civilFromDays(int z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = int(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March, 0 to 11; 10 and 11 are January and February, which the last line
  // moves into the next calendar year.
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

const int kDefaultPrizes[DailyRewards::kDays] = {100, 150, 200, 250, 300, 400, 500};
}  // namespace

DailyRewards::DailyRewards(Engine& engine) : engine_(engine) {
  const auto& j = serviceSettings(engine, "daily_rewards");
  auto it = j.find("prizes");
  for (int i = 0; i < kDays; ++i) {
    int amount = kDefaultPrizes[i];
    // Each day falls back by itself: a list holding only 10 sets day 1 and leaves days 2 to 7 at
    // their defaults. A negative amount becomes 0.
    if (it != j.end() && it->is_array() && size_t(i) < it->size() && (*it)[size_t(i)].is_number_integer())
      amount = std::max(0, (*it)[size_t(i)].get<int>());
    prizes.push_back({"coins", amount});
  }
}

DailyRewards::~DailyRewards() {
  if (engine_.service<DailyRewards>() == this) engine_.provide<DailyRewards>(nullptr);
}

DailyRewards& DailyRewards::of(Engine& engine) {
  if (auto* d = engine.service<DailyRewards>()) return *d;
  auto made = std::make_shared<DailyRewards>(engine);
  engine.provide<DailyRewards>(made.get());
  engine.keptScene().resources.push_back(made);
  return *made;
}

int DailyRewards::addClaimListener(std::function<void(int)> listener) {
  int id = nextId_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void DailyRewards::removeClaimListener(int id) {
  std::erase_if(listeners_, [id](auto& l) { return l.first == id; });
}

DailyRewards::Prize DailyRewards::prize(int day) const {
  if (day < 1 || day > int(prizes.size())) return {"coins", 0};
  return prizes[size_t(day - 1)];
}

std::optional<int> DailyRewards::parseDate(const std::string& ymd) {
  int y = 0;
  unsigned m = 0, d = 0;
  char tail = 0;
  if (ymd.size() != 10 || ymd[4] != '-' || ymd[7] != '-') return std::nullopt;
  if (std::sscanf(ymd.c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &tail) != 3) return std::nullopt;
  if (y < 1970 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  // An impossible day rolls over on the round trip: 2026-02-30 comes back as 2 March and fails the
  // comparison.
  int days = daysFromCivil(y, m, d);
  int y2;
  unsigned m2, d2;
  civilFromDays(days, y2, m2, d2);
  if (y2 != y || m2 != m || d2 != d) return std::nullopt;  // 30 February and the like
  return days;
}

std::string DailyRewards::formatDate(int days) {
  int y;
  unsigned m, d;
  civilFromDays(days, y, m, d);
  char buf[32];  // room for any int year: a damaged stored day still formats whole
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, m, d);
  return buf;
}

int DailyRewards::today() const {
  if (today_) return *today_;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return daysFromCivil(local.tm_year + 1900, unsigned(local.tm_mon + 1), unsigned(local.tm_mday));
}

int DailyRewards::claimedThisWeek() const {
  if (!engine_.hasPrefs()) return 0;
  int n = engine_.prefs().getInt(kClaimedKey);
  // Keeps the result within 0 to 6, and so nextDay() within 1 to 7; a stored 9 reads as 2.
  return n < 0 ? 0 : n % kDays;
}

bool DailyRewards::claimedToday() const {
  if (!engine_.hasPrefs() || !engine_.prefs().has(kLastClaimKey, PrefsStore::Type::Int)) return false;
  return today() <= engine_.prefs().getInt(kLastClaimKey);
}

int DailyRewards::claim() {
  if (!engine_.hasPrefs()) return 0;
  int day = claimableDay();
  if (day == 0) {
    engine_.log().info("daily rewards: today's prize is already claimed");
    return 0;
  }
  PrefsStore& p = engine_.prefs();
  p.setInt(kLastClaimKey, today());
  // Day 7 stores 0, so the next claim earns day 1. `day` is taken before these writes because
  // claimableDay() reads the same keys.
  p.setInt(kClaimedKey, day % kDays);
  engine_.log().info("daily rewards: day " + std::to_string(day) + " claimed on " + formatDate(today()));
  // A listener may remove itself (or others) while it hears of the claim.
  auto copy = listeners_;
  for (auto& [id, fn] : copy) {
    // Looks in the live list because the copy still holds listeners removed during this loop.
    bool still =
        std::any_of(listeners_.begin(), listeners_.end(), [id = id](auto& l) { return l.first == id; });
    if (still && fn) fn(day);
  }
  return day;
}

}  // namespace cb
