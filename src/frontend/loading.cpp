/*
 * Runs the start-up wait and then branches on the stored "rate" value: nonzero goes straight to
 * the daily rewards, zero brings in the rating panel.
 */
#include "frontend/loading.h"

#include "frontend/widgets.h"
#include "platform/audio/sound.h"
#include "platform/core/engine.h"
#include "platform/prefs/prefs_store.h"
#include "platform/services/ad_mediation.h"
#include "platform/services/web_links.h"
#include "state/keys.h"
#include "state/volume.h"

namespace cb {

namespace {
const char* kDailyRewards = "Daily Rewards Landscape";
}

void Loading::onBegin() {
  Engine& e = engine();
  e.setTimeScale(1);
  // With no stored volume the source keeps the one it has.
  if (auto volume = storedMusicVolume(e.prefs()))
    if (auto* music = sound->get<SoundSource>()) music->setVolume(*volume);
  AdMediation::of(e).init();
  invoke(&Loading::Wait, 3.0);
}

void Loading::Wait() {
  if (engine().prefs().getInt(keys::rate) != 0) {
    engine().loadScene(kDailyRewards);
    return;
  }
  if (auto* in = Rate_panel->get<MovePanelRight>()) in->setEnabled(true);
  if (auto* out = Rate_panel->get<MovePanelBottomToTop>()) out->setEnabled(false);
}

// Leaves "rate" unwritten, so the prompt returns at the next start unless No() is pressed.
void Loading::Rate() { WebLinks::of(engine()).openLink(links::Store); }

void Loading::No() {
  engine().prefs().setInt(keys::rate, 1);
  engine().loadScene(kDailyRewards);
}

}  // namespace cb
