#include "platform/render/window.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/input/sdl_events.h"
#include "platform/input/sdl_pads.h"

#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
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

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_WINDOWS_UTF8
#include <stb_image_write.h>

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

const char* qualityChoiceName(QualityChoice q) {
  return q == QualityChoice::Low ? "low" : q == QualityChoice::High ? "high" : "auto";
}

bool parseQualityChoice(const std::string& s, QualityChoice& out) {
  std::string l;
  for (char c : s) l += char(std::tolower(static_cast<unsigned char>(c)));
  if (l == "auto")
    out = QualityChoice::Auto;
  else if (l == "low")
    out = QualityChoice::Low;
  else if (l == "high")
    out = QualityChoice::High;
  else
    return false;
  return true;
}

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
  software_ = glRendererName_.find("llvmpipe") != std::string::npos ||
              glRendererName_.find("softpipe") != std::string::npos ||
              glRendererName_.find("SwiftShader") != std::string::npos ||
              glRendererName_.find("Software") != std::string::npos;
  if (options_.storedQuality) storedQuality_ = options_.storedQuality();
  renderer_->quality =
      options_.quality == QualityChoice::Low || (options_.quality == QualityChoice::Auto && software_)
          ? Quality::Low
          : Quality::High;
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
  const bool software = software_;
  // High on a GPU: the view multisampled; a software rasteriser has no frame time to spare for it
  if (const char* env = std::getenv("CB_MSAA"); env && *env)
    options_.msaa = std::atoi(env);  // (to try it in software)
  if (options_.msaa < 0) options_.msaa = software ? 0 : 4;
  fixedScaleAsked_ = askedScale;
  if (mayDrawDirect) SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits_);
  direct_ = mayDrawDirect;
#ifndef __EMSCRIPTEN__  // (the browser shows a frame when its callback returns)
  // $CB_PIPELINE=0 shows each frame at its end (to compare)
  const char* pipe = std::getenv("CB_PIPELINE");
  pipelined_ =
      software && !options_.hidden && !render::profile::enabled() && !(pipe && std::string(pipe) == "0");
