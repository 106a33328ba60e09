/*
 * Refreshes the walking distance on the label and bobs the pin over the marker in each late frame.
 */
#include "stops/walk_guide.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/i18n/i18n.h"
#include "platform/ui/ui.h"

namespace cb {

void WalkGuide::onLateFrame() {
  if (!walker || !marker) return;
  glm::vec3 d = marker->worldPosition() - walker->worldPosition();
  int m = int(std::lround(std::sqrt(d.x * d.x + d.z * d.z)));
  // The text is rebuilt only when the rounded distance changes; height differences do not count.
  if (m != metres_ && label) {
    metres_ = m;
    label->setText(i18n::format(i18n::tr("WALK TO YOUR BUS \xE2\x80\x94 %d m"), {std::to_string(m)}));
  }
  if (pin) {
    float t = float(engine().time().time);
    pin->setWorldPosition(marker->worldPosition() + kUp * (pinHeight + bob * std::sin(t * 3.f)));
  }
}

}  // namespace cb
