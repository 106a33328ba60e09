#pragma once
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace cb {

class Runtime;

// Timed inputs from a plain-text script, one a line ('#' starts a comment):
//   at 2.5 press /HUD/btn_open         at 0 pref int Levels 6      at 3 key down Up
//   at 4 joystick 0 1                  at 5 drive 1 -0.5 0         at 6 touch down 960 540
//   at 7 hold /HUD/horn down           when shown /HUD/btn_close after 1 press /HUD/btn_close
//   at 8 resize 1600 1200 (the window, or the headless screen)       at 9 dump ui.json (the layout)
//   at 300 quit
// Times are scaled game seconds. Runs at the start of each frame, before input is read.
class Script : public System {
 public:
  struct Step {
    int line = 0;
    bool whenShown = false;  // waits for `watch` to show, then `delay` seconds
    std::string watch;
    double at = 0;
    std::vector<std::string> words;  // the action: "press PATH", "pref int K V", ...
    bool done = false;
    double shownAt = -1;
  };

  // Throws ContentError("FILE:LINE: expected ...") on a malformed line.
  static std::vector<Step> parse(const std::string& text, const std::string& label);
  static std::vector<Step> load(const std::string& path);

  Script(Runtime& rt, std::vector<Step> steps);
  // Writes the keys of the "at 0 pref" lines, before the first scene loads: what a scene reads
  // as it is built (the bus choice) then sees them, as it would a player's saved ones.
  void writeStartKeys();
  void frameStart() override;
  bool finished() const;

 private:
  void perform(Step& s);
  Runtime& rt_;
  std::vector<Step> steps_;
};

}  // namespace cb
