#include "platform/render/window.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/input/sdl_events.h"
#include "platform/input/sdl_pads.h"

#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/input/input.h"
#include "platform/render/gl_util.h"
#include "platform/render/profile.h"
#include "platform/render/ui_draw.h"
#include "platform/ui/ui.h"

namespace cb {

namespace {

// Characters are the animators that give a figure pose. Their look comes from their name until
// content gives figures colours of their own: a stable choice per character.
render::FigureLook lookFor(const Entity& e) {
  static const glm::vec4 shirts[] = {
      {0.85f, 0.25f, 0.22f, 1}, {0.22f, 0.45f, 0.8f, 1}, {0.95f, 0.75f, 0.2f, 1}, {0.3f, 0.65f, 0.35f, 1},
      {0.6f, 0.3f, 0.7f, 1},    {0.92f, 0.92f, 0.9f, 1}, {0.15f, 0.6f, 0.65f, 1}, {0.95f, 0.5f, 0.65f, 1}};
  static const glm::vec4 legs[] = {{0.15f, 0.18f, 0.3f, 1},
                                   {0.25f, 0.22f, 0.2f, 1},
                                   {0.35f, 0.38f, 0.42f, 1},
                                   {0.12f, 0.12f, 0.13f, 1},
                                   {0.55f, 0.45f, 0.32f, 1}};
  static const glm::vec4 skins[] = {
      {0.94f, 0.76f, 0.62f, 1}, {0.82f, 0.6f, 0.45f, 1}, {0.6f, 0.42f, 0.3f, 1}, {0.42f, 0.28f, 0.2f, 1}};
  static const glm::vec4 hairs[] = {
      {0.1f, 0.08f, 0.06f, 1}, {0.35f, 0.22f, 0.12f, 1}, {0.75f, 0.6f, 0.35f, 1}, {0.55f, 0.55f, 0.55f, 1}};
  uint32_t h = 2166136261u;
  for (char c : e.name) h = (h ^ uint8_t(c)) * 16777619u;
  for (const Entity* p = e.parent(); p; p = p->parent())
    for (char c : p->name) h = (h ^ uint8_t(c)) * 16777619u;
  render::FigureLook look;
  look.shirt = shirts[h % 8];
  look.trousers = legs[(h >> 3) % 5];
  look.skin = skins[(h >> 6) % 4];
  look.hair = hairs[(h >> 8) % 4];
  look.height = 1.68f + float((h >> 10) % 16) * 0.01f;
  // the game's women are named by their behaviour (CivilianFemale, BusFemale2, ...)
  auto isFemale = [](std::string_view n) {
    return n.find("Female") != std::string_view::npos || n.find("female") != std::string_view::npos;
  };
  bool female = isFemale(e.name);
  for (const auto& c : e.components())
    if (const char* t = c->typeName(); t && isFemale(t)) female = true;
  look.longHair = female;
  look.skirt = female && ((h >> 14) % 2 == 0);
  if (female) look.height -= 0.07f;
  return look;
}

void animatorFigures(const Scene& scene, std::vector<render::FigureInstance>& out) {
  for (Component* c : scene.components()) {
    auto* a = dynamic_cast<Animator*>(c);
    if (!a || !a->entity().activeInHierarchy()) continue;
    if (a->poseKind() == PoseKind::None) continue;
    render::FigureInstance f;
    f.root = a->entity().worldMatrix();
    f.pose = a->pose();
    f.look = lookFor(a->entity());
    out.push_back(f);
  }
}

}  // namespace

Window::Window(Engine& engine, const WindowOptions& options)
    : engine_(engine),
      options_(options),
      renderer_(std::make_unique<Renderer>()),
      painter_(std::make_unique<UiPainter>()) {}

std::unique_ptr<Window> Window::create(Engine& engine, const WindowOptions& options) {
  std::string error;
  auto w = open(engine, options, &error);
  if (!w) {
    engine.log().error("window: " + error);
    return nullptr;
  }
  w->attach();
  return w;
}

std::unique_ptr<Window> Window::open(Engine& engine, const WindowOptions& options, std::string* error,
                                     const std::function<void()>& displayUp) {
  std::unique_ptr<Window> w(new Window(engine, options));
  if (!w->openWindow(error, displayUp)) {
    w->leaveEngine_ = true;  // it never joined the engine: its going must not touch it either
    return nullptr;
  }
  return w;
}

void Window::attach() { engine_.provide<Window>(this); }

namespace {
// Where no session bus can be found, libdbus "autolaunches" one by forking from inside SDL: at
// video start, and again when a shown window takes the focus (the input method asks). A child
// forked while another of our threads (the scene's loading, the fonts, the sound clips) holds
// the allocator's lock never gets it, and the window waits on that child for ever (seen under
// AddressSanitizer). Where there is no bus, an address that fails at once says so: nothing is
// lost, as nothing could have answered there.
void noBusNoFork() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    struct stat st {};
    if (*runtime && stat((std::string(runtime) + "/bus").c_str(), &st) == 0)
      return;  // libdbus finds this one
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/citybus-no-session-bus", 0);
}
}  // namespace

