#pragma once
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"

namespace cb {

// One section of <content>/settings.json ({} when the file or the section is missing; a broken
// file is warned about once and read as empty). Read once per engine and kept.
const nlohmann::json& serviceSettings(Engine& engine, const std::string& section);

// Where that file is: the content folder's (the loaded library's, else $CITYBUS_CONTENT, else the
// source tree's).
std::filesystem::path settingsPath(Engine& engine);

// Small typed readers that fall back to `def` for a missing value or one of the wrong kind.
double settingNumber(const nlohmann::json& j, const char* key, double def);
bool settingBool(const nlohmann::json& j, const char* key, bool def);
std::string settingString(const nlohmann::json& j, const char* key, const std::string& def);

}  // namespace cb
