/*
 * Puts up banner, interstitial and rewarded ads through the MobileAds service, making a new ad
 * object for each request. Creation fills in the identifiers and may ask for the first banner;
 * from then on the registered show actions each make an ad, load it and, for the full-screen
 * kinds, show it. The ads' callbacks capture the component itself, so it keeps weak references to
 * the ads it has attached and clears those callbacks in its destructor.
 */
#include "ads/ads.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs_store.h"
#include "platform/services/service_settings.h"
#include "state/keys.h"

namespace cb {

namespace {
void fromSettings(std::string& field, const nlohmann::json& sdk, const char* key) {
  if (field.empty()) field = settingString(sdk, key, "");
}
}  // namespace

// The SDK keeps the ad objects; their events must not reach a manager that has gone.
AdsManagers::~AdsManagers() {
  // An ad already freed fails to lock and is skipped. The list also covers ads that a later
  // request has replaced in the banner and interstitial fields.
  for (auto& w : attached_)
    if (auto ad = w.lock()) ad->events = {};
}

// Read from the store at each call, so a change of the flag counts from the next show action; any
// non-zero value means removed.
bool AdsManagers::adsRemoved() const { return engine().prefs().getInt(keys::Ads_Removed) != 0; }

void AdsManagers::onCreate() {
  Engine& e = engine();
  // The identifiers are settings; the scene may name its own.
  const auto& ads = serviceSettings(e, "ads");
  auto it = ads.find("sdk");
  // Without an "sdk" object the fields stay as the scene set them.
  if (it != ads.end() && it->is_object()) {
    fromSettings(appID, *it, "app_id");
    fromSettings(bannerID, *it, "banner_id");
    fromSettings(LargebannerID, *it, "large_banner_id");
    fromSettings(interstitialID, *it, "interstitial_id");
    fromSettings(videoID, *it, "video_id");
  }
  // Only a root entity can be kept; the manager's entity is one by content.
  entity().keepAcrossLoads = true;
  // All five identifiers must be set, though only bannerID is used here: with just videoID empty,
  // no banner is requested at creation.
  bool ids = !appID.empty() && !bannerID.empty() && !LargebannerID.empty() && !interstitialID.empty() &&
             !videoID.empty();
  if (ids && !adsRemoved()) {
    RequestBanner();
    ShowBannerAd();
  }
}

void AdsManagers::onBegin() {
  MobileAds::of(engine()).initialize([] {});
}

void AdsManagers::onLateFrame() {
  // The service lookup can give null, so it is tested before the key is read.
  if (auto* in = engine().service<Input>(); in && in->keyPressed("Escape")) engine().quit(0);
}

void AdsManagers::Show_Small_Banner() {
  if (adsRemoved()) return;
  RequestBanner();
  ShowBannerAd();
}

void AdsManagers::Show_Large_Banner() {
  if (adsRemoved()) return;
  RequestLargeBanner();
  ShowBannerAd();
}

void AdsManagers::Show_Intersitial() {
  if (adsRemoved()) return;
  RequestInterstitial();
  ShowintersitialAd();
}

// Removing ads removes the ones forced on the player; a video he asks for still plays.
void AdsManagers::Show_Reward_Video() {
  RequestRewardBseVideo();
  ShowVideoAd();
}

// The reference stays, so a second hide destroys the same banner again.
void AdsManagers::HideBanner() {
  if (banner) banner->destroy();
}

void AdsManagers::attach(const std::shared_ptr<AdObject>& ad) {
  // The handlers go in before the caller loads the ad, so an event raised during loadAd still
  // finds them.
  ad->events = handlers();
  attached_.push_back(ad);
}

AdEvents AdsManagers::handlers() {
  return {.loaded = [this] { HandleOnAdLoaded(); },
          .failedToLoad = [this] { HandleOnAdFailedToLoad(); },
          .opening = [this] { HandleOnAdOpened(); },
          .closed = [this] { HandleOnAdClosed(); }};
}

void AdsManagers::RequestBanner() {
  banner =
      MobileAds::of(engine()).createBanner(bannerID, BannerView::Size::Banner, BannerView::Position::Top);
  attach(banner);
}

void AdsManagers::RequestLargeBanner() {
  // Both sizes share the banner field, so HideBanner acts on whichever was requested last.
  banner = MobileAds::of(engine()).createBanner(LargebannerID, BannerView::Size::MediumRectangle,
                                                BannerView::Position::BottomLeft);
  attach(banner);
}

void AdsManagers::RequestInterstitial() {
  interstitial = MobileAds::of(engine()).createInterstitial(interstitialID);
  attach(interstitial);
  interstitial->loadAd(AdRequest{});
}

void AdsManagers::RequestRewardBseVideo() {
  rewardedVideo = MobileAds::of(engine()).createRewardedVideo(videoID);
  // This ad is never passed to attach, so its events do not reach the handlers here and the
  // destructor has nothing to clear on it.
  rewardedVideo->loadAd(AdRequest{});
}

void AdsManagers::ShowBannerAd() {
  if (banner) banner->loadAd(AdRequest{});
}

void AdsManagers::ShowintersitialAd() {
  // Only an ad that is loaded at this moment is shown; the loaded event just writes a log line.
  if (interstitial && interstitial->isLoaded()) interstitial->show();
}

void AdsManagers::ShowVideoAd() {
  if (rewardedVideo && rewardedVideo->isLoaded()) rewardedVideo->show();
}

void AdsManagers::HandleOnAdLoaded() { log("HandleAdLoaded event received"); }
void AdsManagers::HandleOnAdOpened() { log("HandleAdOpened event received"); }
void AdsManagers::HandleOnAdClosed() { log("HandleAdClosed event received"); }

void registerAdsTypes(Registry& reg) {
  // These strings are the names content uses for the type, its fields and its actions, so their
  // odd spellings must stay in step with the content.
  reg.type<AdsManagers>("AdsManagers")
      .field("appID", &AdsManagers::appID)
      .field("bannerID", &AdsManagers::bannerID)
      .field("LargebannerID", &AdsManagers::LargebannerID)
      .field("interstitialID", &AdsManagers::interstitialID)
      .field("videoID", &AdsManagers::videoID)
      .action("Show_Small_Banner", &AdsManagers::Show_Small_Banner)
      .action("Show_Large_Banner", &AdsManagers::Show_Large_Banner)
      .action("Show_Intersitial", &AdsManagers::Show_Intersitial)
      .action("Show_Reward_Video", &AdsManagers::Show_Reward_Video)
      .action("HideBanner", &AdsManagers::HideBanner);
}

}  // namespace cb
