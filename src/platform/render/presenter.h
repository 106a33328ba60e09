#pragma once
#include <string>

#include <epoxy/gl.h>

#include "platform/core/math.h"

struct SDL_Window;

namespace cb {

// Where a frame is drawn and how it reaches the window: the 3D view's target (scaled,
// multisampled or the window itself), the interface's full-size frame, the copy screenshots
// read, and the showing of the frame. Works in the window's GL context, which must be current
// for every call (the destructor included).
class Presenter {
 public:
  struct Setup {
    bool hidden = false;  // an offscreen window: frames are kept, never shown
    // the view and the interface are drawn straight into the window (a shown window)
    bool direct = false;
    int depthBits = 0;  // of the window itself
    int msaa = 0;       // samples of the view at High (0 or 1: none)
    // A shown window on a software rasteriser pipelines its frames: a frame ends with a flush
    // that sets the rasteriser's threads to it, and is shown only when the next frame's game
    // update and scene collection (this thread's own work) are done and its drawing starts.
    bool pipelined = false;
  };
  Presenter(SDL_Window* window, const Setup& setup) : window_(window), setup_(setup) {}
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Makes the targets fit the window's drawable size and the render scale; multisample: the
  // quality wants it (High).
  void fit(glm::ivec2 size, float scale, bool multisample);
  glm::ivec2 frameSize() const { return targetSize_; }  // the interface's pixels
  glm::ivec2 viewSize() const { return sceneSize_; }    // the 3D view's pixels

  void bindView();       // the target the 3D view is drawn into
  void viewOntoFrame();  // the drawn view resolved and stretched onto the frame, which is left bound
  void bindFrame();      // the frame the interface and the overlay go onto
  // Ends the frame: resolved, copied to the window and shown (or flushed, pipelined or hidden).
  // windowPixels: the window's drawable size; first: the first frame, shown at once.
  void present(glm::ivec2 windowPixels, bool first);
  void showDue();  // shows a frame that waits to be shown
  bool pipelined() const { return setup_.pipelined; }

  // Writes the last finished frame as a PNG; false when the file cannot be written.
  bool savePng(const std::string& path);

 private:
  void makeSceneTarget();
  void stretchView(GLuint onto);
  bool ownViewTarget() const {
    return scale_ < 0.999f || (setup_.direct && (setup_.depthBits < 16 || samples_ > 0));
  }

  SDL_Window* window_;
  Setup setup_;
  float scale_ = 0.f;  // the scale the targets were made for (none yet)
  bool showDue_ = false;
  // offscreen targets: the view (multisampled or not) and its resolved copy
  GLuint fbo_ = 0, color_ = 0, depth_ = 0;
  GLuint resolveFbo_ = 0, resolveColor_ = 0;
  GLuint finishedFbo_ = 0;  // holds the last finished frame
  glm::ivec2 targetSize_{0};
  int samples_ = 0;
  // the 3D view when it is drawn smaller than the window
  GLuint sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;  // sceneColor_: a texture
  glm::ivec2 sceneSize_{0};
  // the scaled view is stretched onto the frame by drawing it (a program the driver's disk
  // cache keeps, where a framebuffer blit's code is generated anew at every start)
  GLuint stretchProg_ = 0, stretchVao_ = 0;
  bool stretchFailed_ = false;
  // High on a GPU, drawn straight into the window: the view multisampled, then resolved
  GLuint msFbo_ = 0, msColor_ = 0, msDepth_ = 0;
  glm::ivec2 msSize_{0};
};

}  // namespace cb