#endif
  renderer_->flushWhenIdle = pipelined_;
  if (pipelined_) renderer_->beforeDraw = [this] { showDue(); };
  applyQuality(options_.quality, "");
  const char* why = options_.quality != QualityChoice::Auto ? "chosen"
                    : software                              ? "auto: a software rasteriser"
                                                            : "auto: a GPU";
  std::fprintf(stderr, "%s\n",
               (std::string("render: quality ") + qualityName(renderer_->quality) + " (" + why + ", " +
                glRendererName_ + "), render scale " + std::to_string(int(std::lround(scale_ * 100.f))) +
                " %" + (adaptive_ ? " following the frame time" : ""))
                   .c_str());
  noteGeometry();
  if (options_.fullscreen && !options_.hidden) setFullscreen(true);
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  size_ = {w, h};
  SDL_GetWindowSize(window_, &w, &h);
  windowSize_ = {w, h};
  ensureTargets();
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
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
    if (color_) glDeleteRenderbuffers(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    if (resolveColor_) glDeleteRenderbuffers(1, &resolveColor_);
    if (sceneFbo_) glDeleteFramebuffers(1, &sceneFbo_);
    if (sceneColor_) glDeleteTextures(1, &sceneColor_);
    if (stretchProg_) glDeleteProgram(stretchProg_);
    if (stretchVao_) glDeleteVertexArrays(1, &stretchVao_);
    if (sceneDepth_) glDeleteRenderbuffers(1, &sceneDepth_);
    if (msFbo_) glDeleteFramebuffers(1, &msFbo_);
    if (msColor_) glDeleteRenderbuffers(1, &msColor_);
    if (msDepth_) glDeleteRenderbuffers(1, &msDepth_);
  }
  // the renderer and painter free their GL objects while the context is still current
  renderer_.reset();
  painter_.reset();
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The scaled 3D view's own target, at the render scale's share of targetSize_.
void Window::makeSceneTarget() {
  sceneSize_ = glm::max(glm::ivec2(glm::round(glm::vec2(targetSize_) * scale_)), glm::ivec2(1));
  if (!sceneFbo_) {
    glGenFramebuffers(1, &sceneFbo_);
    glGenTextures(1, &sceneColor_);
    glGenRenderbuffers(1, &sceneDepth_);
  }
  glBindTexture(GL_TEXTURE_2D, sceneColor_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sceneSize_.x, sceneSize_.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, sceneSize_.x, sceneSize_.y);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // multisampled, the view is drawn here and resolved into the target above (or the window)
  if (samples_ > 0 && direct_) {
    if (!msFbo_) {
      glGenFramebuffers(1, &msFbo_);
      glGenRenderbuffers(1, &msColor_);
      glGenRenderbuffers(1, &msDepth_);
    }
    msSize_ = sceneSize_;
    glBindRenderbuffer(GL_RENDERBUFFER, msColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, msSize_.x, msSize_.y);
    glBindRenderbuffer(GL_RENDERBUFFER, msDepth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH24_STENCIL8, msSize_.x, msSize_.y);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msDepth_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
}

void Window::stretchView(GLuint onto) {
  if (!stretchProg_ && !stretchFailed_) {
    static const char* vs = R"GLSL(
out vec2 vUv;
void main() {
  vUv = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(vUv * 2.0 - 1.0, 0.0, 1.0);
}
)GLSL";
    static const char* fs = R"GLSL(
in vec2 vUv;
uniform sampler2D uView;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(texture(uView, vUv).rgb, 1.0); }
)GLSL";
    std::string error;
    stretchProg_ = gl::buildProgram("stretch", vs, fs, &error);
    if (stretchProg_) {
      glGenVertexArrays(1, &stretchVao_);
      glUseProgram(stretchProg_);
      glUniform1i(glGetUniformLocation(stretchProg_, "uView"), 0);
    } else {
      stretchFailed_ = true;
      std::fprintf(stderr, "render: %s (the view is copied instead)\n", error.c_str());
    }
  }
  if (!stretchProg_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, onto);
    glBlitFramebuffer(0, 0, sceneSize_.x, sceneSize_.y, 0, 0, targetSize_.x, targetSize_.y,
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, onto);
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, onto);
  glViewport(0, 0, targetSize_.x, targetSize_.y);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glUseProgram(stretchProg_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, sceneColor_);
  glBindVertexArray(stretchVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void Window::ensureTargets() {
  if (direct_) {
    glm::ivec2 size = glm::max(size_, glm::ivec2(1));
    int samples = options_.msaa > 1 && renderer_->quality == Quality::High ? options_.msaa : 0;
    if (size == targetSize_ && scale_ == madeScale_ && samples == samples_) return;
    targetSize_ = size;
    madeScale_ = scale_;
    samples_ = samples;
    if (!ownViewTarget()) {
      sceneSize_ = size;
      return;
    }
    makeSceneTarget();
    return;
  }
  int samples =
      options_.msaa > 1 && scale_ >= 0.999f && renderer_->quality == Quality::High ? options_.msaa : 0;
  if (size_ == targetSize_ && samples == samples_ && fbo_ && scale_ == madeScale_) return;
  madeScale_ = scale_;
  targetSize_ = glm::max(size_, glm::ivec2(1));
  samples_ = samples;
  if (scale_ < 0.999f) {
    makeSceneTarget();
  } else {
    sceneSize_ = targetSize_;
  }
  if (!fbo_) {
    glGenFramebuffers(1, &fbo_);
    glGenFramebuffers(1, &resolveFbo_);
    glGenRenderbuffers(1, &color_);
    glGenRenderbuffers(1, &depth_);
    glGenRenderbuffers(1, &resolveColor_);
  }
  // The full-size target takes the interface, and the 3D view only when that is not scaled:
  // only then does it need depth. The resolve copy is for a multisampled frame alone. A buffer
  // not needed is given no pixels (a software rasteriser writes every one through when it is
  // made: 3.6 MB each at 1280x720).
  const bool viewHere = scale_ >= 0.999f;
  auto storage = [](GLuint rb, int samples, GLenum format, glm::ivec2 size) {
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    if (samples)
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, size.x, size.y);
    else
      glRenderbufferStorage(GL_RENDERBUFFER, format, size.x, size.y);
  };
  storage(color_, samples_, GL_RGBA8, targetSize_);
  storage(depth_, samples_, GL_DEPTH24_STENCIL8, viewHere ? targetSize_ : glm::ivec2(0));
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            viewHere ? depth_ : 0);
  storage(resolveColor_, 0, GL_RGBA8, samples_ ? targetSize_ : glm::ivec2(0));
  glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                            samples_ ? resolveColor_ : 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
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
    int stored = options_.storedQuality();
    if (stored != storedQuality_) {
      storedQuality_ = stored;
      applyQuality(stored == 1   ? QualityChoice::Low
                   : stored == 2 ? QualityChoice::High
                                 : QualityChoice::Auto,
                   "set");
    }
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
  ensureTargets();
  render::profile::setScreen(targetSize_.x, targetSize_.y);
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
  bool scaled = direct_ ? ownViewTarget() : scale_ < 0.999f;
  bool ms = direct_ && samples_ > 0 && msFbo_;
  GLuint frame = direct_ ? 0 : fbo_;
  glBindFramebuffer(GL_FRAMEBUFFER, ms ? msFbo_ : scaled ? sceneFbo_ : frame);
  renderer_->beginFrameStats();
  std::vector<const Scene*> scenes;
  if (engine_.scene()) scenes.push_back(engine_.scene());
  scenes.push_back(&engine_.keptScene());
  renderer_->renderScenes(scenes, sceneSize_.x, sceneSize_.y);
  showDue();  // (when the renderer had nothing to draw)
  if (ms) {
    // resolved into the view's own target (stretched below) or, full size, the window
#ifdef __EMSCRIPTEN__
    bool full = false;  // WebGL2 resolves only into a target of the same format: the view's own
#else
    bool full = scale_ >= 0.999f;
#endif
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, full ? frame : sceneFbo_);
    glBlitFramebuffer(0, 0, msSize_.x, msSize_.y, 0, 0, msSize_.x, msSize_.y, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, frame);
    if (full) scaled = false;
    render::profile::mark("resolve");
  }
  if (scaled) {
    stretchView(frame);
    render::profile::mark("upscale");
  }
  glViewport(0, 0, targetSize_.x, targetSize_.y);
  if (auto* ui = engine_.service<UiSystem>()) {
    painter_->begin(targetSize_.x, targetSize_.y);
    drawInterface(*painter_, *ui);
    int calls = painter_->flush();
    renderer_->stats().uiDrawCalls += calls;
    renderer_->stats().drawCalls += calls;
    render::profile::mark("interface");
  }
  drewThisFrame_ = true;
}

