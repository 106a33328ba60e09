/*
 * Builds the ad banners and cards once, hidden, and then only switches them on and off. of() makes
 * the canvas in the kept scene and calls build(), which fills the entity pointers and the AdCard
 * records that the other methods work on. openCard() starts a card's clock, onFrame() refreshes
 * the open video cards and ends those that have run out, and closeCard() is the one way a card
 * ends, be it by button, clock or caller. The end callback learns there whether the card was seen
 * through.
 */
#include "platform/services/ad_overlay.h"

#include <cmath>

#include "platform/i18n/i18n.h"
#include "platform/ui/ui.h"

namespace cb {

namespace {

const glm::vec4 kPanel{0.1f, 0.13f, 0.22f, 0.97f};
const glm::vec4 kDim{0.02f, 0.03f, 0.06f, 0.86f};
const glm::vec4 kWhite{1.f};
const glm::vec4 kSoft{0.8f, 0.85f, 0.95f, 1.f};
const glm::vec4 kGold{1.f, 0.78f, 0.15f, 1.f};
const glm::vec4 kGreen{0.18f, 0.72f, 0.35f, 1.f};
const glm::vec4 kBlue{0.16f, 0.55f, 0.95f, 1.f};
const glm::vec4 kOrange{0.95f, 0.45f, 0.12f, 1.f};

// pos is an offset from the anchors. Where the two anchors differ, size is added to the span
// between them: 0 fills it, and a negative value leaves a margin.
Entity* node(Entity* parent, const char* name, glm::vec2 amin, glm::vec2 amax, glm::vec2 pos, glm::vec2 size,
             bool active = true) {
  Entity* e = parent->scene().create(name, parent);
  auto* rt = e->add<RectTransform>();
  rt->anchorMin = amin;
  rt->anchorMax = amax;
  rt->size = size;
  e->setLocalPosition({pos.x, pos.y, 0.f});
  if (!active) e->setActive(false);
  return e;
}

// Touches are ignored unless `catches` is set, so art and labels do not take presses meant for the
// button or backdrop under them.
Image* paint(Entity* e, const char* sprite, glm::vec4 color, bool catches = false) {
  auto* im = e->add<Image>();
  im->sprite = sprite;
  im->color = color;
  im->raycastTarget = catches;
  return im;
}

Text* write(Entity* e, std::string s, float size, glm::vec4 color, const char* align = "center",
            bool bold = false) {
  auto* t = e->add<Text>();
  t->text = std::move(s);
  t->fontSize = size;
  t->color = color;
  t->alignment = align;
  t->bold = bold;
  return t;
}

Entity* fill(Entity* parent, const char* name) { return node(parent, name, {0, 0}, {1, 1}, {0, 0}, {0, 0}); }

void iconLine(Entity* parent, const char* name, glm::vec2 pos, const char* icon, glm::vec4 iconColor,
              std::string label) {
  // 620 wide: beside the card's art it ends inside the card, however long the language's line
  Entity* row = node(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, {620, 70});
  paint(node(row, "icon", {0, 0.5f}, {0, 0.5f}, {35, 0}, {56, 56}), icon, iconColor);
  // In the 620 wide row the label is 530 wide and moved 45 right of centre, so it runs from 90 to
  // the row's right end, clear of the icon, which ends at 63.
  write(node(row, "label", {0, 0}, {1, 1}, {45, 0}, {-90, 0}), std::move(label), 34, kSoft, "middle left");
}

// The parts every card shares: the dimmed screen that takes the touches, the card with its
// ribbon, and the round close button at the screen's top right.
Entity* cardFrame(Entity* parent, const char* name, const char* title, glm::vec4 ribbon,
                  std::function<void()> onClose, Entity** cardOut) {
  Entity* root = fill(parent, name);
  paint(root, "", kDim, true);
  // Hidden until openCard(), which switches this root alone; the children below stay active and
  // follow it.
  root->setActive(false);
  Entity* card = node(root, "card", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -20}, {1100, 680});
  paint(card, "panel", kPanel);
  Entity* rib = node(card, "ribbon", {0.5f, 1}, {0.5f, 1}, {0, -10}, {760, 130});
  paint(rib, "rounded", ribbon);
  write(fill(rib, "title"), title, 60, kWhite, "center", true);
  Entity* badge = node(card, "badge", {0, 1}, {0, 1}, {80, -40}, {96, 52});
  paint(badge, "pill", kGold);
  write(fill(badge, "label"), N_("AD"), 30, {0.1f, 0.08f, 0.02f, 1.f}, "center", true);
  // below the banner's strip (which shows over the cards of a pause), clear of its INSTALL; a
  // finger's size (44 CSS px on a phone held sideways)
  Entity* close = node(root, "Close", {1, 1}, {1, 1}, {-90, -96 - 90}, {124, 124});
  // The centre is 186 below the screen's top and the radius 62, so the button starts at 124, 28
  // under the banner strip. The circle takes the press; the icon on it does not.
  paint(close, "circle", {0.07f, 0.09f, 0.15f, 0.95f}, true);
  paint(node(close, "icon", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {56, 56}), "close", kWhite);
  close->add<Button>()->onClick = std::move(onClose);
  *cardOut = card;
  return root;
}

}  // namespace

