#pragma once
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace cb {

class Registry;
class Text;

// The main menu: moves the player between its panels, keeps the music, sound and steering
// settings in the save data and mirrors them on screen, shows the coins and starts play.
class MainMenu : public Component {
 public:
  Ref<Entity> Main_panel, controls_panel, station, Exit_panel, Level_panel, Setting_panel;
  Ref<Entity> sound;  // carries the sound-effects source
  Ref<Entity> Mod_panel, Store_panel, Loading_panel;
  Ref<Entity> stering_img, btn_img, tilt_img;
  Ref<Entity> Music_off, Music_on, sound_off, sound_on;
  Ref<Entity> audios;  // found at onBegin: the first entity tagged "Audio"
  Ref<Text> score_txt;

  void onCreate() override;
  void onBegin() override;
  void onLateFrame() override;

  void Left();
  void Right();
  void Play();
  void Setting();
  void Setting_Back();
  void Exit();
  void No();
  void Yes();
  void Mod();
  void ModBack();
  void LevelMod();
  void Back();
  void Levelselection(int lvlno);
  void OpenMod();
  void DailyReward();
  void Steering();
  void Tilt();
  void Button();
  void soundOn();
  void soundOff();
  void MusicOn();
  void MusicOff();
  void Rate();
  void Ad();
  void More();
  void privacy();

  Sequence loading();
  Sequence loading1();

  bool leaving() const { return leaving_; }

 private:
  void mirror(Entity& offBtn, Entity& onBtn, Entity* source, int value);
  void mark(Entity& shown);
  bool leaving_ = false;  // a loading sequence has started: the menu is on its way out
};

void registerMainMenu(Registry& reg);

}  // namespace cb
