#pragma once
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace cb {

class Registry;
class Text;
struct Material;

// The level controller of the game scene: shows the chosen bus, starts the current level,
// runs the level clock, pays for completion, reports failure and serves the in-level buttons.
class GamePlay : public Component {
 public:
  GamePlay();
  ~GamePlay() override;

  // The controller of the loaded game scene (the driver intro sets `timer` through it).
  static inline GamePlay* instance = nullptr;

  // The content binds every authored field by its name alone, whichever part holds it.

  // --- the bus shown: the choice "CarSelection" picks a model and its paint (authored)
  struct BusChoice {
    Ref<Entity> bus1, bus2;
    Ref<Entity> bus1_body, bus1_door1, bus1_door2;
    Ref<Entity> bus2_body, bus2_door1, bus2_door2;
    Material* bus1_m_b = nullptr;
    Material* bus1_m_d1 = nullptr;
    Material* bus1_m_b1new = nullptr;
    Material* bus1_m_d1new = nullptr;
    Material* bus2_m_b = nullptr;
    Material* bus2_m_bnew = nullptr;
    Entity* player = nullptr;  // written: the chosen bus body (empty for a bad choice)
  } bus;

  // --- the level played (authored unless noted)
  struct Level {
    Ref<Entity> levels;  // child i: content root of level i+1
    Ref<Entity> pos;     // child i: start point of level i+1
    Ref<Entity> city;
    Ref<Entity> sound;  // carries the music's SoundSource
    int count = 0;      // written: the level number
    int people = 0;     // written: active "People" at the level start
  } level;

  // --- the HUD and the controls on screen (authored)
  struct HudRefs {
    Ref<Entity> canvas;   // on-foot controls (level 1, before the driver boards)
    Ref<Entity> maincam;  // the driving camera (its Camera component)
    Ref<Entity> timer_img;
    Ref<Entity> drvcanvas, drvcanvas1;  // driving controls of layout 0 and 1
    Ref<Text> happy_passtxt;
    Ref<Text> TimeDisplay;
  } hud;

  // --- the level clock
  struct Clock {
    std::vector<int> time;  // seconds per level, entry i for level i+1 (authored)
    int timer = 1;          // written: the level whose limit the level-1 clock uses
    bool TimeOver = false;  // written: the clock has run out
    bool relaxed = false;   // written: this level runs on the relaxed clock
  } clock;

  // --- completion and failure: the two cards and what they show
  struct Result {
    Ref<Text> Total_cointxt, Total_coinfail, Total_rewardtxt;
    Ref<Entity> complete, fail;
    Ref<Entity> starik_img;  // Animator with "in" and "out"
    // Stars: the shares of the clock left that earn two and three (authored); the completion
    // card's row of stars (optional: each child lights its first child) and the reward row's
    // caption, which spells out the sum when fines were paid on the way (optional).
    std::vector<float> star_time{0.2f, 0.4f};
    Ref<Entity> star_row;
    Ref<Text> reward_sum;
    // Optional: the level's time and the best time kept for it, and under each star of the row
    // (its child "cap") the time that earns it.
    Ref<Text> time_txt, best_txt;
    Ref<Entity> relaxed_mark;             // optional: shown beside the best when it is the relaxed clock's
    bool chkComp = false, faeel = false;  // written: completing, failed
    int stars = 0;                        // written: the stars of the level completed last
  } result;

  // --- the in-level buttons' parts (authored unless noted)
  struct Buttons {
    Ref<Entity> pause, joystic_pause, Pause_openWorld;  // Pause_openWorld may be left empty: `pause` serves
    Ref<Entity> btn_open;
    Ref<Entity> horn;
    Ref<Entity> engine_on, engine_of;  // children 1 and 2: the indicator's two faces
    Ref<Entity> cam, cam1;             // the two cameras the camera button cycles
    // Written: where each button's cycle stands; one tap of one button never moves the other's.
    int i = 0;         // the steering-mode button's
    int cam_i = 0;     // the camera button's
    bool chk = false;  // written: the engine runs, as the indicator shows
  } buttons;

  static constexpr int kReward = 200;

  void onCreate() override;
  void onBegin() override;
  void onLateFrame() override;

  Sequence LevelTimeDisplay(int limit);
  Sequence waitComplete();

  // Button actions.
  void Next();
  void Replay();
  void ReplayOpenWorld();
  void Pause();
  void Resume();
  void Home();
  void Controls();
  void Camera();
  void EngineOn();
  void Horn_Down();
  void Horn_Up();
  void Rate();

  // The clock's text for `remaining` seconds: 95 -> "01:35", 9 -> "00:09".
  static std::string clockText(int remaining);
  // True while the scene runs free drive (recognised at the level start).
  bool openWorld() const { return openWorld_; }
  // The level clock: seconds left on it, and the limit it started from (0: not running yet).
  int secondsLeft() const { return left_; }
  int clockLimit() const { return limit_; }

 private:
  void chooseBus();
  void takeCamerasOf(Entity& shown);
  void showDrivingControls();
  void startClock(int n);
  void showStars(int n);
  void showTimes(int n);
  void showThresholds();
  // Both faces of the engine indicator, ring and caption, for one state.
  void showEngine(bool on);
  // True (and `act` kept for later) while the completion card waits for its reward step.
  bool waitForReward(void (GamePlay::*act)());

  bool openWorld_ = false;
  int left_ = 0, limit_ = 0;
  int scoreAtStart_ = 0;  // the balance when the level began: what it lost since are fines
  // The completion card is up but its reward step has not run yet: a tap on the card waits
  // for it, so the level played is the one paid and recorded.
  bool completing_ = false;
  void (GamePlay::*afterReward_)() = nullptr;
  // A replay or home has asked for a scene load: this scene's level is over.
  bool leaving_ = false;
};

// GamePlay for the content loader.
void registerLevelTypes(Registry& reg);

}  // namespace cb