// The kept scene owns the entity and the service holds a plain pointer to its component.
// keepAcrossLoads keeps both valid when the game changes scenes.
AdOverlay& AdOverlay::of(Engine& engine) {
  if (auto* o = engine.service<AdOverlay>()) return *o;
  Scene& kept = engine.keptScene();
  Entity* root = kept.create("AdsOverlay");
  root->keepAcrossLoads = true;
  auto* canvas = root->add<Canvas>();
  canvas->sortOrder = 1000;       // above every scene's interface
  canvas->clearOfBanner = false;  // it holds the banners
  auto* o = root->add<AdOverlay>();
  engine.provide<AdOverlay>(o);
  o->build();
  return *o;
}

// Unscaled time, so a countdown runs on while the game's own time is slowed or stopped.
double AdOverlay::now() const { return engine().time().unscaledTime; }

// Meant to run once per overlay, from of(): a second run would create all the entities again and
// point the members at the new ones.
void AdOverlay::build() {
  Entity* root = &entity();

  // The smart banner: a strip across the top of the screen.
  banner = node(root, "Banner", {0, 1}, {1, 1}, {0, -48}, {0, 96}, false);
  paint(banner, "", {0.04f, 0.05f, 0.09f, 0.96f}, true);
  paint(node(banner, "edge", {0, 0}, {1, 0}, {0, 2}, {0, 4}), "", kGold);
  Entity* tag = node(banner, "badge", {0, 0.5f}, {0, 0.5f}, {80, 0}, {96, 52});
  paint(tag, "pill", kGold);
  write(fill(tag, "label"), N_("AD"), 30, {0.1f, 0.08f, 0.02f, 1.f}, "center", true);
  paint(node(banner, "icon", {0, 0.5f}, {0, 0.5f}, {180, 0}, {64, 64}), "bus", kOrange);
  write(node(banner, "label", {0, 0}, {1, 1}, {140, 0}, {-480, 0}),
        N_("Coach Express 3D  -  drive the night routes!"), 38, kWhite, "middle left");
  Entity* get = node(banner, "install", {1, 0.5f}, {1, 0.5f}, {-140, 0}, {220, 66});
  paint(get, "pill", kGreen);
  write(fill(get, "label"), N_("INSTALL"), 30, kWhite, "center", true);

  // The SDK's banners: standard at the top, medium rectangle at the bottom left.
  sdkBanner = node(root, "SdkBanner", {0.5f, 1}, {0.5f, 1}, {0, -50}, {640, 100}, false);
  paint(sdkBanner, "rounded", {0.95f, 0.96f, 0.98f, 0.97f}, true);
  Entity* sb = node(sdkBanner, "badge", {0, 1}, {0, 1}, {34, -20}, {52, 28});
  paint(sb, "rounded", kGold);
  write(fill(sb, "label"), N_("Ad"), 20, {0.1f, 0.08f, 0.02f, 1.f}, "center", true);
  paint(node(sdkBanner, "icon", {0, 0.5f}, {0, 0.5f}, {100, 0}, {70, 70}), "gift", kBlue);
  // On the 640 wide banner this is 440 wide and 70 right of centre: from 170, past the icon's end
  // at 135, to 610.
  write(node(sdkBanner, "label", {0, 0}, {1, 1}, {70, 0}, {-200, 0}), N_("Free coins every day!"), 34,
        {0.1f, 0.12f, 0.2f, 1.f}, "middle left", true);
  // Only the two strips at the top are registered, not the large rectangle. This happens just
  // here, so UiSystem has to be a service before the overlay is first asked for.
  if (auto* ui = engine().service<UiSystem>()) {
    ui->addBanner(banner);
    ui->addBanner(sdkBanner);
  }
  // Anchored to the lower left corner by its centre: 330 less half of 600 leaves 30 at the side,
  // and 290 less half of 500 leaves 40 below.
  sdkLargeBanner = node(root, "SdkLargeBanner", {0, 0}, {0, 0}, {330, 290}, {600, 500}, false);
  paint(sdkLargeBanner, "panel", {0.95f, 0.96f, 0.98f, 0.97f}, true);
  Entity* lb = node(sdkLargeBanner, "badge", {0, 1}, {0, 1}, {44, -26}, {64, 36});
  paint(lb, "rounded", kGold);
  write(fill(lb, "label"), N_("Ad"), 24, {0.1f, 0.08f, 0.02f, 1.f}, "center", true);
  paint(node(sdkLargeBanner, "art", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 50}, {220, 220}), "bus", kOrange);
  write(node(sdkLargeBanner, "label", {0, 0}, {1, 0}, {0, 90}, {-40, 80}), N_("Coach Express 3D"), 44,
        {0.1f, 0.12f, 0.2f, 1.f}, "center", true);

  // The close button keeps a reference to `card`, so it must be a member of the overlay, never a
  // local. `video` picks the layout and also which pointers get set: without a countdown,
  // refresh() leaves the card alone.
  auto makeCard = [&](AdCard& card, const char* name, const char* title, glm::vec4 ribbon, bool video) {
    Entity* c = nullptr;
    card.root = cardFrame(
        root, name, title, ribbon, [this, &card] { closeCard(card); }, &c);
    if (!video) {
      paint(node(c, "art", {0.5f, 0.5f}, {0.5f, 0.5f}, {-300, 10}, {300, 300}), "bus", kOrange);
      write(node(c, "game", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 120}, {660, 90}), N_("Coach Express 3D"), 50,
            kWhite, "middle left", true);
      iconLine(c, "line1", {230, 30}, "star", kGold, N_("Rated 4.8 by 2 million drivers"));
      iconLine(c, "line2", {230, -50}, "gift", kGreen, N_("Free to play - new city every week"));
      Entity* inst = node(c, "install", {0.5f, 0}, {0.5f, 0}, {0, 120}, {460, 110});
      paint(inst, "rounded", kGreen);
      write(fill(inst, "label"), N_("INSTALL NOW"), 44, kWhite, "center", true);
      card.caption = write(node(c, "caption", {0.5f, 0}, {0.5f, 0}, {0, 30}, {900, 40}),
                           N_("Tap  X  to return to the game"), 28, kSoft);
    } else {
      Entity* screen = node(c, "screen", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 60}, {900, 300});
      paint(screen, "rounded", {0.03f, 0.04f, 0.08f, 1.f});
      paint(node(screen, "art", {0.5f, 0.5f}, {0.5f, 0.5f}, {-250, 0}, {220, 220}), "video", kBlue);
      write(node(screen, "game", {0.5f, 0.5f}, {0.5f, 0.5f}, {140, 40}, {600, 80}), N_("Coach Express 3D"),
            46, kWhite, "center", true);
      write(node(screen, "sub", {0.5f, 0.5f}, {0.5f, 0.5f}, {140, -40}, {600, 60}), N_("Video ad playing..."),
            34, kSoft);
      Entity* bar = node(c, "bar", {0.5f, 0}, {0.5f, 0}, {0, 200}, {900, 26});
      paint(bar, "pill", {1, 1, 1, 0.12f});
      card.progress = node(bar, "fill", {0, 0.5f}, {0, 0.5f}, {0, 0}, {0, 26});
      // Pivot on the left edge, so that widening the fill makes it grow to the right only. Its
      // full width is the bar's 900, a number refresh() repeats; change them together.
      card.progress->get<RectTransform>()->pivot = {0, 0.5f};
      paint(card.progress, "pill", kGold);
      Entity* cd = node(c, "countdown", {0.5f, 0}, {0.5f, 0}, {0, 130}, {900, 70});
      paint(node(cd, "icon", {0.5f, 0.5f}, {0.5f, 0.5f}, {-360, 0}, {58, 58}), "coin", kGold);
      // Empty here; refresh() writes it when the card opens, before it is first seen.
      card.countdown = write(fill(cd, "label"), "", 44, kWhite, "center", true);
      card.caption = write(node(c, "caption", {0.5f, 0}, {0.5f, 0}, {0, 60}, {900, 40}),
                           N_("Closing early forfeits the reward"), 28, kSoft);
    }
  };
  makeCard(interstitial, "Interstitial", N_("ADVERTISEMENT"), kBlue, false);
  makeCard(rewarded, "Rewarded", N_("WATCH & EARN"), kGreen, true);
  makeCard(sdkInterstitial, "SdkInterstitial", N_("ADVERTISEMENT"), kBlue, false);
  makeCard(sdkRewarded, "SdkRewarded", N_("WATCH & EARN"), kGreen, true);
}