bool Window::openWindow(std::string* error, const std::function<void()>& displayUp) {
  // The fonts are baked while SDL and the driver start up: the two are the bulk of a start.
  std::string fontError;
  bool fontOk = false;
  std::future<void> fonts;
  try {
#ifndef __EMSCRIPTEN__  // no threads in the browser: the painter loads them itself
    fonts =
        std::async(std::launch::async, [&] { fontOk = painter_->loadFont(options_.fontDir, &fontError); });
#endif
  } catch (const std::system_error&) {
    // no thread to be had: the painter loads them itself
  }
  render::profile::startup("window: opening");
  noBusNoFork();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = std::string("no display available (") + SDL_GetError() + ")";
    return false;
  }
  videoInit_ = true;
  render::profile::startup("window: SDL video up");
  // Without a display SDL falls back to drivers that show nothing: good enough for an
  // offscreen window (screenshots), not for one a player should see.
  const char* driver = SDL_GetCurrentVideoDriver();
  std::string drv = driver ? driver : "";
  if (!options_.hidden && (drv == "offscreen" || drv == "dummy" || drv == "evdev")) {
    *error = "no display available (SDL video driver \"" + drv + "\")";
    return false;
  }
  if (displayUp) displayUp();
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive as touches, not as a mouse too
#ifdef __EMSCRIPTEN__
  // WebGL2: an OpenGL ES 3.0 context
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // A shown window whose view is drawn at full size and not multisampled is drawn straight
  // into (no copy of every pixel at the end of a frame): it needs a depth buffer of its own.
  // Otherwise the view has its own and the window needs none.
  // $CB_QUALITY (low, high, auto) over the options: tools and tests
  if (const char* env = std::getenv("CB_QUALITY"); env && *env && !parseQualityChoice(env, options_.quality))
    std::fprintf(stderr, "render: CB_QUALITY=%s: expected low, high or auto (left as it was)\n", env);
  float askedScale = options_.renderScale;
  if (const char* env = std::getenv("CB_RENDER_SCALE"); env && *env) askedScale = float(std::atof(env));
  // A shown window is drawn into straight: the full-size view with the window's own depth
  // buffer (and stencil, where Low lays its shadows), a scaled one stretched onto it
  // from its own target. The depth buffer is asked for wherever the view may be full size.
  bool mayDrawDirect = !options_.hidden;
  bool mayBeFull = askedScale >= 0.999f || (askedScale <= 0.f && options_.quality != QualityChoice::High) ||
                   bool(options_.storedQuality);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, mayDrawDirect && mayBeFull ? 24 : 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, mayDrawDirect && mayBeFull ? 8 : 0);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options_.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options_.hidden) flags |= SDL_WINDOW_HIDDEN;
  int px = options_.x >= 0 ? options_.x : int(SDL_WINDOWPOS_CENTERED);
  int py = options_.y >= 0 ? options_.y : int(SDL_WINDOWPOS_CENTERED);
  window_ = SDL_CreateWindow(options_.title.c_str(), px, py, std::max(16, options_.width),
                             std::max(16, options_.height), flags);
  if (!window_) {
    *error = std::string("cannot open a window (") + SDL_GetError() + ")";
    return false;
  }
  render::profile::startup("window: window created");
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    *error = std::string("no OpenGL 3.3 core context (") + SDL_GetError() + ")";
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  SDL_GL_SetSwapInterval(options_.vsync ? 1 : 0);
#ifndef __EMSCRIPTEN__  // a WebGL2 context is all the renderer needs there
  if (epoxy_gl_version() < 33) {
    *error = "OpenGL 3.3 is needed, the driver offers " + std::to_string(epoxy_gl_version() / 10) + "." +
             std::to_string(epoxy_gl_version() % 10);
    return false;
  }
