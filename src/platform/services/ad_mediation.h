#pragma once
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"

namespace cb {

class AdOverlay;

// The ad-mediation package's local stand-in, drawn in the window on the overlay canvas
// "/AdsOverlay": the smart banner strip at the top ("/AdsOverlay/Banner"), the interstitial
// card ("/AdsOverlay/Interstitial", closed by ".../Close") and the rewarded-video card
// ("/AdsOverlay/Rewarded", with a countdown; ".../Close" ends it). Every call is traced
// ({"kind":"ad","call":"show_banner",...}) and logged; nothing reaches a network. With
// "Ads_Removed" set the calls are still traced, marked "silenced", and nothing is shown, but
// for the rewarded video, which the player asks for himself.
class AdMediation {
 public:
  enum class BannerPosition { Top, Bottom };
  enum class BannerType { Smart, Standard };

  // From "ads" in <content>/settings.json; the current scene may override them under
  // "settings": {"ads": {...}}.
  struct Settings {
    std::string bannerId, interstitialId, rewardedId;
    double rewardedLoadSeconds = 3;   // a video is available this long after init (and after each showing)
    double rewardedVideoSeconds = 5;  // the video's length
    bool rewardedAutoClose = true;    // the card closes itself when the video has run to its end
  };

  explicit AdMediation(Engine& engine);
  ~AdMediation();

  // The single instance for `engine`: the one provided, or one made on first use (owned by the
  // engine's kept scene, so it lives until shutdown).
  static AdMediation& of(Engine& engine);

  void init();
  void showBanner(BannerPosition position = BannerPosition::Top, BannerType type = BannerType::Smart);
  void hideBanner();
  // The card stays up until its close button is pressed; `onClosed` runs then.
  void showInterstitial(std::function<void()> onClosed = {});
  // The callback runs when the card ends: true only when the video ran to its end. With no
  // video available (still loading, ads removed) it runs at once with false.
  void showRewarded(std::function<void(bool completed)> onDone);
  // Asked every physics step by the store, so it is neither traced nor logged.
  bool isRewardedAvailable() const;

  // Closes the rewarded video now, as its close button does (scripts and tests).
  void closeRewarded();
  void closeInterstitial();

  Settings settings;

  bool initialised() const { return initialised_; }
  bool bannerShown() const { return bannerShown_; }
  bool interstitialOpen() const;
  bool rewardedOpen() const;
  int interstitialCount() const { return interstitials_; }
  int rewardedCount() const { return rewarded_; }

  // `settings` with the current scene's "ads" overrides applied.
  Settings effective() const;

 private:
  // optIn: a call the player asked for (the rewarded video), never silenced.
  void record(const char* call, nlohmann::ordered_json extra = nlohmann::ordered_json::object(),
              bool optIn = false);
  bool silenced() const;
  AdOverlay& overlay();

  Engine& engine_;
  bool initialised_ = false;
  bool bannerShown_ = false;
  int interstitials_ = 0;
  int rewarded_ = 0;
  mutable double loadStart_ = -1;  // unscaled time the current video started loading
};

}  // namespace cb
