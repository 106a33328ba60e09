#pragma once
#include <chrono>
#include <memory>
#include <string>

namespace CLI {
class App;
}

namespace cb {

class Runtime;
class Window;
class SdlPads;
class Recorder;
class Replayer;
class UprightCover;

struct WindowModeOptions {
  std::string screenshot;
  double screenshotAt = 0;
  std::string record, replay;
  int width = 1280, height = 720;
  std::string quality;     // --quality: "auto", "low", "high"; "" = the stored setting
  bool sizeGiven = false;  // --width or --height: the remembered window size does not apply
};

// The game in a window, a frame at a time: real time (or a fixed step for screenshots, replays
// and the bot), SDL input and game controllers, sound on a real device, and optional recording
// of the session's inputs. The desktop's loop (runWindowed) and the browser's frames
// (emscripten_set_main_loop) both drive it.
class WindowedGame {
 public:
  // Opens the window and starts the game's first scene. nullptr (after a log line) when no
  // window can be opened; a content error is thrown.
  static std::unique_ptr<WindowedGame> open(Runtime& rt, const WindowModeOptions& opts);
  ~WindowedGame();
  WindowedGame(const WindowedGame&) = delete;
  WindowedGame& operator=(const WindowedGame&) = delete;

  // Plays one frame (drawn unless draw is false, or a screenshot is still far off); false once
  // the game is over: it quit, or a limit, the screenshot or the recording's end was reached.
  bool frame(bool draw = true);
  // After a pause (a hidden page): the time between is not played.
  void resumed() { last_ = std::chrono::steady_clock::now(); }
  // Ends the game: the window's place kept, the recording closed, the save data written, the
  // engine shut down (before the window). Returns the exit status, at least `status`.
  int finish(int status = 0);

  Window& window() { return *win_; }

 private:
  WindowedGame(Runtime& rt, const WindowModeOptions& opts);
  void frameStats();

  Runtime& rt_;
  WindowModeOptions opts_;
  bool remember_ = false;  // the window's size and place are kept for the next start
  std::unique_ptr<Recorder> recorder_;
  std::unique_ptr<Replayer> replayer_;
  std::unique_ptr<Window> win_;
  std::unique_ptr<SdlPads> pads_;
  std::unique_ptr<UprightCover> upright_;  // the desktop's cover of an upright window
  std::chrono::steady_clock::time_point last_;
  bool screenshotDone_ = false;
  bool finished_ = false;
  int status_ = 0;
  // $CB_FRAME_STATS: the first drawn frame and the frame rate go to stderr (bench/render/game-fps.sh)
  bool frameStats_ = false, firstReported_ = false;
  int64_t statFrames0_ = -1;
  std::chrono::steady_clock::time_point statStart_{};
  double statCpu0_ = 0;
};

// Runs the game in a window until it quits; returns the exit status.
int runWindowed(Runtime& rt, const WindowModeOptions& opts);
// The end of a run that has no window (or no longer has one): the engine told to quit with
// `status`, the save data written, the trace flushed, the engine shut down; the exit status.
int endRun(Runtime& rt, int status);

// Options and set-up of the game layer (the bot and its flags); 0 or an exit status.
void addGameOptions(CLI::App& app);
int setUpGame(Runtime& rt);

}  // namespace cb
