#include <cmath>

#include "platform/anim/animator.h"

namespace cb {

namespace {
constexpr double kTau = 6.283185307179586;

struct PoseName {
  PoseKind kind;
  const char* name;
};
constexpr PoseName kPoseNames[] = {
    {PoseKind::None, "none"},          {PoseKind::Sit, "sit"},
    {PoseKind::Stand, "stand"},        {PoseKind::Idle, "idle"},
    {PoseKind::Walk, "walk"},          {PoseKind::Run, "run"},
    {PoseKind::StairsUp, "stairs_up"}, {PoseKind::StairsDown, "stairs_down"},
    {PoseKind::Call, "call"},          {PoseKind::Wave, "wave"},
};

float smooth01(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return float(x * x * (3 - 2 * x));
}

// Arms hanging relaxed at the sides.
Pose relaxed() {
  Pose p;
  p.shoulderL = p.shoulderR = 4;
  p.elbowL = p.elbowR = 10;
  p.armSpreadL = p.armSpreadR = 6;
  return p;
}

// Legs and arms swinging in opposition; `phase` 0..1 is one full stride (two steps).
Pose stride(double phase, float hipAmp, float hipBias, float kneeBase, float kneeAmp, float armAmp,
            float elbow, float lean, float bob) {
  Pose p = relaxed();
  double s = std::sin(kTau * phase), c = std::cos(kTau * phase);
  p.hipL = hipBias + hipAmp * float(s);
  p.hipR = hipBias - hipAmp * float(s);
  // The knee bends while its leg swings through (thigh moving forward).
  p.kneeL = kneeBase + kneeAmp * float(std::max(0.0, c));
  p.kneeR = kneeBase + kneeAmp * float(std::max(0.0, -c));
  p.shoulderL = -armAmp * float(s);
  p.shoulderR = armAmp * float(s);
  p.elbowL = p.elbowR = elbow;
  p.spine = lean;
  // Lowest when the legs pass each other (twice per stride).
  p.pelvisHeight = 1.0f - bob * float(std::fabs(c));
  return p;
}
}  // namespace

PoseKind poseKindFromName(std::string_view name, bool* ok) {
  for (auto& n : kPoseNames)
    if (name == n.name) {
      if (ok) *ok = true;
      return n.kind;
    }
  if (ok) *ok = false;
  return PoseKind::None;
}

const char* poseKindName(PoseKind k) {
  for (auto& n : kPoseNames)
    if (n.kind == k) return n.name;
  return "none";
}

Pose poseFor(PoseKind kind, double phase, double t) {
  switch (kind) {
    case PoseKind::None: return Pose{};
    case PoseKind::Sit: {
      Pose p = relaxed();
      p.pelvisHeight = 0.52f;
      p.hipL = p.hipR = 90;
      p.kneeL = p.kneeR = 90;
      p.shoulderL = p.shoulderR = 25;
      p.elbowL = p.elbowR = 55;  // hands in the lap
      p.spine = -3;
      return p;
    }
    case PoseKind::Stand: {
      // Rising from a seat: lean forward first, straighten over the first second.
      Pose p = relaxed();
      float k = 1 - smooth01(t / 1.0);
      p.spine = 20 * k;
      p.hipL = p.hipR = 30 * k;
      p.kneeL = p.kneeR = 30 * k;
      p.pelvisHeight = 1.0f - 0.12f * k;
      return p;
    }
    case PoseKind::Idle: {
      Pose p = relaxed();
      float breathe = float(std::sin(kTau * t / 3.5));
      p.spine = 1.5f + 1.0f * breathe;
      p.head = 0.8f * breathe;
      p.shoulderL = p.shoulderR = 4 + 1.5f * breathe;
      return p;
    }
    case PoseKind::Walk: return stride(phase, 24, 0, 4, 38, 22, 14, 3, 0.03f);
    case PoseKind::Run: return stride(phase, 40, 5, 10, 75, 38, 80, 10, 0.06f);
    case PoseKind::StairsUp: {
      // Thighs lifted higher, knees bent more, leaning into the climb.
      Pose p = stride(phase, 26, 22, 22, 48, 16, 20, 9, 0.02f);
      return p;
    }
    case PoseKind::StairsDown: {
      Pose p = stride(phase, 20, 10, 14, 30, 12, 18, -4, 0.04f);
      p.armSpreadL = p.armSpreadR = 12;  // a little balance
      return p;
    }
    case PoseKind::Call: {
      // Right hand cupped at the mouth, left arm waving overhead, head back a little.
      Pose p = relaxed();
      p.shoulderR = 105;
      p.elbowR = 125;
      p.armSpreadR = 15;
      p.armSpreadL = 140 + 18 * float(std::sin(kTau * t * 2.0));
      p.elbowL = 20;
      p.shoulderL = 10;
      p.head = -10;
      p.spine = -4;
      return p;
    }
    case PoseKind::Wave: {
      Pose p = relaxed();
      p.armSpreadR = 150 + 20 * float(std::sin(kTau * t * 2.0));
      p.elbowR = 25;
      return p;
    }
  }
  return Pose{};
}

Pose blendPoses(const Pose& a, const Pose& b, float t) {
  auto m = [t](float x, float y) { return x + (y - x) * t; };
  Pose p;
  p.pelvisHeight = m(a.pelvisHeight, b.pelvisHeight);
  p.spine = m(a.spine, b.spine);
  p.head = m(a.head, b.head);
  p.hipL = m(a.hipL, b.hipL);
  p.hipR = m(a.hipR, b.hipR);
  p.kneeL = m(a.kneeL, b.kneeL);
  p.kneeR = m(a.kneeR, b.kneeR);
  p.shoulderL = m(a.shoulderL, b.shoulderL);
  p.shoulderR = m(a.shoulderR, b.shoulderR);
  p.elbowL = m(a.elbowL, b.elbowL);
  p.elbowR = m(a.elbowR, b.elbowR);
  p.armSpreadL = m(a.armSpreadL, b.armSpreadL);
  p.armSpreadR = m(a.armSpreadR, b.armSpreadR);
  return p;
}

}  // namespace cb
