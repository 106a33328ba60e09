/*
 * Simulates loading and showing ads on a timer. loadAd() gives the object a due time and queues
 * it; the overlay's frame ticker runs tick(), which marks due ads loaded and fires their events. A
 * loaded banner appears by itself, while interstitials and rewarded videos wait for show(), which
 * opens an overlay card and uses up the load. Calls made by the game are written to both the trace
 * and the log.
 */
#include "platform/services/mobile_ads.h"

#include "platform/services/ad_overlay.h"
#include "platform/services/service_settings.h"

namespace cb {

namespace {
const char* kindCall(AdObject::Kind k) {
  switch (k) {
    case AdObject::Kind::Banner: return "sdk_banner";
    case AdObject::Kind::Interstitial: return "sdk_interstitial";
    case AdObject::Kind::Rewarded: return "sdk_rewarded";
  }
  return "sdk_banner";
}
const char* kindName(AdObject::Kind k) {
  switch (k) {
    case AdObject::Kind::Banner: return "banner";
    case AdObject::Kind::Interstitial: return "interstitial";
    case AdObject::Kind::Rewarded: return "rewarded";
  }
  return "banner";
}
// Handlers are optional, and calling an empty std::function would throw.
void fire(const std::function<void()>& f) {
  if (f) f();
}
}  // namespace

// ---------------------------------------------------------------- ad objects

void AdObject::loadAd(const AdRequest&) {
  // Recorded first because with a zero load time startLoad() finishes the load, events included,
  // before it returns.
  sdk_.record(kindCall(kind_), {{"op", "load"}, {"id", unitId_}});
  sdk_.startLoad(*this);
}

void BannerView::destroy() {
  sdk_.record("sdk_destroy", {{"id", unitId_}});
  // The flag turns later loads into no-ops, and the negative loadAt_ makes tick() drop a pending
  // one.
  destroyed_ = true;
  loadAt_ = -1;
  sdk_.showBanner(*this, false);
}

void BannerView::onLoaded() {
  if (!destroyed_) sdk_.showBanner(*this, true);
}

void InterstitialAd::show() {
  sdk_.record("sdk_show", {{"ad", "interstitial"}, {"id", unitId_}, {"loaded", loaded_}});
  if (loaded_) sdk_.showCard(*this);
}

void RewardedVideoAd::show() {
  sdk_.record("sdk_show", {{"ad", "rewarded"}, {"id", unitId_}, {"loaded", loaded_}});
  if (loaded_) sdk_.showCard(*this);
}

// ---------------------------------------------------------------- the SDK

MobileAds::MobileAds(Engine& engine) : engine_(engine) {}

MobileAds::~MobileAds() {
  // Withdraws the registration only if it still points here, so a replacement service stays
  // registered.
  if (engine_.service<MobileAds>() == this) engine_.provide<MobileAds>(nullptr);
}

MobileAds& MobileAds::of(Engine& engine) {
  if (auto* m = engine.service<MobileAds>()) return *m;
  auto made = std::make_shared<MobileAds>(engine);
  const auto& j = serviceSettings(engine, "ads");
  auto sdk = j.find("sdk");
  if (sdk != j.end() && sdk->is_object()) {
    made->settings.loadSeconds = settingNumber(*sdk, "load_seconds", made->settings.loadSeconds);
    made->settings.videoSeconds = settingNumber(*sdk, "video_seconds", made->settings.videoSeconds);
  }
  engine.provide<MobileAds>(made.get());
  // The engine is given a bare pointer; this shared one keeps the object alive after the function
  // returns.
  engine.keptScene().resources.push_back(made);
  return *made;
}

void MobileAds::record(const char* call, nlohmann::ordered_json extra) {
  nlohmann::ordered_json j;
  j["call"] = call;
  std::string line = std::string("ads: ") + call;
  for (auto& [k, v] : extra.items()) {
    j[k] = v;
    // Strings go in without JSON quotes, giving lines such as "ads: sdk_show ad=rewarded id=x
    // loaded=true".
    line += " " + k + "=" + (v.is_string() ? v.get<std::string>() : v.dump());
  }
  engine_.trace().write("ad", std::move(j));
  engine_.log().info(line);
}

void MobileAds::initialize(const std::function<void()>& onDone) {
  initialised_ = true;
  record("sdk_init");
  if (onDone) onDone();
}

std::shared_ptr<BannerView> MobileAds::createBanner(const std::string& unitId, BannerView::Size size,
                                                    BannerView::Position position) {
  record("sdk_banner", {{"op", "create"},
                        {"id", unitId},
                        {"size", size == BannerView::Size::Banner ? "banner" : "medium_rectangle"},
                        {"position", position == BannerView::Position::Top ? "top" : "bottom_left"}});
  auto b = std::make_shared<BannerView>(*this, unitId, size, position);
  // Shared ownership lets a load go on after the caller drops its pointer; startLoad() and
  // showCard() also find the owning pointer here by address.
  objects_.push_back(b);
  return b;
}

std::shared_ptr<InterstitialAd> MobileAds::createInterstitial(const std::string& unitId) {
  record("sdk_interstitial", {{"op", "create"}, {"id", unitId}});
  auto a = std::make_shared<InterstitialAd>(*this, unitId);
  objects_.push_back(a);
  return a;
}

std::shared_ptr<RewardedVideoAd> MobileAds::createRewardedVideo(const std::string& unitId) {
  record("sdk_rewarded", {{"op", "create"}, {"id", unitId}});
  auto a = std::make_shared<RewardedVideoAd>(*this, unitId);
  objects_.push_back(a);
  return a;
}

void MobileAds::startLoad(AdObject& ad) {
  if (ad.destroyed_) return;
  ad.loaded_ = false;
  ad.loadAt_ = engine_.time().unscaledTime + settings.loadSeconds;
  // Loading again before the first load ends queues a second entry and restarts the clock.
  // Whichever entry completes resets loadAt_ to -1, so tick() discards the other.
  for (auto& o : objects_)
    if (o.get() == &ad) loading_.push_back(o);
  if (!ticking_) {
    ticking_ = true;
    AdOverlay::of(engine_).tickers.push_back([this] { tick(); });
  }
  if (settings.loadSeconds <= 0) tick();  // a cached ad: loaded at once
}

void MobileAds::tick() {
  double now = engine_.time().unscaledTime;
  // Uses an index and rereads the size because handlers may call loadAd(), which appends to this
  // vector.
  for (size_t i = 0; i < loading_.size();) {
    auto ad = loading_[i].lock();
    if (!ad || ad->loadAt_ < 0 || ad->destroyed_) {
      loading_.erase(loading_.begin() + long(i));
      continue;
    }
    if (now < ad->loadAt_ - 1e-6) {
      ++i;
      continue;
    }
    // The entry and due time are cleared before any event fires, so a handler can start a new load
    // at once, for instance a retry after failure.
    loading_.erase(loading_.begin() + long(i));
    ad->loadAt_ = -1;
    if (ad->unitId_.empty()) {
      engine_.log().info(std::string("ads: ") + kindName(ad->kind_) +
                         " failed to load: no ad unit identifier");
      fire(ad->events.failedToLoad);
      continue;
    }
    ad->loaded_ = true;
    ad->onLoaded();
    fire(ad->events.loaded);
  }
}

void MobileAds::showBanner(BannerView& b, bool on) {
  AdOverlay& o = AdOverlay::of(engine_);
  bool large = b.size == BannerView::Size::MediumRectangle;
  // One slot per size: if banner B loads after A of the same size, B takes the slot, and
  // destroying A then leaves the strip visible.
  BannerView*& slot = large ? shownLarge_ : shownTop_;
  Entity* e = large ? o.sdkLargeBanner : o.sdkBanner;
  if (on) {
    slot = &b;
    // Each size has its place: the standard banner at the top, the rectangle at the bottom left.
    e->setActive(true);
  } else if (slot == &b) {
    slot = nullptr;
    e->setActive(false);
  }
}

void MobileAds::showCard(AdObject& ad) {
  AdOverlay& o = AdOverlay::of(engine_);
  // The SDK keeps the object alive while its card is up.
  std::shared_ptr<AdObject> keep;
  for (auto& x : objects_)
    if (x.get() == &ad) keep = x;
  // Cleared before the opening event so that a load started by its handler is not wiped out
  // afterwards.
  ad.loaded_ = false;  // an ad object shows once
  fire(ad.events.opening);
  bool video = ad.kind_ == AdObject::Kind::Rewarded;
  // An interstitial gets length 0, so no countdown and no automatic close; a rewarded video gets
  // both. The callback ignores the completed flag, so closed fires for a video cut short too, and
  // its captured pointer keeps the ad alive until then.
  o.openCard(video ? o.sdkRewarded : o.sdkInterstitial, video ? settings.videoSeconds : 0, video,
             [keep](bool) { fire(keep->events.closed); });
}

}  // namespace cb
