/*
 * Places a camera so that a sphere fills a chosen part of the screen left free by the panels. Both
 * solve() and subjectOnScreen() start from freeRegion(), one for the camera position and the other
 * for the matching pixels, so their placing and fill maths must change together.
 */
#include "platform/ui/camera_framing.h"

#include <algorithm>
#include <cmath>

#include "platform/core/camera.h"
#include "platform/core/mesh_renderer.h"
#include "platform/ui/ui.h"

namespace cb {

namespace {

struct Region {
  glm::vec2 centre, half;  // normalised device coordinates, y up
};

// On a 1920 x 1080 screen with a left inset of 480, x runs from -0.5 to 1: centre 0.25, half 0.75.
// The 0.05 floor keeps solve() from dividing by zero when insets cover everything.
Region freeRegion(const CameraFraming& f, glm::vec2 screen) {
  float s = std::min(screen.x / f.referenceResolution.x, screen.y / f.referenceResolution.y);
  glm::vec2 ref = screen / std::max(s, 1e-6f);  // the canvas in reference pixels
  float x0 = f.insets.x / ref.x * 2.f - 1.f, x1 = 1.f - f.insets.z / ref.x * 2.f;
  float y1 = 1.f - f.insets.y / ref.y * 2.f, y0 = f.insets.w / ref.y * 2.f - 1.f;
  return {{(x0 + x1) * 0.5f, (y0 + y1) * 0.5f},
          {std::max((x1 - x0) * 0.5f, 0.05f), std::max((y1 - y0) * 0.5f, 0.05f)}};
}

float tanHalfFov(const Entity& e) {
  auto* cam = e.get<Camera>();
  return std::tan(glm::radians(std::clamp(cam ? cam->fov : 60.f, 1.f, 170.f)) * 0.5f);
}

}  // namespace

glm::vec3 CameraFraming::solve(glm::vec2 screen) const {
  float t = tanHalfFov(entity());
  float aspect = screen.x / std::max(screen.y, 1.f);
  Region r = freeRegion(*this, screen);
  // The larger distance wins, so the sphere fits the tighter axis; a fill of 0.5 doubles it.
  float d =
      std::max(radius / (r.half.y * t), radius / (r.half.x * aspect * t)) / std::clamp(fill, 0.05f, 4.f);
  glm::vec2 ndc = r.centre + glm::clamp(place, glm::vec2(-1.f), glm::vec2(1.f)) * r.half;
  glm::vec3 local(ndc.x * d * t * aspect, ndc.y * d * t, -d);  // where the subject sits in view space
  // The subject lies at camera + rotation * local, solved here for the camera.
  return target - entity().worldRotation() * local;
}

void CameraFraming::subjectOnScreen(glm::vec2 screen, glm::vec2& centre, float& radius) const {
  Region r = freeRegion(*this, screen);
  glm::vec2 ndc = r.centre + glm::clamp(place, glm::vec2(-1.f), glm::vec2(1.f)) * r.half;
  centre = {(ndc.x + 1.f) * 0.5f * screen.x, (1.f - ndc.y) * 0.5f * screen.y};
  // solve() puts the camera where the radius spans `fill` of the narrower half, in pixels
  radius = std::clamp(fill, 0.05f, 4.f) * std::min(r.half.x * screen.x, r.half.y * screen.y) * 0.5f;
}

void CameraFraming::onLateFrame() {
  auto* ui = engine().service<UiSystem>();
  // Solves again only when the screen size changes; new field values alone do not move the camera.
  if (!ui || ui->screenSize() == screen_) return;
  screen_ = ui->screenSize();
  entity().setLocalPosition(solve(glm::vec2(screen_)));
}

}  // namespace cb