void AdOverlay::openCard(AdCard& card, double seconds, bool autoClose, std::function<void(bool)> onEnd) {
  // A second request for an open card does not restart it: its seconds and autoClose are dropped,
  // and its callback is chained after the earlier one. Both get the same result from the one
  // closing.
  if (card.open) {
    if (onEnd) {
      auto before = std::move(card.onEnd);
      card.onEnd = [before, onEnd](bool done) {
        if (before) before(done);
        onEnd(done);
      };
    }
    return;
  }
  card.open = true;
  card.openedAt = now();
  card.length = seconds;
  card.autoClose = autoClose;
  card.onEnd = std::move(onEnd);
  card.root->setActive(true);
  // Needs openedAt and length set above; it replaces the texts and bar width left from the last
  // showing.
  refresh(card);
}

void AdOverlay::closeCard(AdCard& card) {
  // Makes a repeated close harmless: the callback runs once per opening.
  if (!card.open) return;
  // A card without a length, such as the interstitial, counts as completed whenever it is closed.
  // A timed one does so only if its time is up.
  bool completed = card.length <= 0 || card.finished(now());
  card.open = false;
  card.root->setActive(false);
  // The callback is taken out and the card marked closed before it runs, so it may open the same
  // card again without its new onEnd being wiped.
  auto done = std::move(card.onEnd);
  card.onEnd = nullptr;
  if (done) done(completed);
}