#endif
  const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  glRendererName_ = name ? name : "";
#ifdef __EMSCRIPTEN__
  // WebGL hides the renderer ("WebKit WebGL"); the unmasked name, where the browser gives it,
  // tells a software rasteriser (SwiftShader, llvmpipe) from a GPU.
  char unmasked[256] = {};
  EM_ASM(
      {
        var ext = GLctx.getExtension('WEBGL_debug_renderer_info');
        var name = ext ? GLctx.getParameter(ext.UNMASKED_RENDERER_WEBGL) : '';
        if (name) stringToUTF8(String(name), $0, $1);
      },
      unmasked, int(sizeof unmasked));
  if (unmasked[0]) glRendererName_ = unmasked;
#endif
  render::profile::startup("window: GL context");
  if (options_.programCache) {
    std::string dir = options_.cacheDir;
    if (dir.empty()) {
      const char* xdg = std::getenv("XDG_CACHE_HOME");
      const char* home = std::getenv("HOME");
      if (xdg && *xdg == '/')
        dir = std::string(xdg) + "/citybus";
      else if (home && *home)
        dir = std::string(home) + "/.cache/citybus";
    }
    if (!dir.empty()) gl::setProgramCache(dir + "/programs");
  }
  const bool software = isSoftwareRasteriser(glRendererName_);
  QualityPolicy::Machine machine;
  machine.software = software;
  machine.vsync = options_.vsync;
  machine.fixedScale = askedScale;
  machine.keepScale = options_.fixedScale;
  quality_ = QualityPolicy(machine);
  if (options_.storedQuality) quality_.noteSetting(options_.storedQuality());
  quality_.choose(options_.quality, "");
  renderer_->quality = quality_.quality();
  if (!renderer_->init(error)) return false;
  render::profile::startup("window: renderer shaders");
  if (fonts.valid()) {
    fonts.get();
    if (!fontOk) {
      *error = fontError;
      return false;
    }
  }
  render::profile::startup("window: fonts joined");
  if (!painter_->init(options_.fontDir, error)) return false;
  render::profile::startup("window: painter");
  renderer_->setFigureSource(animatorFigures);
  defaults_ = renderer_->settings;
  // High on a GPU: the view multisampled; a software rasteriser has no frame time to spare for it
  if (const char* env = std::getenv("CB_MSAA"); env && *env)
    options_.msaa = std::atoi(env);  // (to try it in software)
  if (options_.msaa < 0) options_.msaa = software ? 0 : 4;
  Presenter::Setup setup;
  setup.hidden = options_.hidden;
  setup.direct = mayDrawDirect;
  if (mayDrawDirect) SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &setup.depthBits);
  setup.msaa = options_.msaa;
#ifndef __EMSCRIPTEN__  // (the browser shows a frame when its callback returns)
  // $CB_PIPELINE=0 shows each frame at its end (to compare)
  const char* pipe = std::getenv("CB_PIPELINE");
  setup.pipelined =
      software && !options_.hidden && !render::profile::enabled() && !(pipe && std::string(pipe) == "0");
