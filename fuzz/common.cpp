/*
 * Gives the fuzz targets a folder of their own on disk, a way to put input bytes into it as a
 * file, and the path of the game's content. The folder is made on the first call that needs it.
 */
#include "common.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace fuzz {

namespace fs = std::filesystem;

namespace {
struct Scratch {
  fs::path dir;
  Scratch() {
    const char* base = std::getenv("TMPDIR");
    fs::path root = base && *base ? base : "/tmp";
    std::error_code ec;
    fs::create_directories(root, ec);
    std::string templ = (root / "citybus-fuzz.XXXXXX").string();
    if (!mkdtemp(templ.data())) std::abort();
    dir = templ;
  }
  ~Scratch() {
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of a destructor.
    fs::remove_all(dir, ec);
  }
};
}  // namespace

const fs::path& scratch() {
  static Scratch s;
  return s.dir;
}

fs::path writeScratch(const std::string& name, const uint8_t* data, size_t size) {
  fs::path p = scratch() / name;
  // Truncating matters because targets reuse one name: a shorter input must not keep the tail of a
  // longer one.
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  return p;
}

fs::path contentDir() {
  if (const char* env = std::getenv("CITYBUS_CONTENT")) return env;
  return CB_SOURCE_CONTENT_DIR;
}

}  // namespace fuzz
