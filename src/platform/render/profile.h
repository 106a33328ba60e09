#pragma once
// $CITYBUS_RENDER_PROFILE=1: each stage of a frame is timed (with a glFinish at every stage
// boundary, so the driver's queued work lands in the stage that queued it) and the averages go
// to stderr every 120 frames; start-up steps are printed as they pass. Off, a mark is one branch.
// $CITYBUS_RENDER_PROFILE=fragments also counts the fragments each stage lets through the depth
// test (an occlusion query a stage), in screens' worth: overdraw and sky cover, counted.
#include <chrono>

namespace cb::render::profile {

bool enabled();
// The end of a frame stage named `name` (a string literal).
void mark(const char* name);
// The window's size in pixels, the unit fragments are counted in.
void setScreen(int width, int height);
// The end of a frame: prints the averages now and then.
void endFrame();
// A start-up step: milliseconds since the process began (from any thread). The first frame's
// stages count from the last step before it.
void startup(const char* what);

}  // namespace cb::render::profile
