#pragma once
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace cb {

class Registry;

// The settings panel's graphics-quality row: Auto, Low or High, kept in the save data
// ("Quality": 0, 1, 2) and marked on screen. The window picks the change up on its next frame.
class QualityRow : public Component {
 public:
  Ref<Entity> auto_mark, low_mark, high_mark;

  void onLateFrame() override;
  void Auto();
  void Low();
  void High();

 private:
  void set(int value);
};

void registerQualityRow(Registry& reg);

}  // namespace cb
