#pragma once
#include "platform/core/math.h"

namespace cb {

// The pose of an articulated character figure, in degrees (positive = forward swing/bend).
// Produced by the animation state (sit, stand, idle, walk cycle, stairs up/down, call) and
// drawn by the renderer. The figure's root is at its feet, facing local -Z.
struct Pose {
  float pelvisHeight = 1.0f;             // metres above the root (lower when sitting)
  float spine = 0;                       // lean forward
  float head = 0;                        // nod
  float hipL = 0, hipR = 0;              // thigh swing forward
  float kneeL = 0, kneeR = 0;            // knee bend (>= 0)
  float shoulderL = 0, shoulderR = 0;    // arm swing forward (180 = straight up)
  float elbowL = 0, elbowR = 0;          // elbow bend (>= 0)
  float armSpreadL = 0, armSpreadR = 0;  // arm raised sideways
};

}  // namespace cb
