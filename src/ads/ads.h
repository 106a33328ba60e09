#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/services/mobile_ads.h"

namespace cb {

class Registry;

// AdsManagers (ads_managers.cpp).
void registerAdsTypes(Registry& reg);

// The ad manager: drives the mobile-ads SDK directly. It keeps its entity across scene loads,
// asks for a small banner when it is created, offers buttons for each kind of ad (banners and
// interstitials silent once "Ads_Removed" is set) and quits the app on the back key.
class AdsManagers : public Component {
 public:
  // Authored settings; content/settings.json ("ads" -> "sdk") fills the ones the scene leaves empty.
  std::string appID, bannerID, LargebannerID, interstitialID, videoID;

  std::shared_ptr<BannerView> banner;
  std::shared_ptr<InterstitialAd> interstitial;
  std::shared_ptr<RewardedVideoAd> rewardedVideo;

  ~AdsManagers() override;
  void onCreate() override;
  void onBegin() override;
  void onLateFrame() override;

  void Show_Small_Banner();
  void Show_Large_Banner();
  void Show_Intersitial();
  void Show_Reward_Video();
  void HideBanner();

  void RequestBanner();
  void RequestLargeBanner();
  void RequestInterstitial();
  void RequestRewardBseVideo();
  void ShowBannerAd();
  void ShowintersitialAd();
  void ShowVideoAd();

  void HandleOnAdLoaded();
  void HandleOnAdFailedToLoad() {}
  void HandleOnAdOpened();
  void HandleOnAdClosed();

 private:
  bool adsRemoved() const;
  AdEvents handlers();
  void attach(const std::shared_ptr<AdObject>& ad);
  std::vector<std::weak_ptr<AdObject>> attached_;
};

}  // namespace cb
