#pragma once
// The tests' scratch space: every file a test writes goes under CB_TEST_TMP (the build's
// test-tmp folder, set by CTest), or the system's temporary folder when run by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace cbtest {

inline std::filesystem::path scratchRoot() {
  const char* tmp = std::getenv("CB_TEST_TMP");
  std::filesystem::path root =
      tmp && *tmp ? std::filesystem::path(tmp) : std::filesystem::temp_directory_path();
  std::filesystem::create_directories(root);
  return root;
}

// "Suite.Name" of the running test, fit for a file name (parameterised names hold '/').
inline std::string testId() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string id = info ? std::string(info->test_suite_name()) + "." + info->name() : "no-test";
  for (char& c : id)
    if (c == '/') c = '_';
  return id;
}

// A fresh, empty folder `name` under the scratch root (what an earlier run left is removed).
inline std::filesystem::path scratchDir(const std::string& name) {
  std::filesystem::path dir = scratchRoot() / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::string writeFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A fresh folder named for the running test (and `prefix`), removed when the test ends.
class Scratch {
 public:
  explicit Scratch(const std::string& prefix) : dir_(scratchDir(prefix + "-" + testId())) {}
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::filesystem::path& path() const { return dir_; }
  std::filesystem::path operator/(const std::string& rel) const { return dir_ / rel; }
  // Writes `text` to `rel` inside the folder and returns the file's full path.
  std::string write(const std::string& rel, const std::string& text) const {
    return writeFile(dir_ / rel, text);
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace cbtest
