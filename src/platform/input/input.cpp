/*
 * Collects input events in a queue and turns them into one steady state per frame. The feeding
 * methods normalise names and values and append to queue_; beginFrame() clears the one-frame sets,
 * takes the queue, shows it to tap, applies the events in order, then rebuilds the touch list and
 * steps the smoothed axes. Queries read the result without changing it. While replaying, the live
 * feeders return early and inject() is the way into the same queue. The accelerometer is the
 * exception: its value is stored at once and does not pass through the queue.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace cb {

// Lower-cases the name, then replaces it if the whole of it is an alias. No alias leads to
// another, so applying this twice gives the same result, which bindKey() relies on when it hands
// an already canonical name to usesKey().
std::string canonicalKeyName(std::string_view name) {
  std::string s;
  s.reserve(name.size());
  // tolower() is undefined for negative values, and the bytes of a non-ASCII key name can be
  // negative as plain char, hence the cast.
  for (char c : name) s.push_back(char(std::tolower(static_cast<unsigned char>(c))));
  // Names people write for keys whose SDL names differ.
  static const std::pair<const char*, const char*> aliases[] = {
      {"esc", "escape"},
      {"ac back", "escape"},
      {"back", "escape"},
      {"shift", "left shift"},
      {"leftshift", "left shift"},
      {"lshift", "left shift"},
      {"rightshift", "right shift"},
      {"rshift", "right shift"},
      {"ctrl", "left ctrl"},
      {"control", "left ctrl"},
      {"enter", "return"},
      {"spacebar", "space"},
      {"uparrow", "up"},
      {"downarrow", "down"},
      {"leftarrow", "left"},
      {"rightarrow", "right"},
  };
  for (auto& [from, to] : aliases)
    if (s == from) return to;
  return s;
}

void Input::keyDown(std::string_view name) {
  if (!replaying_) queue_.emplace_back(Event::KeyDown, canonicalKeyName(name));
}
void Input::keyUp(std::string_view name) {
  if (!replaying_) queue_.emplace_back(Event::KeyUp, canonicalKeyName(name));
}

namespace {
// Pad names are only lower-cased, not passed through canonicalKeyName(), which would turn the
// pad's "back" button into "escape".
std::string lower(std::string_view name) {
  std::string s(name);
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

void Input::padButton(std::string_view name, bool down) {
  if (!replaying_) queue_.emplace_back(down ? Event::PadDown : Event::PadUp, lower(name));
}

void Input::padAxis(std::string_view name, float value) {
  if (replaying_) return;
  Event e(Event::PadAxis, lower(name));
  // A NaN or infinite value becomes 0, since clamp() would let NaN through and it would then
  // spread into the axes.
  e.pos.x = std::isfinite(value) ? std::clamp(value, -1.f, 1.f) : 0.f;
  queue_.push_back(e);
}

void Input::padReleaseAll() {
  if (replaying_) return;
  // Held buttons and axes are stored once for all pads, so this lets go of everything whichever
  // pad it was. The axis events keep the default pos of 0, which is the rest position.
  for (auto& b : padHeld_) queue_.emplace_back(Event::PadUp, b);
  for (auto& [a, v] : padAxes_) {
    Event e(Event::PadAxis, a);
    queue_.push_back(e);
  }
}

bool Input::padHeld(std::string_view name) const { return padHeld_.count(lower(name)) > 0; }
bool Input::padPressed(std::string_view name) const { return padPressed_.count(lower(name)) > 0; }
bool Input::padReleased(std::string_view name) const { return padReleased_.count(lower(name)) > 0; }

float Input::padValue(std::string_view name) const {
  auto it = padAxes_.find(lower(name));
  return it == padAxes_.end() ? 0.f : it->second;
}

float Input::padStick(std::string_view name) const {
  float v = padValue(name);
  float a = std::fabs(v);
  // The remaining travel is stretched back to the full range, so the value grows from 0 at the
  // edge of the dead zone instead of jumping: 0.575 gives (0.575 - 0.15) / 0.85 = 0.5, and -0.575
  // gives -0.5.
  if (a <= kPadDeadZone) return 0.f;
  return std::copysign((a - kPadDeadZone) / (1.f - kPadDeadZone), v);
}

// Has no replaying_ test, unlike the live feeders, because it supplies the events during a replay.
void Input::inject(std::vector<Event> events) {
  for (auto& e : events) queue_.push_back(std::move(e));
}

void Input::mouseMove(glm::vec2 position) {
  // The first position has nothing to be measured from, so its delta is zero and the pointer's
  // arrival does not swing the mouse axes.
  glm::vec2 d = haveMouse_ ? position - lastFedMouse_ : glm::vec2(0.f);
  mouseMove(position, d);
}

void Input::mouseMove(glm::vec2 position, glm::vec2 delta) {
  if (replaying_) return;
  haveMouse_ = true;
  lastFedMouse_ = position;
  Event e(Event::MouseMove);
  e.pos = position;
  e.delta = delta;
  queue_.push_back(e);
}

void Input::mouseButton(bool down) {
  if (!replaying_) queue_.emplace_back(down ? Event::MouseDown : Event::MouseUp);
}

void Input::touch(int id, TouchPhase phase, glm::vec2 position) {
  if (replaying_) return;
  Event e(Event::TouchEv);
  e.id = id;
  // beginFrame() works out Stationary by itself and takes any phase other than Began or Moved as
  // an end, so a fed Stationary must become Moved or it would lift the finger.
  e.phase = phase == TouchPhase::Stationary ? TouchPhase::Moved : phase;
  e.pos = position;
  queue_.push_back(e);
}

void Input::setAccelerometer(glm::vec3 g) {
  if (replaying_) return;
  accel_ = g;
  hasAccel_ = true;
}

void Input::releaseAll() {
  if (replaying_) return;
  for (auto& k : held_) queue_.emplace_back(Event::KeyUp, k);
  for (auto& b : padHeld_) queue_.emplace_back(Event::PadUp, b);
  // Needs no test of the button, since beginFrame() ignores an up when the button is not held.
  queue_.emplace_back(Event::MouseUp);
  // touch() only queues an event, so fingers_ does not change while it is being walked.
  for (auto& [id, f] : fingers_) touch(id, TouchPhase::Ended, f.t.position);
}

// Without a Time a frame counts as a sixtieth of a second.
void Input::frameStart() { beginFrame(time_ ? time_->unscaledDeltaTime : 1.0 / 60.0); }

void Input::beginFrame(double unscaledDt) {
  float dt = float(unscaledDt);
  pressed_.clear();
  released_.clear();
  padPressed_.clear();
  padReleased_.clear();
  mousePressed_ = mouseReleased_ = false;
  mouseDelta_ = glm::vec2(0.f);

  // Touches that ended last frame are gone; the rest are stationary until an event says otherwise.
  std::erase_if(fingers_, [](const auto& kv) { return kv.second.t.phase == TouchPhase::Ended; });
  for (auto& [id, f] : fingers_) {
    f.t.delta = glm::vec2(0.f);
    // A tap that began and ended within one batch showed Began last frame; it shows Ended in this
    // one and is erased at the start of the next.
    if (f.endPending) {
      f.t.phase = TouchPhase::Ended;
      f.endPending = false;
    } else {
      f.t.phase = TouchPhase::Stationary;
    }
  }

  std::vector<Event> events;
  // The swap empties queue_ before anything is applied, so whatever tap feeds in waits for the
  // next frame.
  events.swap(queue_);
  if (tap) tap(events);
  for (auto& e : events) {
    switch (e.kind) {
      case Event::KeyDown:
        if (held_.insert(e.key).second) pressed_.insert(e.key);  // key repeat is not a press
        break;
      case Event::KeyUp:
        // A down and an up in the same batch leave the key in both pressed_ and released_ though
        // it is no longer held, so a quick press is still seen.
        if (held_.erase(e.key)) released_.insert(e.key);
        break;
      case Event::PadDown:
        if (padHeld_.insert(e.key).second) padPressed_.insert(e.key);
        break;
      case Event::PadUp:
        if (padHeld_.erase(e.key)) padReleased_.insert(e.key);
        break;
      case Event::PadAxis: padAxes_[e.key] = e.pos.x; break;
      case Event::MouseMove:
        mouseDelta_ += e.delta;
        mousePos_ = e.pos;
        break;
      case Event::MouseDown:
        if (!mouseHeld_) mouseHeld_ = mousePressed_ = true;
        break;
      case Event::MouseUp:
        if (mouseHeld_) {
          mouseHeld_ = false;
          mouseReleased_ = true;
        }
        break;
      case Event::TouchEv: {
        auto it = fingers_.find(e.id);
        // A finger whose phase is already Ended stays in the map until the next frame but does not
        // count as live, so its id can be reused at once.
        bool live = it != fingers_.end() && it->second.t.phase != TouchPhase::Ended;
        // A Moved from a finger that is not live also comes in here and starts a new touch as
        // Began.
        if (e.phase == TouchPhase::Began || !live) {
          if (e.phase == TouchPhase::Ended && !live) break;  // an end with no touch
          if (live) {  // a second Began for the same finger: treat as movement
            it->second.t.delta += e.pos - it->second.t.position;
            it->second.t.position = e.pos;
            break;
          }
          Finger f;
          f.t.id = e.id;
          f.t.phase = TouchPhase::Began;
          f.t.position = e.pos;
          fingers_[e.id] = f;
          break;
        }
        Finger& f = it->second;
        if (e.phase == TouchPhase::Moved) {
          f.t.delta += e.pos - f.t.position;
          f.t.position = e.pos;
          // Began outranks Moved for the whole frame, so readers do not miss the start of a touch
          // that moves straight away.
          if (f.t.phase != TouchPhase::Began) f.t.phase = TouchPhase::Moved;
        } else {  // Ended
          f.t.delta += e.pos - f.t.position;
          f.t.position = e.pos;
          if (f.t.phase == TouchPhase::Began)
            f.endPending = true;
          else
            f.t.phase = TouchPhase::Ended;
        }
        break;
      }
    }
  }

  touches_.clear();
  for (auto& [id, f] : fingers_) touches_.push_back(f.t);

  // Only the keys are smoothed; axis() mixes in the stick when it is read. This has to come after
  // the events, which update held_ and mouseDelta_.
  horizontal_ = stepAxis(horizontal_, keyAxis("left", "a", "right", "d"), dt);
  vertical_ = stepAxis(vertical_, keyAxis("down", "s", "up", "w"), dt);
  // Mouse axes ease towards this frame's movement.
  float k = 1.f - std::exp(-20.f * dt);
  // The exponential factor makes the easing nearly independent of frame rate. At a sixtieth of a
  // second k is about 0.28, so each frame closes some 28% of the gap.
  mouseXSmooth_ += (axisRaw("Mouse X") - mouseXSmooth_) * k;
  mouseYSmooth_ += (axisRaw("Mouse Y") - mouseYSmooth_) * k;
}

float Input::keyAxis(const char* neg1, const char* neg2, const char* pos1, const char* pos2) const {
  float v = 0;
  if (held_.count(neg1) || held_.count(neg2)) v -= 1;
  if (held_.count(pos1) || held_.count(pos2)) v += 1;
  return v;
}

// Towards a held direction at the sensitivity, back to rest at the gravity; reversing snaps
// through zero first so a change of direction is not sluggish.
float Input::stepAxis(float value, float target, float dt) {
  // With 0.8 held to the right and a new target of -1, a step of 0.05 gives -0.05 at once instead
  // of 0.75. At 3 units per second, rest to full takes a third of a second.
  if (target != 0 && value != 0 && (target > 0) != (value > 0)) value = 0;
  float rate = target == 0 ? kAxisGravity : kAxisSensitivity;
  float step = rate * dt;
  if (value < target)
    value = std::min(target, value + step);
  else if (value > target)
    value = std::max(target, value - step);
  if (std::fabs(value) < 0.001f) value = 0;
  return value;
}

// On a tie in size the first argument wins, which in the callers is the keyboard.
float Input::strongerOf(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }

bool Input::keyHeld(std::string_view name) const { return held_.count(canonicalKeyName(name)) > 0; }
bool Input::keyPressed(std::string_view name) const { return pressed_.count(canonicalKeyName(name)) > 0; }
bool Input::keyReleased(std::string_view name) const { return released_.count(canonicalKeyName(name)) > 0; }

float Input::axis(std::string_view name) const {
  // The pad's left stick moves the named axes as the arrows do (its y runs down).
  if (name == "Horizontal") return strongerOf(horizontal_, padStick("lx"));
  if (name == "Vertical") return strongerOf(vertical_, -padStick("ly"));
  if (name == "Mouse X") return mouseXSmooth_;
  if (name == "Mouse Y") return mouseYSmooth_;
  return 0;
}

float Input::axisRaw(std::string_view name) const {
  if (name == "Horizontal") return strongerOf(keyAxis("left", "a", "right", "d"), padStick("lx"));
  if (name == "Vertical") return strongerOf(keyAxis("down", "s", "up", "w"), -padStick("ly"));
  if (name == "Mouse X") return mouseDelta_.x * kMouseSensitivity;
  if (name == "Mouse Y") return -mouseDelta_.y * kMouseSensitivity;  // window y runs down
  return 0;
}

glm::vec3 Input::accelerometer() const {
  // Returns the stored value once a device has set one, and also while no mouse has been fed or
  // the window has no width to divide by. Otherwise the pointer gives the tilt: x = 1440 in a 1920
  // wide window is 0.75 * 2 - 1 = 0.5.
  if (hasAccel_ || !haveMouse_ || window_.x <= 0) return accel_;
  float x = glm::clamp(mousePos_.x / float(window_.x) * 2.f - 1.f, -1.f, 1.f);
  return {x, 0.f, -1.f};
}

}  // namespace cb
