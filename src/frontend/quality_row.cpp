/*
 * Stores the chosen graphics quality as a number and lights the matching mark each late frame, so
 * the marks follow the preference whoever changed it.
 */
#include "frontend/quality_row.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/prefs/prefs_store.h"
#include "state/keys.h"

namespace cb {

void QualityRow::onLateFrame() {
  int q = engine().prefs().getInt(keys::Quality);
  // A stored 7, for example, lights the Auto mark, while the preference itself stays 7.
  if (q < 0 || q > 2) q = 0;  // a value from elsewhere reads as Auto
  if (auto_mark) auto_mark->setActive(q == 0);
  if (low_mark) low_mark->setActive(q == 1);
  if (high_mark) high_mark->setActive(q == 2);
}

// Pressing the choice already in force writes nothing.
void QualityRow::set(int value) {
  if (engine().prefs().getInt(keys::Quality) != value) engine().prefs().setInt(keys::Quality, value);
}

void QualityRow::Auto() { set(0); }
void QualityRow::Low() { set(1); }
void QualityRow::High() { set(2); }

void registerQualityRow(Registry& reg) {
  reg.type<QualityRow>("QualityRow")
      .field("auto_mark", &QualityRow::auto_mark)
      .field("low_mark", &QualityRow::low_mark)
      .field("high_mark", &QualityRow::high_mark)
      .action("Auto", &QualityRow::Auto)
      .action("Low", &QualityRow::Low)
      .action("High", &QualityRow::High);
}

}  // namespace cb
