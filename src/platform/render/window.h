#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/render/presenter.h"
#include "platform/render/quality_policy.h"
#include "platform/render/renderer.h"
#include "platform/render/ui_painter.h"

struct SDL_Window;

namespace cb {

class Input;
class UiSystem;
class SdlPads;

struct WindowOptions {
  int width = 1280, height = 720;  // window pixels; any size works (the interface scales)
  std::string title = "City Bus";
  bool vsync = true;    // off under automation (scripts, the bot, benchmarks)
  bool hidden = false;  // offscreen: no window is shown; frames still render (screenshots)
  bool resizable = true;
  bool fullscreen = false;  // desktop-sized, borderless; F11 or Alt+Enter toggles it
  int x = -1, y = -1;       // window position on the desktop (-1: centred)
  int msaa = -1;            // samples of the 3D view (0 or 1 = none; -1 = 4 on a GPU, none in software)
  // The 3D view's resolution as a share of the window's (the interface is always drawn at
  // full resolution). 0 = automatic: 1 on a GPU, 0.6 on a software rasteriser.
  // Also set by $CB_RENDER_SCALE.
  float renderScale = 0.f;
  QualityChoice quality = QualityChoice::Auto;
  // A scale that does not follow the frame time (screenshots, recordings: reproducible frames).
  bool fixedScale = false;
  // The stored setting the choice follows while the game runs (empty = none): 0 auto, 1 low,
  // 2 high. A change of it (the settings panel) applies from the next frame on.
  std::function<int()> storedQuality;
  std::string fontDir;  // "" = $CB_FONT_DIR, then the system's DejaVu folder
  // Where built shader programs are kept between runs ("" = $XDG_CACHE_HOME/citybus, else
  // ~/.cache/citybus); programCache = false builds them from source every time.
  std::string cacheDir;
  bool programCache = true;
};

// The game window: an SDL2 window with an OpenGL 3.3 core context, feeding Input and UiSystem
// and drawing the active scene, the kept entities, the interface and the overlay. A System:
// add it to the engine before Input, so the events it reads reach Input in the same frame:
//   auto win = cb::Window::create(engine, opts);      // nullptr (and a log line) without a display
//   engine.addSystem(win.get()); engine.addSystem(&input); engine.addSystem(&ui); ...
// Input and UiSystem are found as engine services each frame (either may be missing).
// The frame's targets and its showing are the Presenter's (presenter.h); the quality and the
// render scale, the QualityPolicy's (quality_policy.h).
class Window : public System {
 public:
  static std::unique_ptr<Window> create(Engine& engine, const WindowOptions& options = {});
  // create() in two halves: open() leaves the engine alone (another thread may be loading its
  // first scene meanwhile) and says why it failed in *error; attach() then makes the window
  // the engine's Window service. displayUp, if given, runs as soon as SDL has the display,
  // before the window, the driver and the shaders: work meant to run beside the rest of the
  // opening starts there, not sooner, since SDL's display start may fork a helper process
  // (D-Bus's autolaunch), and a child forked while another thread holds a lock can hang.
  static std::unique_ptr<Window> open(Engine& engine, const WindowOptions& options, std::string* error,
                                      const std::function<void()>& displayUp = {});
  void attach();
  ~Window() override;

  void frameStart() override;  // window events -> Input; size -> UiSystem; close -> quit
  void draw() override;        // the world and the interface
  void frameEnd() override;    // the overlay (written during onOverlay), then shows the frame

  // Off: frames run without being drawn (a screenshot far into a game only draws its last frames).
  bool drawing = true;
  // Game controllers: their events are handed on from the window's event loop.
  SdlPads* pads = nullptr;

  // Writes the last finished frame as a PNG (also for hidden windows). False with a log line.
  bool saveScreenshot(const std::string& path);

  // Waits until the GPU has finished every frame handed to it (timing the window).
  void finishFrame();

  glm::ivec2 size() const { return size_; }  // drawable pixels
  // The window's size (window units) and place when not fullscreen, and whether it is: what the
  // next start opens with.
  struct Geometry {
    int x = -1, y = -1, width = 0, height = 0;
    bool fullscreen = false;
  };
  Geometry geometry() const;
  void setWindowSize(int w, int h);  // leaves fullscreen; re-lays out in the next frame
  void setFullscreen(bool on);
  Renderer& renderer() { return *renderer_; }
  UiPainter& painter() { return *painter_; }
  // Figures of the last finished frame, draw calls included (3D passes and interface).
  const RenderStats& lastFrameStats() const { return last_; }
  int64_t framesShown() const { return frames_; }
  const std::string& glRenderer() const { return glRendererName_; }
  float renderScale() const { return quality_.scale(); }  // in effect
  Quality quality() const { return renderer_->quality; }  // in effect
  QualityChoice qualityChoice() const { return quality_.choice(); }

 private:
  Window(Engine& engine, const WindowOptions& options);
  bool openWindow(std::string* error, const std::function<void()>& displayUp);
  void pumpEvents();

  Engine& engine_;
  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool videoInit_ = false;
  bool leaveEngine_ = false;
  glm::ivec2 size_{0};
  glm::ivec2 windowSize_{0};
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<UiPainter> painter_;
  RenderStats last_;
  int64_t frames_ = 0;
  bool drewThisFrame_ = false;
  bool cursorLocked_ = false;
  bool fullscreen_ = false;
  Geometry windowed_;  // the last size and place outside fullscreen
  void noteGeometry();
  std::string glRendererName_;
  RenderSettings defaults_;  // what a scene without render settings gets
  const Scene* settingsScene_ = nullptr;
  std::string settingsSceneName_;

  std::unique_ptr<Presenter> presenter_;  // once the context is up
  QualityPolicy quality_;
};

}  // namespace cb
