/*
 * Drives the menu scene. Button actions swap panels by showing one entity and hiding another, and
 * settings actions only write to the save data. The late-frame pass reads that data back each
 * frame and brings the buttons, sound sources, steering marks and coin text into line with it.
 * Starting play sets a one-way flag and runs one of two timed sequences, which show an
 * interstitial and then load the game scene.
 */
#include "frontend/main_menu.h"

#include <algorithm>
#include <string>

#include "frontend/store.h"
#include "frontend/widgets.h"
#include "platform/audio/sound.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs_store.h"
#include "platform/services/ad_mediation.h"
#include "platform/services/web_links.h"
#include "platform/ui/ui.h"
#include "state/campaign.h"
#include "state/keys.h"

namespace cb {

namespace {

void show(Ref<Entity>& e) { e->setActive(true); }
void hide(Ref<Entity>& e) { e->setActive(false); }

// Does nothing for a null entity or one without a SoundSource, so callers can pass audios even
// when no entity carries the "Audio" tag.
void setSource(Entity* e, bool on) {
  if (!e) return;
  if (auto* s = e->get<SoundSource>()) s->setEnabled(on);
}

}  // namespace

void MainMenu::onCreate() { station->setActive(true); }

void MainMenu::onBegin() {
  Engine& e = engine();
  PrefsStore& p = e.prefs();
  // The menu runs at normal speed whatever time scale was set before it opened.
  e.setTimeScale(1);
  if (auto* slide = controls_panel->get<MovePanelLeftToRight>()) slide->setEnabled(true);
  if (Entity* a = e.findWithTag("Audio")) audios = a;
  // Music comes back on every time the menu opens; the volume (the float beside it) is kept.
  p.setInt(keys::Music, 2);
  // A one-time request to open on the main panel: the 1 is put back to 0 as it is used, so the
  // next opening doesn't follow it again.
  if (p.getInt(keys::hom) == 1) {
    p.setInt(keys::hom, 0);
    hide(controls_panel);
    show(Main_panel);
  }
  // The banner stays up until loading() or loading1() hides it on the way to the game scene.
  AdMediation::of(e).showBanner();
}

// Brings one on/off setting to the screen and to its source: 1 disables the source and shows
// onBtn, 2 enables it and shows offBtn. Any other value leaves the source and both buttons as they
// stand.
void MainMenu::mirror(Entity& offBtn, Entity& onBtn, Entity* source, int value) {
  if (value == 1) {
    setSource(source, false);
    offBtn.setActive(false);
    onBtn.setActive(true);
  } else if (value == 2) {
    setSource(source, true);
    offBtn.setActive(true);
    onBtn.setActive(false);
  }
}

// Compares addresses, so `shown` must be one of the three images; the other two go dark in the
// same pass. Images that aren't set are skipped.
void MainMenu::mark(Entity& shown) {
  for (Entity* m : {stering_img.get(), btn_img.get(), tilt_img.get()})
    if (m) m->setActive(m == &shown);
}

// Polls the save data instead of being told of changes, so a setting written by any code reaches
// the screen and the sound sources on the next pass.
void MainMenu::onLateFrame() {
  Engine& e = engine();
  PrefsStore& p = e.prefs();
  mirror(*Music_off, *Music_on, audios.get(), p.getInt(keys::Music));
  mirror(*sound_off, *sound_on, sound.get(), p.getInt(keys::Sound));
  // Quits without the exit panel; the return skips the steering, reward and coin work for this
  // frame.
  if (auto* in = e.service<Input>(); in && in->keyHeld("Escape")) {
    e.quit(0);
    return;
  }
  // A string other than these three leaves the marks unchanged.
  std::string steering = p.getString(keys::Steering);
  if (steering == "steering")
    mark(*stering_img);
  else if (steering == "tilt")
    mark(*tilt_img);
  else if (steering == "button")
    mark(*btn_img);
  // Daily-reward coins claimed before the menu opened (or in it) count at once.
  payDailyRewards(*this);
  // Read after the pay-in, which writes the same key, so new coins show in this very frame.
  score_txt->setText(std::to_string(p.getInt(keys::Score)));
}

// ---------------------------------------------------------------- panels

void MainMenu::Left() {
  // Left and Right both close the controls panel and differ only in the stored Control value, 0
  // here and 1 there.
  show(Main_panel);
  hide(controls_panel);
  engine().prefs().setInt(keys::Control, 0);
}

void MainMenu::Right() {
  show(Main_panel);
  hide(controls_panel);
  engine().prefs().setInt(keys::Control, 1);
}

void MainMenu::Play() {
  show(Store_panel);
  hide(Main_panel);
}

void MainMenu::Setting() {
  show(Setting_panel);
  hide(Main_panel);
}

void MainMenu::Setting_Back() {
  show(Main_panel);
  hide(Setting_panel);
}

// Leaving takes two presses: this one opens the question and shows an interstitial, and Yes then
// quits.
void MainMenu::Exit() {
  show(Exit_panel);
  hide(Main_panel);
  AdMediation::of(engine()).showInterstitial();
}

void MainMenu::No() {
  show(Main_panel);
  hide(Exit_panel);
}

void MainMenu::Yes() { engine().quit(0); }

// The way to a level runs from the store through Mod_panel to Level_panel; ModBack and Back each
// undo one step.
void MainMenu::Mod() {
  show(Mod_panel);
  hide(Store_panel);
}

void MainMenu::ModBack() {
  show(Store_panel);
  hide(Mod_panel);
}

void MainMenu::LevelMod() {
  show(Level_panel);
  hide(Mod_panel);
}

void MainMenu::Back() {
  show(Mod_panel);
  hide(Level_panel);
}

// ---------------------------------------------------------------- play

void MainMenu::Levelselection(int lvlno) {
  // A second choice while the game scene is on its way (a double tap, a page button under a
  // sliding finger) would load it twice and show a second interstitial.
  if (leaving_) return;
  PrefsStore& p = engine().prefs();
  // The clamp comes before the + 1, so a huge stored count cannot overflow. With 4 levels
  // completed, levels 1-5 are open; a count of -3 gives 1, and a count of kLevelCount or more
  // gives kLevelCount.
  int open = std::clamp(p.getInt(keys::Levels_cmp), 0, kLevelCount - 1) + 1;  // level 1 is always open
  if (lvlno < 1 || lvlno > kLevelCount || lvlno > open) {
    engine().log().warn("level " + std::to_string(lvlno) + " is locked (levels open: 1-" +
                        std::to_string(open) + ")");
    return;
  }
  // Set only once the level is accepted: nothing in this class clears the flag, so setting it for
  // a locked level would block every later choice.
  leaving_ = true;
  // Stored before the sequence starts, so the choice is in place when the game scene loads.
  p.setInt(keys::Levels, lvlno);
  start(loading());
}

// Shares leaving_ with Levelselection, so whichever is pressed first wins and the other is
// ignored.
void MainMenu::OpenMod() {
  if (leaving_) return;
  leaving_ = true;
  engine().prefs().setInt(keys::OpenMod, 1);
  start(loading1());
}

// The scene loads about 3 s after the choice: 1 s of loading panel, the interstitial, then 2 s
// more.
Sequence MainMenu::loading() {
  show(Loading_panel);
  hide(Level_panel);
  co_await seconds(1);
  AdMediation::of(engine()).showInterstitial();
  co_await seconds(2);
  engine().loadScene("GamePlay");
  AdMediation::of(engine()).hideBanner();
}

// Keeps the same timing as loading() but starts from Mod_panel, the panel it has to hide.
Sequence MainMenu::loading1() {
  hide(Mod_panel);
  show(Loading_panel);
  co_await seconds(1);
  AdMediation::of(engine()).showInterstitial();
  co_await seconds(2);
  engine().loadScene("GamePlay");
  AdMediation::of(engine()).hideBanner();
}

void MainMenu::DailyReward() { engine().loadScene("Daily Rewards Landscape"); }

// ---------------------------------------------------------------- settings

void MainMenu::Steering() {
  mark(*stering_img);
  // The strings these three actions store must match the ones onLateFrame compares, or the marks
  // would stop following the setting.
  engine().prefs().setString(keys::Steering, "steering");
}

void MainMenu::Tilt() {
  mark(*tilt_img);
  engine().prefs().setString(keys::Steering, "tilt");
}

void MainMenu::Button() {
  mark(*btn_img);
  engine().prefs().setString(keys::Steering, "button");
}

// These four only store 2 for on or 1 for off; mirror() applies it in the next late frame. Turning
// the music off lasts until the menu next opens, since onBegin stores 2 again, while the Sound
// choice is kept.
void MainMenu::soundOn() { engine().prefs().setInt(keys::Sound, 2); }
void MainMenu::soundOff() { engine().prefs().setInt(keys::Sound, 1); }
void MainMenu::MusicOn() { engine().prefs().setInt(keys::Music, 2); }
void MainMenu::MusicOff() { engine().prefs().setInt(keys::Music, 1); }

void MainMenu::Rate() { WebLinks::of(engine()).openLink(links::Store); }
void MainMenu::Ad() { WebLinks::of(engine()).openLink(links::OtherGame); }
void MainMenu::More() { WebLinks::of(engine()).openLink(links::Developer); }
void MainMenu::privacy() { WebLinks::of(engine()).openLink(links::Privacy); }

// `audios` isn't among the fields because onBegin finds it by tag.
void registerMainMenu(Registry& reg) {
  reg.type<MainMenu>("MainMenu")
      .field("Main_panel", &MainMenu::Main_panel)
      .field("controls_panel", &MainMenu::controls_panel)
      .field("station", &MainMenu::station)
      .field("Exit_panel", &MainMenu::Exit_panel)
      .field("Level_panel", &MainMenu::Level_panel)
      .field("Setting_panel", &MainMenu::Setting_panel)
      .field("sound", &MainMenu::sound)
      .field("Mod_panel", &MainMenu::Mod_panel)
      .field("Store_panel", &MainMenu::Store_panel)
      .field("Loading_panel", &MainMenu::Loading_panel)
      .field("stering_img", &MainMenu::stering_img)
      .field("btn_img", &MainMenu::btn_img)
      .field("tilt_img", &MainMenu::tilt_img)
      .field("Music_off", &MainMenu::Music_off)
      .field("Music_on", &MainMenu::Music_on)
      .field("sound_off", &MainMenu::sound_off)
      .field("sound_on", &MainMenu::sound_on)
      .field("score_txt", &MainMenu::score_txt)
      .action("Left", &MainMenu::Left)
      .action("Right", &MainMenu::Right)
      .action("Play", &MainMenu::Play)
      .action("Setting", &MainMenu::Setting)
      .action("Setting_Back", &MainMenu::Setting_Back)
      .action("Exit", &MainMenu::Exit)
      .action("No", &MainMenu::No)
      .action("Yes", &MainMenu::Yes)
      .action("Mod", &MainMenu::Mod)
      .action("ModBack", &MainMenu::ModBack)
      .action("LevelMod", &MainMenu::LevelMod)
      .action("Back", &MainMenu::Back)
      .action("Levelselection", &MainMenu::Levelselection)
      .action("OpenMod", &MainMenu::OpenMod)
      .action("DailyReward", &MainMenu::DailyReward)
      .action("Steering", &MainMenu::Steering)
      .action("Tilt", &MainMenu::Tilt)
      .action("Button", &MainMenu::Button)
      .action("soundOn", &MainMenu::soundOn)
      .action("soundOff", &MainMenu::soundOff)
      .action("MusicOn", &MainMenu::MusicOn)
      .action("MusicOff", &MainMenu::MusicOff)
      .action("Rate", &MainMenu::Rate)
      .action("Ad", &MainMenu::Ad)
      .action("More", &MainMenu::More)
      .action("privacy", &MainMenu::privacy);
}

}  // namespace cb
