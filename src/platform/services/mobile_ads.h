#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"

namespace cb {

class AdOverlay;
class MobileAds;

// The mobile-ads SDK's local stand-in. Ad objects load in `loadSeconds` (a setting, "sdk" in
// the "ads" settings) of unscaled time; an empty ad unit identifier fails to load. Loaded
// banners show on the overlay ("/AdsOverlay/SdkBanner" at the top, ".../SdkLargeBanner" at
// the bottom left); shown interstitials and rewarded videos are cards ("/AdsOverlay/
// SdkInterstitial", "/AdsOverlay/SdkRewarded") closed by their "Close" child. Calls are traced
// as kind "ad": sdk_init, sdk_banner, sdk_interstitial, sdk_rewarded (creating the object,
// "op":"create", and loading a request into it, "op":"load"), sdk_show and sdk_destroy.
struct AdRequest {};  // a default request: the stand-in needs nothing in it

struct AdEvents {
  std::function<void()> loaded, failedToLoad, opening, closed;
};

class AdObject {
 public:
  enum class Kind { Banner, Interstitial, Rewarded };
  AdObject(MobileAds& sdk, Kind kind, std::string unitId)
      : sdk_(sdk), kind_(kind), unitId_(std::move(unitId)) {}
  virtual ~AdObject() = default;

  AdEvents events;
  void loadAd(const AdRequest& request);
  bool isLoaded() const { return loaded_; }
  bool loading() const { return loadAt_ >= 0; }
  const std::string& unitId() const { return unitId_; }
  Kind kind() const { return kind_; }

 protected:
  friend class MobileAds;
  virtual void onLoaded() {}
  MobileAds& sdk_;
  Kind kind_;
  std::string unitId_;
  bool loaded_ = false;
  bool destroyed_ = false;
  double loadAt_ = -1;
};

class BannerView : public AdObject {
 public:
  enum class Size { Banner, MediumRectangle };
  enum class Position { Top, BottomLeft };
  BannerView(MobileAds& sdk, std::string unitId, Size size, Position position)
      : AdObject(sdk, Kind::Banner, std::move(unitId)), size(size), position(position) {}
  const Size size;
  const Position position;
  void destroy();
  bool shown() const { return loaded_ && !destroyed_; }

 private:
  void onLoaded() override;
};

class InterstitialAd : public AdObject {
 public:
  InterstitialAd(MobileAds& sdk, std::string unitId) : AdObject(sdk, Kind::Interstitial, std::move(unitId)) {}
  void show();
};

class RewardedVideoAd : public AdObject {
 public:
  RewardedVideoAd(MobileAds& sdk, std::string unitId) : AdObject(sdk, Kind::Rewarded, std::move(unitId)) {}
  void show();
};

class MobileAds {
 public:
  struct Settings {
    double loadSeconds = 1;   // how long a request takes to load
    double videoSeconds = 5;  // a rewarded video's length
  };

  explicit MobileAds(Engine& engine);
  ~MobileAds();
  static MobileAds& of(Engine& engine);

  void initialize(const std::function<void()>& onDone);
  std::shared_ptr<BannerView> createBanner(const std::string& unitId, BannerView::Size size,
                                           BannerView::Position position);
  std::shared_ptr<InterstitialAd> createInterstitial(const std::string& unitId);
  std::shared_ptr<RewardedVideoAd> createRewardedVideo(const std::string& unitId);

  Settings settings;
  bool initialised() const { return initialised_; }
  Engine& engine() const { return engine_; }

  // Used by the ad objects.
  void record(const char* call, nlohmann::ordered_json extra = nlohmann::ordered_json::object());
  void startLoad(AdObject& ad);
  void showBanner(BannerView& b, bool on);
  void showCard(AdObject& ad);

 private:
  void tick();
  Engine& engine_;
  bool initialised_ = false;
  std::vector<std::weak_ptr<AdObject>> loading_;
  std::vector<std::shared_ptr<AdObject>> objects_;  // kept alive while the SDK has them
  BannerView* shownTop_ = nullptr;
  BannerView* shownLarge_ = nullptr;
  bool ticking_ = false;
};

}  // namespace cb