void Window::showDue() {
  if (!showDue_) return;
  showDue_ = false;
  SDL_GL_SwapWindow(window_);
}

void Window::frameEnd() {
  if (!drewThisFrame_) {
    showDue();
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, direct_ ? 0 : fbo_);
  glViewport(0, 0, targetSize_.x, targetSize_.y);
  if (auto* ui = engine_.service<UiSystem>()) {
    painter_->begin(targetSize_.x, targetSize_.y);
    drawOverlay(*painter_, *ui);
    int calls = painter_->flush();
    renderer_->stats().uiDrawCalls += calls;
    renderer_->stats().drawCalls += calls;
    render::profile::mark("overlay");
  }
  // A multisampled frame is resolved into the copy screenshots read; a plain one is read as it is.
  GLuint finished = fbo_;
  if (samples_ && !direct_) {  // (drawn straight into the window, the view was resolved above)
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    glBlitFramebuffer(0, 0, targetSize_.x, targetSize_.y, 0, 0, targetSize_.x, targetSize_.y,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    finished = resolveFbo_;
  }
  finishedFbo_ = direct_ ? 0 : finished;
  if (!options_.hidden && !direct_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, finished);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, targetSize_.x, targetSize_.y, 0, 0, size_.x, size_.y, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
  }
  render::profile::mark("present");
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (pipelined_ && frames_ > 0) {  // (the first frame is shown at once)
    glFlush();                      // the rasteriser's threads draw it while the next frame's game runs
    showDue_ = true;
  } else if (!options_.hidden) {
    SDL_GL_SwapWindow(window_);
  } else {
    glFlush();  // nothing to show for an offscreen window
  }
  render::profile::mark("swap");
  if (frames_ == 0) render::profile::startup("first frame shown");
  render::profile::endFrame();
  last_ = renderer_->stats();
  ++frames_;
  followFrameTime();
}