void AdOverlay::refresh(AdCard& card) {
  if (!card.countdown) return;
  // Rounded up for display: 4.2 s left reads 5, and the text does not reach 0 while time remains.
  // The small subtraction keeps a hair over 4.0 from reading 5.
  double left = std::max(0.0, card.length - (now() - card.openedAt));
  bool over = card.finished(now());
  card.countdown->text = over ? N_("Reward earned!")
                              : i18n::trn("Reward in %d s", "Reward in %d s", int(std::ceil(left - 1e-6)));
  if (card.caption)
    card.caption->text =
        over ? N_("Tap  X  to collect your reward") : N_("Closing early forfeits the reward");
  // Two seconds into a five second video the fill is 900 * 0.4 = 360 wide. The length check avoids
  // dividing by zero, and min() holds the fill inside the bar when a finished card stays open.
  if (card.progress && card.length > 0)
    card.progress->get<RectTransform>()->size.x =
        float(900.0 * std::min(1.0, (now() - card.openedAt) / card.length));
}

void AdOverlay::onFrame() {
  // Just the video cards have a clock; the interstitials stay up until something closes them.
  for (AdCard* c : {&rewarded, &sdkRewarded}) {
    if (!c->open) continue;
    refresh(*c);
    // Without autoClose a finished card stays up with its "collect" caption, and the reward
    // callback waits for the close.
    if (c->autoClose && c->finished(now())) closeCard(*c);
  }
  // Run after the cards, so tickers see this frame's closings. The size is read again each round,
  // so one appended by an earlier ticker also runs in this frame.
  for (size_t i = 0; i < tickers.size(); ++i) tickers[i]();
}

}  // namespace cb
