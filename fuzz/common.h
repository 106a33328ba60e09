#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace fuzz {

// A scratch folder of this process, removed at exit.
const std::filesystem::path& scratch();
// Writes the bytes to a file in the scratch folder and returns its path.
std::filesystem::path writeScratch(const std::string& name, const uint8_t* data, size_t size);
// The game's own content folder.
std::filesystem::path contentDir();

}  // namespace fuzz
