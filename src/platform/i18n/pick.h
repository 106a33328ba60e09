#pragma once
#include <filesystem>
#include <string_view>

#include "platform/core/engine.h"

namespace cb {

// The save-data key of the player's language (a catalog code, "" = the system's).
inline constexpr const char* kLanguageKey = "Language";

// Puts the run in its language: `flag` (--lang, ?lang=) when given, else the save data's
// choice, else the system's when `system`, else English. A code without a catalog falls back
// to English with a warning in the log. Returns the code in use.
std::string pickLanguage(Engine& engine, std::string_view flag, bool system,
                         const std::filesystem::path& content);

}  // namespace cb
