#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/input/control_map.h"

namespace cb {

// Phases of a touch within one frame. A touch that went down and up between two frames shows
// Began in one frame and Ended in the next, so no tap is lost.
enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
  int id = 0;
  TouchPhase phase = TouchPhase::Began;
  glm::vec2 position{0.f};  // window pixels, origin top-left, y down
  glm::vec2 delta{0.f};     // movement since the last frame, window pixels
};

// Keys by SDL key name ("Up", "W", "Space", "Escape", "Left Shift"); matched without regard to
// case. A few aliases are accepted ("Esc", "Shift", "Enter"); Android's back key ("AC Back")
// counts as "Escape".
std::string canonicalKeyName(std::string_view name);

// Keys, the primary mouse button, touches, named axes, the accelerometer and the cursor lock.
// Fed between frames (or during one) through the plain methods below by SDL events, a script, a
// replay or the bot; fed events take effect at the next frameStart, so every reader of a frame
// sees the same state. Axes are smoothed in unscaled time, so menus work while paused.
class Input : public System {
 public:
  explicit Input(const Time* time = nullptr) : time_(time) {}

  // --- feeding
  void keyDown(std::string_view name);
  void keyUp(std::string_view name);
  void mouseMove(glm::vec2 position);                        // delta taken from the last position
  void mouseMove(glm::vec2 position, glm::vec2 delta);       // relative motion (cursor locked)
  void mouseButton(bool down);                               // the primary button
  void touch(int id, TouchPhase phase, glm::vec2 position);  // Began, Moved or Ended
  void setAccelerometer(glm::vec3 g);  // in g, device axes; switches off the mouse stand-in
  void setWindowSize(glm::ivec2 size) { window_ = size; }
  void releaseAll();  // focus lost: every key, button and touch goes up
  // A game controller, by SDL's game-controller names in lower case: buttons "a", "b", "x",
  // "y", "back", "start", "lb", "rb", "ls", "rs", "up", "down", "left", "right"; axes "lx",
  // "ly", "rx", "ry" (-1..1, y down as SDL has it) and "lt", "rt" (0..1).
  void padButton(std::string_view name, bool down);
  void padAxis(std::string_view name, float value);
  void padReleaseAll();  // the pad was unplugged: its buttons go up, its sticks to rest

  // --- the frame
  void frameStart() override;
  void beginFrame(double unscaledDt);  // what frameStart does, for tests without an engine

  // --- keys
  bool keyHeld(std::string_view name) const;
  bool keyPressed(std::string_view name) const;                          // went down this frame
  bool keyReleased(std::string_view name) const;                         // went up this frame
  const std::set<std::string>& keysPressed() const { return pressed_; }  // canonical names

  // --- the game controller (any connected pad; unknown names read up / 0)
  bool padHeld(std::string_view name) const;
  bool padPressed(std::string_view name) const;   // went down this frame
  bool padReleased(std::string_view name) const;  // went up this frame
  const std::set<std::string>& padButtonsPressed() const { return padPressed_; }
  float padValue(std::string_view name) const;  // an axis, raw
  static constexpr float kPadDeadZone = 0.15f;  // stick travel below this reads 0
  float padStick(std::string_view name) const;  // an axis with the dead zone taken out

  // --- primary mouse button and pointer
  bool mouseHeld() const { return mouseHeld_; }
  bool mousePressed() const { return mousePressed_; }
  bool mouseReleased() const { return mouseReleased_; }
  glm::vec2 mousePosition() const { return mousePos_; }  // window pixels, origin top-left
  glm::vec2 mouseDelta() const { return mouseDelta_; }   // this frame, window pixels

  // --- touches of this frame (those that ended last frame are gone)
  const std::vector<Touch>& touches() const { return touches_; }
  int touchCount() const { return int(touches_.size()); }

  // --- named axes: "Horizontal", "Vertical" (arrows and WASD, smoothed towards -1..1),
  // "Mouse X", "Mouse Y" (mouse movement this frame x 0.1 per pixel; +y is up).
  // axis() is smoothed, axisRaw() is not. Unknown names read 0.
  float axis(std::string_view name) const;
  float axisRaw(std::string_view name) const;
  static constexpr float kAxisSensitivity = 3.f;  // units per second towards a held direction
  static constexpr float kAxisGravity = 3.f;      // units per second back to rest
  static constexpr float kMouseSensitivity = 0.1f;

  // --- tilt: the accelerometer in g (landscape: x to the right, y up the screen, z out of it;
  // lying flat reads (0, 0, -1)). Until a device sets one, the mouse stands in: its horizontal
  // position across the window tilts x from -1 (left edge) to 1 (right edge).
  glm::vec3 accelerometer() const;
  bool hasAccelerometer() const { return hasAccel_; }

  // --- cursor lock (the window hides the cursor and sends relative motion while set)
  void lockCursor(bool locked) { cursorLocked_ = locked; }
  bool cursorLocked() const { return cursorLocked_; }

  // The player's key and pad-button bindings (remapped on the settings' controls page).
  ControlMap& controls() { return controls_; }
  const ControlMap& controls() const { return controls_; }

  // --- recording and replay
  struct Event {
    enum Kind {
      KeyDown,
      KeyUp,
      MouseMove,
      MouseDown,
      MouseUp,
      TouchEv,
      PadDown,
      PadUp,
      PadAxis
    } kind;  // PadAxis: value in pos.x
    explicit Event(Kind k, std::string name = {}) : kind(k), key(std::move(name)) {}
    std::string key;
    glm::vec2 pos{0.f}, delta{0.f};
    int id = 0;
    TouchPhase phase = TouchPhase::Began;
  };
  // Sees each frame's events as they are applied (a recorder listens here).
  std::function<void(const std::vector<Event>&)> tap;
  // While replaying, live feeding is ignored; inject() supplies each frame's events.
  void setReplaying(bool on) { replaying_ = on; }
  void inject(std::vector<Event> events);

 private:
  static float stepAxis(float value, float target, float dt);
  static float strongerOf(float a, float b);
  float keyAxis(const char* neg1, const char* neg2, const char* pos1, const char* pos2) const;

  const Time* time_;
  bool replaying_ = false;
  std::vector<Event> queue_;
  std::set<std::string> held_, pressed_, released_;
  std::set<std::string> padHeld_, padPressed_, padReleased_;
  std::map<std::string, float, std::less<>> padAxes_;
  bool mouseHeld_ = false, mousePressed_ = false, mouseReleased_ = false;
  glm::vec2 mousePos_{0.f}, mouseDelta_{0.f}, lastFedMouse_{0.f};
  bool haveMouse_ = false;
  struct Finger {
    Touch t;
    bool endPending = false;  // went up before its Began frame was seen
  };
  std::map<int, Finger> fingers_;
  std::vector<Touch> touches_;
  float horizontal_ = 0, vertical_ = 0, mouseXSmooth_ = 0, mouseYSmooth_ = 0;
  glm::vec3 accel_{0.f, 0.f, -1.f};
  bool hasAccel_ = false;
  glm::ivec2 window_{1920, 1080};
  bool cursorLocked_ = false;
  ControlMap controls_;
};

}  // namespace cb
