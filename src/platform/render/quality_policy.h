#pragma once
#include <chrono>
#include <string>

#include "platform/render/renderer.h"

namespace cb {

// The player's choice of quality. Auto: Low on a software rasteriser, High elsewhere, and a
// render scale that follows the frame time (between 50 % and full) unless the scale is fixed.
enum class QualityChoice { Auto, Low, High };
const char* qualityChoiceName(QualityChoice q);
// "auto", "low", "high" (any case); false for anything else.
bool parseQualityChoice(const std::string& s, QualityChoice& out);
// The stored setting's number (0 auto, 1 low, 2 high; anything else reads as auto).
QualityChoice storedQualityChoice(int stored);
// A renderer's name (GL_RENDERER) that says the frames are drawn by the CPU.
bool isSoftwareRasteriser(const std::string& glRenderer);

// What the window draws with: the quality the renderer is given and the share of the window's
// resolution the 3D view is drawn at. A choice sets both; under Auto (and no fixed scale) the
// scale then follows the frame time, so a slow machine keeps its frame rate rather than its
// pixel count. The window asks it at every frame; it knows nothing of GL or the window.
class QualityPolicy {
 public:
  struct Machine {
    bool software = false;   // a software rasteriser draws the frames
    bool vsync = false;      // frames are kept to the display's rate
    float fixedScale = 0;    // a scale asked for ($CB_RENDER_SCALE, the options; 0: none)
    bool keepScale = false;  // the scale does not follow the frame time (reproducible frames)
  };
  QualityPolicy() = default;
  explicit QualityPolicy(const Machine& machine) : machine_(machine) {}

  // Takes a choice: the quality and the scale it starts at. why (when not "") is logged.
  void choose(QualityChoice q, const char* why);
  // The stored setting the choice follows (the settings panel): noteSetting() takes its value at
  // the start, followSetting() chooses again ("set") when it has changed since.
  void noteSetting(int stored) { storedSeen_ = stored; }
  void followSetting(int stored);
  // Called as each frame ends: the scale follows the frame time under Auto.
  void frameEnded();

  QualityChoice choice() const { return choice_; }
  Quality quality() const { return quality_; }
  float scale() const { return scale_; }
  bool adaptive() const { return adaptive_; }  // the scale follows the frame time
  const Machine& machine() const { return machine_; }

 private:
  Machine machine_;
  QualityChoice choice_ = QualityChoice::Auto;
  Quality quality_ = Quality::High;
  float scale_ = 1.f;
  bool adaptive_ = false;
  int storedSeen_ = -1;
  // frame times the scale follows
  std::chrono::steady_clock::time_point lastFrameEnd_{};
  double frameSum_ = 0;
  int frameCount_ = 0, settleFrames_ = 0, upBlocked_ = 0;
  int goodWindows_ = 0;
  bool steppedUp_ = false;
};

}  // namespace cb
