/*
 * Times the commit of a preferences store on real files, once with twenty changed keys a frame and
 * once with nothing changed. Each benchmark makes its own folder, opens a store in it, runs its
 * frames and removes the folder after the store has gone.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/prefs/prefs_store.h"

namespace fs = std::filesystem;

namespace {

fs::path tempDir() {
  const char* base = std::getenv("CB_TEST_TMP");
  fs::path root = base && *base ? fs::path(base) : fs::path("/tmp");
  fs::create_directories(root);
  // mkdtemp replaces the six X characters in place, so the string must be writable and holds the
  // final path afterwards.
  std::string tmpl = (root / "prefs-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  return tmpl;
}

// One busy frame of the game: 20 keys change, then the end-of-frame commit.
void BM_FrameCommit20(benchmark::State& state) {
  fs::path dir = tempDir();
  {
    // The inner block destroys the store before its folder is deleted below.
    cb::PrefsStore prefs(dir);
    std::vector<std::string> keys;
    for (int k = 0; k < 20; ++k) keys.push_back("key" + std::to_string(k));
    int frame = 0;
    for (auto _ : state) {
      // A new number every frame makes all 20 values differ from the last commit.
      ++frame;
      for (int k = 0; k < 20; ++k) {
        // Keys 3, 7, 11, 15 and 19 are floats, the other 15 are integers.
        if (k % 4 == 3)
          prefs.setFloat(keys[k], static_cast<float>(frame));
        else
          prefs.setInt(keys[k], frame);
      }
      prefs.commit();
    }
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_FrameCommit20)->Unit(benchmark::kMicrosecond);

// The frame with nothing new to save (the usual case): reads and unchanged writes only.
void BM_QuietFrame(benchmark::State& state) {
  fs::path dir = tempDir();
  {
    cb::PrefsStore prefs(dir);
    for (auto _ : state) {
      for (int k = 0; k < 20; ++k) benchmark::DoNotOptimize(prefs.getInt("Pick_chk"));
      // Only the first pass can change the value; later ones write the same 0 again.
      prefs.setInt("Comp", 0);
      prefs.commit();
    }
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_QuietFrame)->Unit(benchmark::kNanosecond);

}  // namespace
