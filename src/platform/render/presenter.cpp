/*
 * Carries a frame from the 3D view's target to the window. fit sizes the targets and comes first;
 * bindView then picks where the view is drawn, viewOntoFrame resolves and stretches it onto the
 * full-size frame, and present finishes that frame and swaps or flushes. With setup_.direct the
 * frame is the window's own framebuffer 0, otherwise it is fbo_, copied to the window at the end.
 * A pipelined frame waits for showDue, and savePng reads the framebuffer that present last noted
 * in finishedFbo_.
 */
#include "platform/render/presenter.h"

#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/render/gl_util.h"
#include "platform/render/profile.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_WINDOWS_UTF8
#include <stb_image_write.h>

namespace cb {

// Names stay 0 until the path that needs them has run, so only what was made is deleted.
Presenter::~Presenter() {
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

// The scaled 3D view's own target, at the render scale's share of targetSize_.
void Presenter::makeSceneTarget() {
  // 1280x720 at scale 0.75 gives 960x540; the lower bound of one pixel keeps a tiny window from
  // asking for an empty target.
  sceneSize_ = glm::max(glm::ivec2(glm::round(glm::vec2(targetSize_) * scale_)), glm::ivec2(1));
  // The names are made once, while the storage below is specified anew on each call, so a resize
  // reuses the same objects.
  if (!sceneFbo_) {
    glGenFramebuffers(1, &sceneFbo_);
    glGenTextures(1, &sceneColor_);
    glGenRenderbuffers(1, &sceneDepth_);
  }
  glBindTexture(GL_TEXTURE_2D, sceneColor_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sceneSize_.x, sceneSize_.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The texture has no mipmaps, and the default minifying filter would need them to sample it at
  // all.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Without clamping, linear filtering at the border would blend in pixels from the opposite edge.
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
  if (samples_ > 0 && setup_.direct) {
    if (!msFbo_) {
      glGenFramebuffers(1, &msFbo_);
      glGenRenderbuffers(1, &msColor_);
      glGenRenderbuffers(1, &msDepth_);
    }
    // Same size and colour format as the scene texture, which the resolve in viewOntoFrame relies
    // on.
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

// Draws sceneColor_ over the whole of onto and leaves onto bound. The program is built on first
// use; a failed build is remembered, so it is not tried again each frame and a blit does the work
// instead.
void Presenter::stretchView(GLuint onto) {
  if (!stretchProg_ && !stretchFailed_) {
    // Needs no vertex buffer: vertices 0, 1 and 2 get vUv (0,0), (2,0) and (0,2), so positions
    // (-1,-1), (3,-1) and (-1,3). That one triangle covers the screen, with vUv running 0 to 1
    // across the visible part.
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
      // Holds no attributes, but a core profile draws nothing without a vertex array bound.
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
  // Left over from the view, any of these could reject or alter the copied pixels. They are not
  // restored, so later drawing must enable what it needs.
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

// Returns early when size, scale and sample count are unchanged, so repeated calls do not
// reallocate anything.
void Presenter::fit(glm::ivec2 drawable, float scale, bool multisample) {
  if (setup_.direct) {
    glm::ivec2 size = glm::max(drawable, glm::ivec2(1));
    int samples = setup_.msaa > 1 && multisample ? setup_.msaa : 0;
    if (size == targetSize_ && scale == scale_ && samples == samples_) return;
    targetSize_ = size;
    scale_ = scale;
    samples_ = samples;
    // ownViewTarget reads scale_ and samples_, so both are stored before it is asked.
    if (!ownViewTarget()) {
      sceneSize_ = size;
      return;
    }
    makeSceneTarget();
    return;
  }
  // Here only a full-size view is multisampled: a scaled one is drawn into sceneFbo_, which has
  // single samples.
  int samples = setup_.msaa > 1 && scale >= 0.999f && multisample ? setup_.msaa : 0;
  if (drawable == targetSize_ && samples == samples_ && fbo_ && scale == scale_) return;
  scale_ = scale;
  targetSize_ = glm::max(drawable, glm::ivec2(1));
  samples_ = samples;
  // The 0.999 limit must match the one in bindView, viewOntoFrame and ownViewTarget, or the view
  // would be drawn into one target and fetched from another.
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
  // Attaching 0 detaches the buffer; an attachment without pixels would leave the framebuffer
  // incomplete.
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            viewHere ? depth_ : 0);
  storage(resolveColor_, 0, GL_RGBA8, samples_ ? targetSize_ : glm::ivec2(0));
  glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                            samples_ ? resolveColor_ : 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Presenter::bindView() {
  // samples_ is tested as well as msFbo_, because the framebuffer outlives a switch back to no
  // multisampling.
  bool ms = setup_.direct && samples_ > 0 && msFbo_;
  bool scaled = setup_.direct ? ownViewTarget() : scale_ < 0.999f;
  GLuint frame = setup_.direct ? 0 : fbo_;
  glBindFramebuffer(GL_FRAMEBUFFER, ms ? msFbo_ : scaled ? sceneFbo_ : frame);
}

void Presenter::viewOntoFrame() {
  // When the view is neither scaled nor multisampled apart, nothing is copied: it was drawn onto
  // the frame itself, which bindView bound.
  bool scaled = setup_.direct ? ownViewTarget() : scale_ < 0.999f;
  bool ms = setup_.direct && samples_ > 0 && msFbo_;
  GLuint frame = setup_.direct ? 0 : fbo_;
  if (ms) {
    // resolved into the view's own target (stretched below) or, full size, the window
#ifdef __EMSCRIPTEN__
    bool full = false;  // WebGL2 resolves only into a target of the same format: the view's own
#else
    bool full = scale_ >= 0.999f;
#endif
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, full ? frame : sceneFbo_);
    // Both rectangles are equal because a multisample resolve cannot scale; any stretching is left
    // to stretchView.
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
}

void Presenter::bindFrame() {
  glBindFramebuffer(GL_FRAMEBUFFER, setup_.direct ? 0 : fbo_);
  glViewport(0, 0, targetSize_.x, targetSize_.y);
}

void Presenter::present(glm::ivec2 windowPixels, bool first) {
  // A multisampled frame is resolved into the copy screenshots read; a plain one is read as it is.
  GLuint finished = fbo_;
  if (samples_ && !setup_.direct) {  // (drawn straight into the window, the view was resolved before)
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    glBlitFramebuffer(0, 0, targetSize_.x, targetSize_.y, 0, 0, targetSize_.x, targetSize_.y,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    finished = resolveFbo_;
  }
  // Recorded for savePng, which may run after this call.
  finishedFbo_ = setup_.direct ? 0 : finished;
  if (!setup_.hidden && !setup_.direct) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, finished);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, targetSize_.x, targetSize_.y, 0, 0, windowPixels.x, windowPixels.y,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  render::profile::mark("present");
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The swap is left to showDue. Only one frame can wait, so showDue has to run before the next
  // frame is presented.
  if (setup_.pipelined && !first) {  // (the first frame is shown at once)
    glFlush();                       // the rasteriser's threads draw it while the next frame's game runs
    showDue_ = true;
  } else if (!setup_.hidden) {
    SDL_GL_SwapWindow(window_);
  } else {
    glFlush();  // nothing to show for an offscreen window
  }
  // With profiling on, mark calls glFinish, so a pipelined frame is then waited for here instead
  // of overlapping the next one's work.
  render::profile::mark("swap");
}

// The flag is cleared first, so a second call does nothing until present defers another frame.
void Presenter::showDue() {
  if (!showDue_) return;
  showDue_ = false;
  SDL_GL_SwapWindow(window_);
}

bool Presenter::savePng(const std::string& path) {
  int w = targetSize_.x, h = targetSize_.y;
  // Three bytes a pixel, 2,764,800 for 1280x720; widening before the multiplication keeps large
  // sizes from overflowing int.
  std::vector<unsigned char> px(size_t(w) * size_t(h) * 3);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, finishedFbo_);
  // drawn straight into the window: the back buffer still holds the frame it showed
  if (setup_.direct) glReadBuffer(GL_BACK);
  // By default rows are padded to 4 bytes: at width 1366 a row of 4098 would take 4100, skewing
  // the image and running past the end of px.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, px.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL returns the bottom row first, a PNG starts at the top. The setting is global to
  // stb_image_write and stays on for later writes.
  stbi_flip_vertically_on_write(1);
  return stbi_write_png(path.c_str(), w, h, 3, px.data(), w * 3) != 0;
}

}  // namespace cb
