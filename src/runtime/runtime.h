#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/audio/sound.h"
#include "platform/content/content.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/bus_vehicle.h"
#include "runtime/access.h"
#include "runtime/pad.h"
#include "state/access.h"

namespace cb {

class Script;

struct RuntimeOptions {
  bool headless = true;
  std::string dataDir;       // "" = the default location
  bool memoryPrefs = false;  // tests: keep nothing on disk
  std::string tracePath;
  double dt = 1.0 / 60;    // fixed frame time; <= 0 = real time (windowed play)
  double seconds = -1;     // stop after this much game time (< 0: no limit)
  long frames = -1;        // stop after this many frames (< 0: no limit)
  std::string scene;       // "" = build position 0
  std::string contentDir;  // "" = the installed or source content
  std::string scriptPath;
  bool quiet = false;            // no log lines on stderr
  glm::ivec2 screen{1280, 720};  // headless: the screen the interface is laid out for
  // The layout dump (--dump-ui): written at dumpAt, then the run ends unless dumpThenGoOn.
  std::string dumpPath;
  double dumpAt = 0;
  bool dumpThenGoOn = false;
  std::vector<glm::ivec2> dumpSizes;  // empty: the screen's own size; else one object a line per size
  // The language: `lang` over the save data's choice ("Language"), over the system's when
  // systemLanguage (the program; tests stay in English unless they ask).
  std::string lang;
  bool systemLanguage = false;
};

// Every component type of the platform and the game, for the content loader.
void registerAllTypes(Registry& reg);

// The whole game without its window: engine, save data, content, and every platform service.
// The program, the tests and the bot all run the game through this.
class Runtime {
 public:
  explicit Runtime(RuntimeOptions opts);
  ~Runtime();

  // Loads the first scene. Throws ContentError for broken content.
  void start();
  // One frame. Returns false once the run should end.
  bool step();
  // Frames until the run ends (quit, limits); returns the exit status.
  int run();
  // Runs frames until `pred` holds or `maxSeconds` of game time pass; true if it held.
  template <class P>
  bool runUntil(P pred, double maxSeconds) {
    double end = engine.time().time + maxSeconds;
    while (!pred()) {
      if (engine.time().time >= end || !step()) return pred();
    }
    return true;
  }

  // Owned extra systems (script, bot, monkey); `first` runs it before the input is read.
  void addSystem(std::unique_ptr<System> s, bool first = false);
  const RuntimeOptions& options() const { return opts_; }
  static std::string defaultContentDir();

  // Writes the layout dump (see dumpLayout) to `path`: one JSON object, or one a line for each
  // of the options' dumpSizes. False with a log line.
  bool writeUiDump(const std::string& path);
  bool dumpDue() const { return !opts_.dumpPath.empty() && !dumpDone_; }
  void markDumpDone() { dumpDone_ = true; }
  // Set by the window: resizes it (scripts' "resize"); headless, the screen is resized.
  std::function<void(int, int)> resizeWindow;

  RuntimeOptions opts_;
  Engine engine;
  std::unique_ptr<PrefsStore> prefs;
  std::unique_ptr<ContentLibrary> content;
  std::unique_ptr<Input> input;
  std::unique_ptr<UiSystem> ui;
  std::unique_ptr<PadBindings> pad;
  std::unique_ptr<VehicleControls> vehicles;
  std::unique_ptr<PhysicsWorld> physics;
  std::unique_ptr<AnimSystem> anim;
  std::unique_ptr<AudioSystem> audio;
  std::unique_ptr<AccessSettings> access;
  access::RunChoices choices;  // --ui-scale, --captions
  Haptics haptics;             // the window or the page plays the pulses
  access::CaptionFeed captionFeed;

 private:
  void init();
  std::vector<std::unique_ptr<System>> extras_;
  std::unique_ptr<FontMetrics> fonts_;
  Script* script_ = nullptr;  // the --script's player, in extras_
  bool started_ = false, dumpDone_ = false;
};

}  // namespace cb