#endif
  presenter_ = std::make_unique<Presenter>(window_, setup);
  renderer_->flushWhenIdle = setup.pipelined;
  if (setup.pipelined) renderer_->beforeDraw = [this] { presenter_->showDue(); };
  const char* why = options_.quality != QualityChoice::Auto ? "chosen"
                    : software                              ? "auto: a software rasteriser"
                                                            : "auto: a GPU";
  std::fprintf(
      stderr, "%s\n",
      (std::string("render: quality ") + qualityName(renderer_->quality) + " (" + why + ", " +
       glRendererName_ + "), render scale " + std::to_string(int(std::lround(quality_.scale() * 100.f))) +
       " %" + (quality_.adaptive() ? " following the frame time" : ""))
          .c_str());
  noteGeometry();
  if (options_.fullscreen && !options_.hidden) setFullscreen(true);
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  size_ = {w, h};
  SDL_GetWindowSize(window_, &w, &h);
  windowSize_ = {w, h};
  presenter_->fit(size_, quality_.scale(), renderer_->quality == Quality::High);
  render::profile::startup("window: open");
  return true;
}

Window::~Window() {
  if (!leaveEngine_) {
    engine_.removeSystem(this);
    if (engine_.service<Window>() == this) engine_.provide<Window>(nullptr);
  }
  if (context_) {
    SDL_GL_MakeCurrent(window_, context_);
    presenter_.reset();
  }
  // the renderer and painter free their GL objects while the context is still current
  renderer_.reset();
  painter_.reset();
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::pumpEvents() {
  auto* input = engine_.service<Input>();
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT: engine_.quit(0); break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || ev.window.event == SDL_WINDOWEVENT_RESIZED) {
          int w, h;
          SDL_GL_GetDrawableSize(window_, &w, &h);
          size_ = {w, h};
          SDL_GetWindowSize(window_, &w, &h);
          windowSize_ = {w, h};
          noteGeometry();
        } else if (ev.window.event == SDL_WINDOWEVENT_MOVED) {
          noteGeometry();
        } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          if (input) input->releaseAll();
        } else if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {
          engine_.quit(0);
        }
        break;
      default:
        // keys, mouse and touch go to Input; what is left may be a game controller's
        if (input && handleSdlInput(*input, ev, {size_, windowSize_, cursorLocked_})) break;
        if (pads) pads->handle(ev);
        break;
    }
  }
}

void Window::frameStart() {
  drewThisFrame_ = false;
  pumpEvents();
  if (options_.storedQuality) {
    // the settings panel's choice, applied as it changes (a --quality flag only sets the start)
    quality_.followSetting(options_.storedQuality());
    renderer_->quality = quality_.quality();
  }
  auto* input = engine_.service<Input>();
  if (input && input->cursorLocked() != cursorLocked_) {
    cursorLocked_ = input->cursorLocked();
    SDL_SetRelativeMouseMode(cursorLocked_ ? SDL_TRUE : SDL_FALSE);
  }
  if (input && (input->keyPressed("F11") ||
                (input->keyPressed("Return") && (input->keyHeld("Left Alt") || input->keyHeld("Right Alt")))))
    setFullscreen(!fullscreen_);
  if (auto* ui = engine_.service<UiSystem>()) {
    if (ui->screenSize() != size_) ui->setScreenSize(size_);
  } else if (input) {
    input->setWindowSize(size_);
  }
}

