/*
 * Picks at most one first-time hint per frame and runs its card from onLateFrame. onBegin must run
 * first, since it caches the scene's signals and HUD for the distance tests. Each frame then notes
 * the input device, works out whether the bus is being driven, and either keeps the current hint
 * going or looks for the next one that is unseen and due. showing_ holds the current Kind as an
 * int, or -1 for none; until_ and nextAt_ are engine times that end a hint and hold back the next.
 */
#include "level/hints.h"

#include <algorithm>
#include <cmath>

#include "level/gameplay.h"
#include "level/hud.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/i18n/i18n.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/ui.h"
#include "state/aids_keys.h"
#include "traffic/traffic_light.h"

namespace cb {

namespace {

void show(Entity* e, bool on) {
  if (e && e->activeSelf() != on) e->setActive(on);
}

// Height is left out, so a signal head high above the road counts by its ground distance: (0, 0,
// 0) to (3, 10, 4) gives 5.
float flatDistance(const glm::vec3& a, const glm::vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

const char* Hints::key(Kind k) {
  switch (k) {
    case Kind::Drive: return keys::HintDrive;
    case Kind::Doors: return keys::HintDoors;
    case Kind::Signal: return keys::HintSignal;
    case Kind::Camera: return keys::HintCamera;
  }
  return keys::HintDrive;
}

// Only the Drive hint depends on the device; the others ignore `d`.
std::string Hints::text(Kind k, Device d) {
  switch (k) {
    case Kind::Drive:
      if (d == Device::Keys) return N_("Up or W to drive, Left and Right to steer, Space brakes");
      if (d == Device::Pad) return N_("Right trigger to drive, the left stick steers");
      return N_("Hold GO, steer with the wheel");
    case Kind::Doors: return N_("Stop in the bay and tap OPEN");
    case Kind::Signal: return N_("Red lights cost 5 coins");
    case Kind::Camera: return N_("Tap the camera to change the view");
  }
  return "";
}

// The signals are gathered once as raw pointers, so one added to the scene later is not considered
// until this runs again. With several Huds the last one found is used.
void Hints::onBegin() {
  lights_.clear();
  hud_ = nullptr;
  if (Scene* scene = engine().scene()) {
    for (TrafficLight* t : scene->all<TrafficLight>()) lights_.push_back(t);
    for (Hud* h : scene->all<Hud>()) hud_ = h;
  }
  show(card.get(), false);
}

// Touch or mouse wins over keys, and keys over the pad. With nothing in use device_ keeps its last
// value, so the wording doesn't flip back when the player lets go.
void Hints::trackDevice() {
  Input* in = engine().service<Input>();
  if (!in) return;
  if (in->touchCount() > 0 || in->mouseHeld()) {
    device_ = Device::Touch;
    return;
  }
  for (const char* k : {"Up", "Down", "Left", "Right", "W", "A", "S", "D", "Space"})
    if (in->keyHeld(k)) {
      device_ = Device::Keys;
      return;
    }
  if (in->padStick("lx") != 0 || in->padStick("ly") != 0 || in->padValue("rt") > 0.2f ||
      in->padValue("lt") > 0.2f)
    device_ = Device::Pad;
}

// Reads GamePlay::instance without a null check: onLateFrame calls it only once the instance and
// its bus are known to exist.
bool Hints::due(Kind k, const Entity& bus) {
  GamePlay* gp = GamePlay::instance;
  switch (k) {
    case Kind::Drive: return true;
    case Kind::Doors: {
      // level.count starts at 1 while the children start at 0, so a count of 0 must be turned away
      // before the lookup below.
      if (gp->openWorld() || gp->level.count < 1 || !gp->level.levels) return false;
      Entity* root = gp->level.levels->child(gp->level.count - 1);
      Entity* pick = root ? root->childByName("pickup") : nullptr;
      Entity* marker = pick ? pick->childByName("marker") : nullptr;
      // Metres left along the road, as the guidance pill counts them (the stop may lie just
      // across a block from a bus with the block still to go round).
      float left =
          hud_ && !hud_->towardsDropOff() && hud_->shownDistance() >= 0
              ? hud_->shownDistance()
              : flatDistance(marker ? marker->worldPosition() : bus.worldPosition(), bus.worldPosition());
      // A missing marker gives a distance of 0 above, so it has to be tested here too. By road
      // distance, a stop 60 m off across a block but 240 m by road is not yet within 90.
      return marker && marker->activeInHierarchy() && left < doorsWithin;
    }
    case Kind::Signal:
      for (TrafficLight* t : lights_)
        if (t->entity().activeInHierarchy() &&
            flatDistance(t->entity().worldPosition(), bus.worldPosition()) < signalWithin)
          return true;
      return false;
    // Counted from the first driving frame and not restarted by stops: first driven at 100, due
    // from 125 with cameraAfter at 25.
    case Kind::Camera: return drivingSince_ >= 0 && engine().time().time - drivingSince_ >= cameraAfter;
  }
  return false;
}

// onLateFrame calls this every frame while hints are off, so nextAt_ moves only if a hint was
// really up; otherwise the gap would be pushed ahead without end.
void Hints::Dismiss() {
  if (showing_ >= 0) nextAt_ = engine().time().time + gap;  // so the next is seen as a new one
  showing_ = -1;
  show(card.get(), false);
}

// Shows the card (or not), stepping aside for a note that shows where it stands.
void Hints::place(bool visible) {
  auto* ui = engine().service<UiSystem>();
  // nothing to lay out while none of them shows (the usual case)
  bool noted = std::any_of(yields.begin(), yields.end(),
                           [](const Ref<Entity>& y) { return y && y->activeInHierarchy(); });
  if (visible && ui && card && noted) {
    // where it stands: laid out as shown (once, or while it shows: the screen may turn)
    if (!placed_ || card->activeSelf()) {
      // The card is switched on before it is measured. Once hidden, the stored cardRect_ serves
      // for the overlap test, so the card need not be shown again just to find its place.
      show(card.get(), true);
      UiRect r;
      if (ui->screenRect(card.get(), r)) cardRect_ = r, placed_ = true;
    }
    for (const Ref<Entity>& y : yields) {
      UiRect o;
      if (placed_ && y && y->activeInHierarchy() && ui->screenRect(y.get(), o) && o.overlaps(cardRect_))
        visible = false;
    }
  }
  show(card.get(), visible);
}

void Hints::onLateFrame() {
  trackDevice();
  GamePlay* gp = GamePlay::instance;
  PrefsStore& prefs = engine().prefs();
  bool covered = false;
  for (const Ref<Entity>& c : covers)
    if (c && c->activeInHierarchy()) covered = true;

  // Driving: the bus is in play and the driving controls are up (not on foot, not at a stop).
  bool driving = gp && gp->bus.player && gp->bus.player->activeInHierarchy() &&
                 !(gp->hud.canvas && gp->hud.canvas->activeInHierarchy()) && !gp->result.chkComp &&
                 !gp->result.faeel &&
                 ((gp->hud.drvcanvas && gp->hud.drvcanvas->activeInHierarchy()) ||
                  (gp->hud.drvcanvas1 && gp->hud.drvcanvas1->activeInHierarchy()));
  if (driving && drivingSince_ < 0) drivingSince_ = engine().time().time;
  if (prefs.getInt(keys::HintsOff) == 1 || !gp) {
    Dismiss();
    return;
  }
  if (showing_ >= 0) {
    // until_ is fixed when the hint appears, so time spent covered or stepping aside counts
    // against it.
    if (engine().time().time >= until_) {
      Dismiss();
    } else {
      // The wording follows a change of device while the card is up, say from touch to keys.
      if (Kind(showing_) == Kind::Drive && label) {
        std::string t = text(Kind::Drive, device_);
        if (label->text != t) label->setText(t);
      }
      place(!covered);
      return;
    }
  }
  if (covered || !driving || engine().time().time < nextAt_) return;
  // The order is the priority: Drive is due at once, so an unseen Drive hint comes before the
  // rest. The return below limits this to one new hint a frame.
  for (Kind k : {Kind::Drive, Kind::Doors, Kind::Signal, Kind::Camera}) {
    if (prefs.getInt(key(k)) == 1 || !due(k, *gp->bus.player)) continue;
    // Marked as seen before the card is placed, so a hint that has to step aside at once still
    // counts as shown.
    prefs.setInt(key(k), 1);
    showing_ = int(k);
    // With the defaults, a hint shown at 40 ends at 49, and the next can come from 52.
    until_ = engine().time().time + seconds;
    if (label) label->setText(text(k, device_));
    place(true);
    return;
  }
}

void registerHintTypes(Registry& reg) {
  // These strings are the names the fields and the action are registered under; renaming a member
  // leaves them alone, while changing a string changes what the content must use.
  reg.type<Hints>("Hints")
      .field("card", &Hints::card)
      .field("label", &Hints::label)
      .field("covers", &Hints::covers)
      .field("yields", &Hints::yields)
      .field("seconds", &Hints::seconds)
      .field("doorsWithin", &Hints::doorsWithin)
      .field("signalWithin", &Hints::signalWithin)
      .field("cameraAfter", &Hints::cameraAfter)
      .field("gap", &Hints::gap)
      .action("Dismiss", &Hints::Dismiss);
}

}  // namespace cb
