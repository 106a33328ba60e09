/*
 * Gathers the registrations of the main menu, level pages, store and settings rows into one call,
 * so start-up code needs only a registry to add them all.
 */
#include "frontend/access_rows.h"
#include "frontend/frontend.h"
#include "frontend/language_row.h"
#include "frontend/levels.h"
#include "frontend/main_menu.h"
#include "frontend/quality_row.h"
#include "frontend/store.h"
#include "frontend/wheel_side_row.h"
#include "platform/core/registry.h"

namespace cb {

void registerMenuTypes(Registry& reg) {
  registerMainMenu(reg);
  registerLevels(reg);
  registerStore(reg);
  registerQualityRow(reg);
  registerLanguageRow(reg);
  registerWheelSideRow(reg);
  registerAccessRows(reg);
}

}  // namespace cb
