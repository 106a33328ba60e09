/*
 * Turns the game's ad calls into trace entries, log lines and things drawn by AdOverlay. A request
 * passes through record() first, and only then does the removed-ads preference stop a banner or an
 * interstitial. Rewarded videos depend on loadStart_ instead: init() or the first availability
 * check sets it, and the end of a showing sets it again. Settings come in two layers, the engine's
 * own and the current scene's.
 */
#include "platform/services/ad_mediation.h"

#include <memory>
#include <utility>

#include "platform/prefs/prefs_store.h"
#include "platform/services/ad_overlay.h"
#include "platform/services/service_settings.h"
#include "platform/ui/ui.h"

namespace cb {

namespace {
// Passes each present value as the fallback, so a key that is absent keeps what the layer below
// gave it.
void readSettings(AdMediation::Settings& s, const nlohmann::json& j) {
  s.bannerId = settingString(j, "banner_id", s.bannerId);
  s.interstitialId = settingString(j, "interstitial_id", s.interstitialId);
  s.rewardedId = settingString(j, "rewarded_id", s.rewardedId);
  s.rewardedLoadSeconds = settingNumber(j, "rewarded_load_seconds", s.rewardedLoadSeconds);
  s.rewardedVideoSeconds = settingNumber(j, "rewarded_video_seconds", s.rewardedVideoSeconds);
  s.rewardedAutoClose = settingBool(j, "rewarded_auto_close", s.rewardedAutoClose);
}
}  // namespace

AdMediation::AdMediation(Engine& engine) : engine_(engine) {}

// Withdraws the service only if it is still this instance; one provided later in its place stays.
AdMediation::~AdMediation() {
  if (engine_.service<AdMediation>() == this) engine_.provide<AdMediation>(nullptr);
}

AdMediation& AdMediation::of(Engine& engine) {
  if (auto* a = engine.service<AdMediation>()) return *a;
  auto made = std::make_shared<AdMediation>(engine);
  readSettings(made->settings, serviceSettings(engine, "ads"));
  engine.provide<AdMediation>(made.get());
  // The kept scene lives until shutdown, and so does the stand-in.
  engine.keptScene().resources.push_back(made);
  return *made;
}

// Works on a copy at each call, so a scene's overrides end with that scene and never leak into
// `settings`.
AdMediation::Settings AdMediation::effective() const {
  Settings s = settings;
  const Scene* scene = engine_.scene();
  if (!scene) return s;
  auto it = scene->settings.find("ads");
  if (it != scene->settings.end() && it->is_object()) readSettings(s, *it);
  return s;
}

AdOverlay& AdMediation::overlay() { return AdOverlay::of(engine_); }

bool AdMediation::silenced() const {
  return engine_.hasPrefs() && engine_.prefs().getInt("Ads_Removed") != 0;
}

void AdMediation::record(const char* call, nlohmann::ordered_json extra, bool optIn) {
  nlohmann::ordered_json j;
  j["call"] = call;
  for (auto& [k, v] : extra.items()) j[k] = v;
  if (!optIn && silenced()) j["silenced"] = true;
  std::string line = std::string("ads: ") + call;
  // Built before the trace write, which moves j away. Strings lose their JSON quotes: "ads:
  // show_banner position=top type=smart".
  for (auto& [k, v] : j.items())
    if (k != "call") line += " " + k + "=" + (v.is_string() ? v.get<std::string>() : v.dump());
  engine_.trace().write("ad", std::move(j));
  engine_.log().info(line);
}

void AdMediation::init() {
  initialised_ = true;
  loadStart_ = engine_.time().unscaledTime;
  record("init");
}

void AdMediation::showBanner(BannerPosition position, BannerType type) {
  record("show_banner", {{"position", position == BannerPosition::Top ? "top" : "bottom"},
                         {"type", type == BannerType::Smart ? "smart" : "standard"}});
  if (silenced()) return;
  bannerShown_ = true;
  Entity* b = overlay().banner;
  b->setActive(true);
  // A bottom banner sits on the screen's lower edge instead.
  auto* rt = b->get<RectTransform>();
  bool top = position == BannerPosition::Top;
  rt->anchorMin = {0.f, top ? 1.f : 0.f};
  rt->anchorMax = {1.f, top ? 1.f : 0.f};
  // Half the strip's height of 96, inwards from the anchored edge, so it lies flush with the top
  // or bottom.
  b->setLocalPosition({0.f, top ? -48.f : 48.f, 0.f});
}

// Not held back by silenced(): a banner already up when ads are removed can still be taken down.
void AdMediation::hideBanner() {
  record("hide_banner");
  bannerShown_ = false;
  overlay().banner->setActive(false);
}

void AdMediation::showInterstitial(std::function<void()> onClosed) {
  record("show_interstitial");
  // The callback still runs, at once, so a caller that waits for it to go on is not left hanging.
  if (silenced()) {
    if (onClosed) onClosed();
    return;
  }
  ++interstitials_;
  overlay().openCard(overlay().interstitial, 0, false, [onClosed = std::move(onClosed)](bool) {
    if (onClosed) onClosed();
  });
}

// A player rid of ads keeps the videos he chooses to watch: only the forced ones are silenced.
bool AdMediation::isRewardedAvailable() const {
  if (rewardedOpen()) return false;
  double now = engine_.time().unscaledTime;
  if (loadStart_ < 0) loadStart_ = now;  // used without init: it starts loading on first ask
  // With loading begun at 10 s and a load time of 3 s, true from 13 s; the small tolerance absorbs
  // rounding.
  return now - loadStart_ >= effective().rewardedLoadSeconds - 1e-6;
}

void AdMediation::showRewarded(std::function<void(bool)> onDone) {
  bool available = isRewardedAvailable();
  record("show_rewarded", {{"available", available}}, true);
  if (!available) {
    if (onDone) onDone(false);
    return;
  }
  ++rewarded_;
  // Read once at opening: a scene change during the video alters neither its length nor its
  // auto-close.
  Settings s = effective();
  overlay().openCard(
      overlay().rewarded, s.rewardedVideoSeconds, s.rewardedAutoClose,
      [this, onDone = std::move(onDone)](bool completed) {
        // Set before onDone, so a callback that asks for another video already meets the new wait.
        loadStart_ = engine_.time().unscaledTime;  // the next video loads from now
        engine_.log().info(completed ? "ads: rewarded video completed" : "ads: rewarded video closed early");
        if (onDone) onDone(completed);
      });
}

void AdMediation::closeRewarded() { overlay().closeCard(overlay().rewarded); }
void AdMediation::closeInterstitial() { overlay().closeCard(overlay().interstitial); }

// Looks the service up directly, as overlay() would build the whole overlay just to answer.
bool AdMediation::interstitialOpen() const {
  auto* o = engine_.service<AdOverlay>();
  return o && o->interstitial.open;
}

bool AdMediation::rewardedOpen() const {
  auto* o = engine_.service<AdOverlay>();
  return o && o->rewarded.open;
}

}  // namespace cb
