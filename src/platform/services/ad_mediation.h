#pragma once
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"

namespace cb {

// The ad-mediation package's local stand-in. Every call is traced
// ({"kind":"ad","call":"show_banner",...}) and logged; nothing reaches a network.
// This first form keeps the state the calls leave (banner up, counts) and draws nothing.
class AdMediation {
 public:
  enum class BannerPosition { Top, Bottom };
  enum class BannerType { Smart, Standard };

  // Settings; the current scene may override them under "settings": {"ads": {...}}.
  struct Settings {
    bool rewardedAvailable = true;  // what isRewardedAvailable() answers
    bool rewardedCompleted = true;  // the flag a shown rewarded video reports
  };

  explicit AdMediation(Engine& engine);
  ~AdMediation();

  // The single instance for `engine`: the one provided, or one made on first use (owned by the
  // engine's kept scene, so it lives until shutdown).
  static AdMediation& of(Engine& engine);

  void init();
  void showBanner(BannerPosition position = BannerPosition::Top, BannerType type = BannerType::Smart);
  void hideBanner();
  void showInterstitial(std::function<void()> onClosed = {});
  // The callback gets whether the video was watched to the end; it runs before this returns.
  void showRewarded(std::function<void(bool completed)> onDone);
  // Asked every physics step by the store, so it is neither traced nor logged.
  bool isRewardedAvailable() const { return effective().rewardedAvailable; }

  Settings settings;

  // --- state, for tests and the later drawing
  bool initialised() const { return initialised_; }
  bool bannerShown() const { return bannerShown_; }
  int interstitialCount() const { return interstitials_; }
  int rewardedCount() const { return rewarded_; }

  // `settings` with the current scene's "ads" overrides applied.
  Settings effective() const;

 private:
  void record(const char* call, nlohmann::ordered_json extra = nlohmann::ordered_json::object());

  Engine& engine_;
  bool initialised_ = false;
  bool bannerShown_ = false;
  int interstitials_ = 0;
  int rewarded_ = 0;
};

}  // namespace cb
