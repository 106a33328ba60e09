#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace cb {

class Registry;
class Text;

// The caption line of the HUD: while captions are on, the sounds that tell the player
// something (the conductor's call, the doors, the horn, the parking beeps, a crash) and the
// game's own news (a fine at a red light, the clock's last seconds) show as a line of words on
// a dark band for a few seconds. The same sounds buzz the pad or the phone when vibration is on.
class Captions : public Component {
 public:
  Ref<Text> caption_txt;  // authored: the line (its entity is the band, shown while it says something)
  double showFor = 2.5;   // seconds a line stays

  // The caption of a clip, or "" for a sound that tells nothing (the engine, music, clicks).
  static std::string forClip(const std::string& clip);

  void onBegin() override;
  void onLateFrame() override;
  ~Captions() override;

  void say(const std::string& line);

 private:
  double until_ = -1;
  static inline Captions* live_ = nullptr;  // the game scene's line
};

void registerCaptionTypes(Registry& reg);

}  // namespace cb
