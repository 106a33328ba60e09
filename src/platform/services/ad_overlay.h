#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"

namespace cb {

class Text;

// A full-screen ad card: it covers every touch until its close button ("<card>/Close") is
// pressed. A card with a countdown reports completed only when the countdown ran out.
struct AdCard {
  Entity* root = nullptr;
  Text* countdown = nullptr;  // cards with a video only
  Text* caption = nullptr;
  Entity* progress = nullptr;
  bool open = false;
  double openedAt = 0;  // unscaled time: the cards also run on the pause card (time scale 0.0001)
  double length = 0;    // 0: no countdown
  bool autoClose = false;
  std::function<void(bool completed)> onEnd;

  bool finished(double now) const { return length > 0 && now - openedAt >= length - 1e-6; }
};

// The stand-ins' drawing: the canvas "/AdsOverlay" among the kept entities, above every scene's
// interface. It holds the mediation package's banner strip and cards and the mobile-ads SDK's
// banners and cards; its frame hook runs their clocks in unscaled time.
class AdOverlay : public Component {
 public:
  static constexpr const char* kPath = "/AdsOverlay";
  static AdOverlay& of(Engine& engine);

  Entity* banner = nullptr;          // the mediation's smart banner, top
  Entity* sdkBanner = nullptr;       // SDK standard banner, top
  Entity* sdkLargeBanner = nullptr;  // SDK medium rectangle, bottom left
  AdCard interstitial, rewarded, sdkInterstitial, sdkRewarded;

  // Opens a card (a second open of an open card keeps its clock and chains the callbacks).
  void openCard(AdCard& card, double seconds, bool autoClose, std::function<void(bool)> onEnd);
  // Closes a card as its close button does: completed when its countdown has run out.
  void closeCard(AdCard& card);
  double now() const;

  // Work for every frame (the SDK's loads).
  std::vector<std::function<void()>> tickers;

  void onFrame() override;

 private:
  void build();
  void refresh(AdCard& card);
};

}  // namespace cb
