#pragma once
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/input/input.h"

namespace cb {

class Runtime;

// A recording of a windowed session: the save data it started from, the scene, and each
// frame's length, screen size and input events. Replaying it feeds the same inputs into the
// same frames, so the game (and its trace) comes out the same.
class Recorder {
 public:
  Recorder(Runtime& rt, const std::string& path);  // throws ContentError when it cannot write
  void frame(double dt);                           // before each frame
  void after();                                    // after each frame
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
  struct Frame {
    double dt = 1.0 / 60;
    bool haveScreen = false;
    int w = 0, h = 0;
    std::vector<Input::Event> events;
  };
  Runtime& rt_;
  std::string path_;
  std::vector<Frame> frames_;
  size_t at_ = 0;
};

// A fingerprint of every file of a content folder (paths and bytes): a recording keeps it, so
// that a replay against changed content stops instead of drifting.
std::string contentHash(const std::string& dir);

// Runs the game without a window (a script's keys and touches) and records it; the exit status.
int recordHeadless(Runtime& rt, const std::string& path);

// Plays a recording without a window; returns the exit status.
int replayHeadless(Runtime& rt, const std::string& path);

}  // namespace cb
