#pragma once
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cb {

class Runtime;

// A recording of a windowed session: the save data it started from, the scene, and each
// frame's length, screen size and input events. Replaying it feeds the same inputs into the
// same frames, so the game (and its trace) comes out the same.
class Recorder {
 public:
  Recorder(Runtime& rt, const std::string& path);  // throws ContentError when it cannot write
  void frame(double dt);                            // before each frame
  void after();                                     // after each frame
  void finish();

 private:
  Runtime& rt_;
  std::ofstream out_;
  std::vector<nlohmann::json> pending_;
  double dt_ = 0;
};

class Replayer {
 public:
  Replayer(Runtime& rt, const std::string& path);  // throws ContentError for a broken file
  // The next frame's length (its inputs are queued); false when the recording has ended.
  bool next(double& dt);
  // Replays use a store of their own in memory: the save data on disk is never touched.
  static void prepare(struct RuntimeOptions& opts, const std::string& path);

 private:
  Runtime& rt_;
  std::string path_;
  std::vector<nlohmann::json> frames_;
  size_t at_ = 0;
};

// Plays a recording without a window; returns the exit status.
int replayHeadless(Runtime& rt, const std::string& path);

}  // namespace cb
