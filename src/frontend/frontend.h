#pragma once

namespace cb {

class Registry;

// Component types of the front end, one function per file group.
void registerWidgetTypes(Registry& reg);  // widgets.cpp: slides, typewriter, blink, spin, fps, volume
void registerStartTypes(Registry& reg);   // loading.cpp, controls.cpp: start-up screen, control choice
void registerMenuTypes(Registry& reg);    // main_menu.cpp, levels.cpp, store.cpp

inline void registerFrontendTypes(Registry& reg) {
  registerWidgetTypes(reg);
  registerStartTypes(reg);
  registerMenuTypes(reg);
}

}  // namespace cb
