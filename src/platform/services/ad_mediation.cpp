#include "platform/services/ad_mediation.h"

#include <memory>

namespace cb {

AdMediation::AdMediation(Engine& engine) : engine_(engine) {}

AdMediation::~AdMediation() {
  if (engine_.service<AdMediation>() == this) engine_.provide<AdMediation>(nullptr);
}

AdMediation& AdMediation::of(Engine& engine) {
  if (auto* a = engine.service<AdMediation>()) return *a;
  auto made = std::make_shared<AdMediation>(engine);
  engine.provide<AdMediation>(made.get());
  // The kept scene lives until shutdown, and so does the stand-in.
  engine.keptScene().resources.push_back(made);
  return *made;
}

AdMediation::Settings AdMediation::effective() const {
  Settings s = settings;
  const Scene* scene = engine_.scene();
  if (!scene) return s;
  auto it = scene->settings.find("ads");
  if (it == scene->settings.end() || !it->is_object()) return s;
  if (auto a = it->find("rewardedAvailable"); a != it->end() && a->is_boolean()) s.rewardedAvailable = a->get<bool>();
  if (auto c = it->find("rewardedCompleted"); c != it->end() && c->is_boolean()) s.rewardedCompleted = c->get<bool>();
  return s;
}

void AdMediation::record(const char* call, nlohmann::ordered_json extra) {
  nlohmann::ordered_json j;
  j["call"] = call;
  for (auto& [k, v] : extra.items()) j[k] = v;
  std::string line = std::string("ads: ") + call;
  for (auto& [k, v] : extra.items()) line += " " + k + "=" + (v.is_string() ? v.get<std::string>() : v.dump());
  engine_.trace().write("ad", std::move(j));
  engine_.log().info(line);
}

void AdMediation::init() {
  initialised_ = true;
  record("init");
}

void AdMediation::showBanner(BannerPosition position, BannerType type) {
  bannerShown_ = true;
  record("show_banner", {{"position", position == BannerPosition::Top ? "top" : "bottom"},
                         {"type", type == BannerType::Smart ? "smart" : "standard"}});
}

void AdMediation::hideBanner() {
  bannerShown_ = false;
  record("hide_banner");
}

// No card is drawn yet, so the interstitial is closed as soon as it is shown.
void AdMediation::showInterstitial(std::function<void()> onClosed) {
  ++interstitials_;
  record("show_interstitial");
  if (onClosed) onClosed();
}

void AdMediation::showRewarded(std::function<void(bool)> onDone) {
  Settings s = effective();
  bool available = s.rewardedAvailable;
  bool completed = available && s.rewardedCompleted;
  if (available) ++rewarded_;
  record("show_rewarded", {{"available", available}, {"completed", completed}});
  if (onDone) onDone(completed);
}

}  // namespace cb
