#pragma once
// The game state kept in the save data, read and written by key (the keys are in keys.h).
#include "platform/core/engine.h"
#include "platform/prefs/prefs_store.h"

namespace cb::state {

inline int getInt(Engine& engine, const char* key) { return engine.prefs().getInt(key); }
inline void setInt(Engine& engine, const char* key, int v) { engine.prefs().setInt(key, v); }

}  // namespace cb::state
