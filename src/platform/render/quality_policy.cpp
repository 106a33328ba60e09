#include "platform/render/quality_policy.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace cb {

const char* qualityChoiceName(QualityChoice q) {
  return q == QualityChoice::Low ? "low" : q == QualityChoice::High ? "high" : "auto";
}

bool parseQualityChoice(const std::string& s, QualityChoice& out) {
  std::string l;
  for (char c : s) l += char(std::tolower(static_cast<unsigned char>(c)));
  if (l == "auto")
    out = QualityChoice::Auto;
  else if (l == "low")
    out = QualityChoice::Low;
  else if (l == "high")
    out = QualityChoice::High;
  else
    return false;
  return true;
}

QualityChoice storedQualityChoice(int stored) {
  return stored == 1 ? QualityChoice::Low : stored == 2 ? QualityChoice::High : QualityChoice::Auto;
}

bool isSoftwareRasteriser(const std::string& glRenderer) {
  return glRenderer.find("llvmpipe") != std::string::npos ||
         glRenderer.find("softpipe") != std::string::npos ||
         glRenderer.find("SwiftShader") != std::string::npos ||
         glRenderer.find("Software") != std::string::npos;
}

void QualityPolicy::choose(QualityChoice q, const char* why) {
  choice_ = q;
  quality_ = q == QualityChoice::Low || (q == QualityChoice::Auto && machine_.software) ? Quality::Low
                                                                                        : Quality::High;
  adaptive_ = q == QualityChoice::Auto && machine_.fixedScale <= 0.f && !machine_.keepScale;
  if (machine_.fixedScale > 0.f)
    scale_ = machine_.fixedScale;
  else if (quality_ == Quality::Low || q == QualityChoice::Auto)
    scale_ = 1.f;
  else
    scale_ = machine_.software ? 0.6f
                               : 1.f;  // High chosen on a software rasteriser: about 50 fps in a busy street
  scale_ = std::clamp(scale_, 0.25f, 1.f);
  frameSum_ = 0;
  frameCount_ = settleFrames_ = upBlocked_ = goodWindows_ = 0;
  steppedUp_ = false;
  if (*why)
    std::fprintf(stderr, "render: quality %s (%s), render scale %d %%\n", qualityName(quality_), why,
                 int(std::lround(scale_ * 100.f)));
}

void QualityPolicy::followSetting(int stored) {
  if (stored == storedSeen_) return;
  storedSeen_ = stored;
  choose(storedQualityChoice(stored), "set");
}

// Down when half a second of frames ran long, up again when they ran well short (or, with
// vsync, kept to the display's rate for two seconds), never below half.
void QualityPolicy::frameEnded() {
  auto now = std::chrono::steady_clock::now();
  if (lastFrameEnd_ != std::chrono::steady_clock::time_point{}) {
    frameSum_ += std::chrono::duration<double>(now - lastFrameEnd_).count();
    ++frameCount_;
  }
  lastFrameEnd_ = now;
  if (!adaptive_) return;
  if (settleFrames_ > 0) {  // the frames just after a change (new targets, new code) do not count
    --settleFrames_;
    frameSum_ = 0;
    frameCount_ = 0;
    return;
  }
  if (frameCount_ < 30) return;
  const double target = 1.0 / 60.0, avg = frameSum_ / frameCount_;
  frameSum_ = 0;
  frameCount_ = 0;
  if (upBlocked_ > 0) --upBlocked_;
  float next = scale_;
  if (avg > target * 1.12) {
    // the pixels go with the square of the scale
    next = std::max(0.5f, std::floor(scale_ * float(std::sqrt(target / avg)) * 20.f) / 20.f);
    if (next >= scale_) next = std::max(0.5f, scale_ - 0.05f);
    goodWindows_ = 0;
  } else if (scale_ < 1.f && upBlocked_ == 0) {
    bool atRefresh = machine_.vsync && avg < target * 1.03;
    goodWindows_ = avg < target * 0.85 || atRefresh ? goodWindows_ + 1 : 0;
    if (avg < target * 0.85 || goodWindows_ >= 4) next = std::min(1.f, scale_ + 0.05f);
  }
  if (next == scale_) return;
  // a step up that had to be taken back is not tried again for a while
  if (next < scale_ && steppedUp_) upBlocked_ = 20;
  steppedUp_ = next > scale_;
  goodWindows_ = 0;
  scale_ = next;
  settleFrames_ = 10;
}

}  // namespace cb