void Window::applyQuality(QualityChoice q, const char* why) {
  options_.quality = q;
  renderer_->quality =
      q == QualityChoice::Low || (q == QualityChoice::Auto && software_) ? Quality::Low : Quality::High;
  adaptive_ = q == QualityChoice::Auto && fixedScaleAsked_ <= 0.f && !options_.fixedScale;
  if (fixedScaleAsked_ > 0.f)
    scale_ = fixedScaleAsked_;
  else if (renderer_->quality == Quality::Low || q == QualityChoice::Auto)
    scale_ = 1.f;
  else
    scale_ = software_ ? 0.6f : 1.f;  // High chosen on a software rasteriser: about 50 fps in a busy street
  scale_ = std::clamp(scale_, 0.25f, 1.f);
  frameSum_ = 0;
  frameCount_ = settleFrames_ = upBlocked_ = goodWindows_ = 0;
  steppedUp_ = false;
  if (*why)
    std::fprintf(stderr, "render: quality %s (%s), render scale %d %%\n", qualityName(renderer_->quality),
                 why, int(std::lround(scale_ * 100.f)));
}

// Auto: the view's resolution follows the frame time, so a slow machine keeps its frame rate
// rather than its pixel count: down when half a second of frames ran long, up again when they
// ran well short (or, with vsync, kept to the display's rate for two seconds), never below half.
void Window::followFrameTime() {
  auto now = std::chrono::steady_clock::now();
  if (lastFrameEnd_ != std::chrono::steady_clock::time_point{}) {
    frameSum_ += std::chrono::duration<double>(now - lastFrameEnd_).count();
    ++frameCount_;
  }
  lastFrameEnd_ = now;
  if (!adaptive_) return;
  if (settleFrames_ > 0) {  // the frames just after a change (new targets, new code) do not count
    --settleFrames_;
    frameSum_ = 0;
    frameCount_ = 0;
    return;
  }
  if (frameCount_ < 30) return;
  const double target = 1.0 / 60.0, avg = frameSum_ / frameCount_;
  frameSum_ = 0;
  frameCount_ = 0;
  if (upBlocked_ > 0) --upBlocked_;
  float next = scale_;
  if (avg > target * 1.12) {
    // the pixels go with the square of the scale
    next = std::max(0.5f, std::floor(scale_ * float(std::sqrt(target / avg)) * 20.f) / 20.f);
    if (next >= scale_) next = std::max(0.5f, scale_ - 0.05f);
    goodWindows_ = 0;
  } else if (scale_ < 1.f && upBlocked_ == 0) {
    bool atRefresh = options_.vsync && avg < target * 1.03;
    goodWindows_ = avg < target * 0.85 || atRefresh ? goodWindows_ + 1 : 0;
    if (avg < target * 0.85 || goodWindows_ >= 4) next = std::min(1.f, scale_ + 0.05f);
  }
  if (next == scale_) return;
  // a step up that had to be taken back is not tried again for a while
  if (next < scale_ && steppedUp_) upBlocked_ = 20;
  steppedUp_ = next > scale_;
  goodWindows_ = 0;
  scale_ = next;
  settleFrames_ = 10;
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
  showDue();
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
  showDue();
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
  int w = targetSize_.x, h = targetSize_.y;
  std::vector<unsigned char> px(size_t(w) * size_t(h) * 3);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, finishedFbo_);
  // drawn straight into the window: the back buffer still holds the frame it showed
  if (direct_) glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, px.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  stbi_flip_vertically_on_write(1);
  if (!stbi_write_png(path.c_str(), w, h, 3, px.data(), w * 3)) {
    engine_.log().error("screenshot: cannot write " + path);
    return false;
  }
  engine_.log().info("screenshot: " + path);
  return true;
}

}  // namespace cb
