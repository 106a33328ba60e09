#include "platform/ui/camera_framing.h"

#include <algorithm>
#include <cmath>

#include "platform/core/visual.h"
#include "platform/ui/ui.h"

namespace cb {

void CameraFraming::onBegin() {
  authored_ = entity().localPosition();
  atReference_ = solve(referenceResolution);
}

glm::vec3 CameraFraming::solve(glm::vec2 screen) const {
  auto* cam = entity().get<Camera>();
  float fov = glm::radians(std::clamp(cam ? cam->fov : 60.f, 1.f, 170.f));
  float t = std::tan(fov * 0.5f);
  float aspect = screen.x / std::max(screen.y, 1.f);
  float s = std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
  glm::vec2 ref = screen / std::max(s, 1e-6f);  // the canvas in reference pixels
  // the free part in normalised device coordinates (y up)
  float x0 = insets.x / ref.x * 2.f - 1.f, x1 = 1.f - insets.z / ref.x * 2.f;
  float y1 = 1.f - insets.y / ref.y * 2.f, y0 = insets.w / ref.y * 2.f - 1.f;
  float hx = std::max((x1 - x0) * 0.5f, 0.05f), hy = std::max((y1 - y0) * 0.5f, 0.05f);
  float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
  float d = std::max(radius / (hy * t), radius / (hx * aspect * t));
  glm::vec3 local(cx * d * t * aspect, cy * d * t, -d);  // where the subject sits in view space
  return target - entity().worldRotation() * local;
}

void CameraFraming::onLateFrame() {
  auto* ui = engine().service<UiSystem>();
  if (!ui || ui->screenSize() == screen_) return;
  screen_ = ui->screenSize();
  entity().setLocalPosition(authored_ + solve(glm::vec2(screen_)) - atReference_);
}

}  // namespace cb