void Window::draw() {
  if (!drawing) return;
  SDL_GL_MakeCurrent(window_, context_);
  render::profile::mark("game");
  presenter_->fit(size_, quality_.scale(), renderer_->quality == Quality::High);
  const glm::ivec2 frame = presenter_->frameSize();
  render::profile::setScreen(frame.x, frame.y);
  // a newly loaded scene brings its own light and sky
  const Scene* active = engine_.scene();
  if (active != settingsScene_ || (active && active->name != settingsSceneName_)) {
    settingsScene_ = active;
    settingsSceneName_ = active ? active->name : "";
    renderer_->settings = defaults_;
    if (active && active->settings.is_object() && active->settings.contains("render")) {
      std::vector<std::string> problems;
      applyRenderSettings(active->settings["render"], renderer_->settings, problems);
      for (auto& p : problems)
        engine_.log().warn((active->sourceFile.empty() ? active->name : active->sourceFile) + ": " + p);
    }
  }
  presenter_->bindView();
  renderer_->beginFrameStats();
  std::vector<const Scene*> scenes;
  if (engine_.scene()) scenes.push_back(engine_.scene());
  scenes.push_back(&engine_.keptScene());
  renderer_->renderScenes(scenes, presenter_->viewSize().x, presenter_->viewSize().y);
  presenter_->showDue();  // (when the renderer had nothing to draw)
  presenter_->viewOntoFrame();
  if (auto* ui = engine_.service<UiSystem>()) {
    painter_->begin(frame.x, frame.y);
    drawInterface(*painter_, *ui);
    int calls = painter_->flush();
    renderer_->stats().uiDrawCalls += calls;
    renderer_->stats().drawCalls += calls;
    render::profile::mark("interface");
  }
  drewThisFrame_ = true;
}

void Window::frameEnd() {
  if (!drewThisFrame_) {
    presenter_->showDue();
    return;
  }
  presenter_->bindFrame();
  if (auto* ui = engine_.service<UiSystem>()) {
    const glm::ivec2 frame = presenter_->frameSize();
    painter_->begin(frame.x, frame.y);
    drawOverlay(*painter_, *ui);
    int calls = painter_->flush();
    renderer_->stats().uiDrawCalls += calls;
    renderer_->stats().drawCalls += calls;
    render::profile::mark("overlay");
  }
  presenter_->present(size_, frames_ == 0);
  if (frames_ == 0) render::profile::startup("first frame shown");
  render::profile::endFrame();
  last_ = renderer_->stats();
  ++frames_;
  quality_.frameEnded();
}

void Window::noteGeometry() {
  if (fullscreen_ || !window_) return;
  SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
  SDL_GetWindowSize(window_, &windowed_.width, &windowed_.height);
}

Window::Geometry Window::geometry() const {
  Geometry g = windowed_;
  g.fullscreen = fullscreen_;
  return g;
}

void Window::setWindowSize(int w, int h) {
  if (presenter_) presenter_->showDue();
  if (fullscreen_) setFullscreen(false);
  SDL_SetWindowSize(window_, std::max(16, w), std::max(16, h));
  // the size event may come late (or never, offscreen): the next frame lays out at the new size
  SDL_GL_GetDrawableSize(window_, &w, &h);
  size_ = {w, h};
  SDL_GetWindowSize(window_, &w, &h);
  windowSize_ = {w, h};
  noteGeometry();
}

void Window::setFullscreen(bool on) {
  if (presenter_) presenter_->showDue();
  if (on == fullscreen_) return;
  if (on) noteGeometry();
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    engine_.log().warn(std::string("window: fullscreen: ") + SDL_GetError());
    return;
  }
  fullscreen_ = on;
  int w, h;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  size_ = {w, h};
  SDL_GetWindowSize(window_, &w, &h);
  windowSize_ = {w, h};
}

void Window::finishFrame() {
  SDL_GL_MakeCurrent(window_, context_);
  glFinish();
}

bool Window::saveScreenshot(const std::string& path) {
  if (frames_ == 0) {
    engine_.log().error("screenshot: no frame has been drawn yet");
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  if (!presenter_->savePng(path)) {
    engine_.log().error("screenshot: cannot write " + path);
    return false;
  }
  engine_.log().info("screenshot: " + path);
  return true;
}

}  // namespace cb
