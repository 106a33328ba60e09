#pragma once
// A waiting crowd member: scenery that gets up and walks towards the bus once bus model 1's
// conductor has called.
#include <vector>

#include "passengers/shared.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace cb {

class Animator;

class People : public Component {
 public:
  bool chk = false;  // the reaction has begun (once per lifetime)
  Ref<Animator> animator;

  void onBegin() override;
  void onLateFrame() override;
  Sequence wait();

 private:
  void set(std::initializer_list<AnimSet> params);
};

}  // namespace cb
